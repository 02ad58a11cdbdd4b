// Tree nodes of the best-first drivers, the node pool and the tree operations
// the drivers, the workers and the tree dump share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"

// Longest root text a search keeps (longer text is cut here, as it was read).
constexpr int kNodePositionSize = 92;
constexpr int kNodeMoveTextSize = 8;
constexpr int kNodeBlockSize = 700000;

// Lowest tree value, below every score, as the start of a search over children.
constexpr int kBelowEveryScore = -999999;

// True for a tree value beyond the mate bound on either side (a mate, or one of
// the "no value" marks): a mate ends the search at the root and loses one
// point per ply as it is carried up.
inline bool IsTreeMateValue(int value) { return value > kMateBound || value < -kMateBound; }

// A child's value (or bound) as its parent's mover sees it: negated, and a mate
// one ply further away, so that a mate keeps its distance all the way up and a
// nearer mate always ranks above a farther one. A value of 32000 - k means a
// mate k plies below the node. The "no value" marks (999999) pass unchanged.
inline int ParentValue(int childValue) {
  const int value = -childValue;
  if (value > kMateBound && value <= kMateScore) return value - 1;
  if (value < -kMateBound && value >= -kMateScore) return value + 1;
  return value;
}

// A node holds no position of its own: the position is the root's with the
// moves on the way down played on it (RebuildNodePosition), and `key`, the
// position's full key (men, side, castling, en passant), tells two nodes'
// positions apart without rebuilding them.
struct CNode {
  CNode* parent;
  CNode* firstChild;
  CNode* nextSibling;  // on a free node: the next free node
  uint64_t key;
  int32_t sideToMove;
  int32_t optimistic;  // 999999 = no bound yet
  int32_t value;       // 999999 = no value yet
  int32_t pessimistic;
  double probability;
  int32_t probedValue;  // 999999 while the probe still owes the value
  int16_t status;       // 0 unexpanded (or no legal move), N > 0 children, -1 closed
  Move move;
  char moveText[kNodeMoveTextSize];
  // Selections through the node, or its subtree's size: a count that grows
  // for as long as an analysis runs.
  int64_t visits;
  int32_t resolved;
  // Default driver searching in parallel: expansions in flight at this node or
  // below it (a virtual loss for the selection), and 1 while the node itself
  // is being expanded, its children still in the probes' hands.
  int16_t inFlight;
  int8_t expanding;
  // 1 on a leaf whose subtree the pool took back to make room (see
  // tree/recycle.h): it has legal moves, and may be expanded again.
  int8_t recycled;
};
// The node's size decides how many nodes Hash holds: keep it from growing unseen.
constexpr std::size_t kNodeBytes = 88;
static_assert(sizeof(CNode) == kNodeBytes, "a tree node takes 88 bytes");

// What a node's visit count means to the driver that grows the tree:
// selections through it (the default driver: a freed subtree leaves its
// ancestors' counts as they are) or the size of its subtree (the bound-based
// driver: the ancestors are counted again).
enum class RecycleCounts : uint8_t { kNone, kSelections, kSubtreeSizes };

// Where the sweep that frees subtrees stands (tree/recycle.h), kept by the
// pool from one full pool to the next within a search.
struct RecycleState {
  CNode* cursor = nullptr;
  int32_t threshold = 1;
  int64_t freedInSweep = 0;
  int64_t freedThisSearch = 0;
  // A new search: the sweep starts over from the root at the lowest threshold.
  void BeginSearch() {
    cursor = nullptr;
    threshold = 1;
    freedInSweep = 0;
    freedThisSearch = 0;
  }
};

// Most nodes the blocks may hold together unless a cap says otherwise.
constexpr int64_t kDefaultNodeCapacity = INT64_C(1) << 40;
// A node has at most this many children (legal moves of a chess position).
constexpr int kMaxChildren = 256;

// The node pool: blocks of up to kNodeBlockSize nodes handed out through one
// free list, within a cap on the nodes of all blocks, and the root of the tree
// of the last search, whose subtree a release keeps so that the next search
// can reuse it.
class CNodePool {
 public:
  CNodePool() = default;
  ~CNodePool();
  CNodePool(const CNodePool&) = delete;
  CNodePool& operator=(const CNodePool&) = delete;

  // Adds a block of up to kNodeBlockSize nodes, as much as the cap leaves room
  // for; its nodes are handed out in array order once the free list is empty,
  // each made fresh when first taken. False when the cap is reached or the
  // memory cannot be had (an info string line says so; no further block is
  // tried until the cap is set again).
  bool AllocateBlock();
  // True when at least `count` nodes are free, adding blocks within the cap as needed.
  bool EnsureFree(int64_t count);
  // The cap on the nodes of all blocks. Lowering it below what the blocks hold
  // gives the whole tree and every block back and starts one block within it.
  void SetCapacity(int64_t capacity);
  int64_t Capacity() const { return capacity_; }
  // Nodes in all blocks.
  int64_t AllocatedCount() const { return allocatedCount_; }
  // A fresh node: off the free list, else the next one of the newest block,
  // else from a new block. The drivers make room before every expansion
  // (EnsureFree); running dry here is a broken caller.
  CNode* Acquire();
  // Gives the subtree of `node` (with the siblings that follow it) back to the
  // free list, in constant stack space. The subtree of currentRoot, when it
  // lies inside, is kept and detached; `node` itself always goes.
  void ReleaseTree(CNode* node);
  // Releases the tree of the last search and forgets its root.
  void ForgetTree() {
    ReleaseDeferred();
    ReleaseTree(currentRoot);
    currentRoot = nullptr;
  }
  // As ReleaseTree(oldRoot) with currentRoot kept, but later: currentRoot's
  // subtree (when it lies inside) is cut out of the old tree now, and the
  // rest waits in the pool until ReleaseDeferred, or until the pool needs
  // its nodes (EnsureFree, Acquire). A search on a clock reuses its subtree at
  // once and gives the rest back after its answer: walking a large old tree
  // takes many milliseconds. One old tree waits at a time.
  void ReleaseLater(CNode* oldRoot);
  // Gives the tree that waits back to the free list; nothing when none waits.
  void ReleaseDeferred() {
    CNode* waiting = deferred_;
    deferred_ = nullptr;
    ReleaseTree(waiting);
  }
  // Number of nodes free: on the free list and not yet handed out of the newest block.
  int64_t FreeCount() const { return freeCount_; }
  // True when the counts agree with the blocks: the blocks hold the nodes
  // counted as allocated, within the cap, and the free ones are among them.
  // For the checked builds; it walks the blocks, not the nodes.
  bool CountsAgree() const;
  // True when every node of the blocks is in the tree of currentRoot, on the
  // free list or not handed out yet, each counted once: no node is lost. For
  // the checked builds, at the end of a search; it walks every node in use.
  bool EveryNodeAccountedFor() const;

  // Makes `root` the root of the tree, its position the one `text` names (the
  // text is kept as it was given, cut to kNodePositionSize - 1 characters).
  void SetRoot(CNode* root, const char* text);
  // The text the root's position was given as; empty before the first search.
  const char* RootText() const { return rootText_; }
  // The root's position, set up from its text.
  const CPosition& RootPosition() const { return rootPosition_; }

  // Root of the tree of the last search; null before the first search.
  CNode* currentRoot = nullptr;
  // The sweep of the searches that free subtrees to make room.
  RecycleState recycling;

 private:
  struct CNodeBlock;
  void PushFree(CNode* node);

  void FreeBlocks();

  CNodeBlock* newestBlock_ = nullptr;
  // The old tree ReleaseLater keeps for later; its nodes are neither in the
  // tree nor free.
  CNode* deferred_ = nullptr;
  CNode* freeHead_ = nullptr;
  int64_t freeCount_ = 0;
  // The nodes of the newest block not handed out yet: a new block costs no
  // more than its allocation, and its memory becomes resident as the tree
  // grows into it.
  CNode* untouched_ = nullptr;
  CNode* untouchedEnd_ = nullptr;
  int64_t allocatedCount_ = 0;
  int64_t capacity_ = kDefaultNodeCapacity;
  // A block could not be had: none is tried again until the cap is set.
  bool allocationFailed_ = false;
  char rootText_[kNodePositionSize] = "";
  CPosition rootPosition_;
};

// Sets `board` up with the position of `node`, a node of the pool's current
// tree, exactly as a set-up from its FEN text would (the piece lists in the
// set-up's order): the root's position with the moves down to the node played
// on it, then set up again from the text of the result.
void RebuildNodePosition(const CNodePool& pool, const CNode* node, CPosition& board);
// The FEN text of the position of `node` (at least kFenBufferSize characters):
// the root's text as it was given, any other node's as WriteFen writes it.
void WriteNodeText(const CNodePool& pool, const CNode* node, char* text);

// The first node below the root, in depth-first order, whose position is the
// one named by `text` (same key, then the same text).
CNode* FindNodeByPosition(const CNodePool& pool, const char* text);
// True when the links around `node` and each of its ancestors hold: every
// child names it as its parent, a node with N > 0 as its status has N
// children (never more than kMaxChildren), the children's visits add up to
// less than the node's own, and no count of expansions in flight is negative.
// For the checked builds, at the end of an expansion.
bool LinksHoldUpFrom(const CNode* node);
CNode* BestChild(const CNode* node);
