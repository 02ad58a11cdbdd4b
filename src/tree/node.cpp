// The node pool: blocks of tree nodes handed out through one free list, and the
// tree walks shared by both drivers, the workers and the tree dump.
#include "tree/node.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/types.h"
#include "core/output.h"
#include "core/text.h"

// One allocation of nodes. Blocks are chained so that every block stays
// reachable; none is given back while the tree may use it, because nodes of
// an earlier block may still be in the tree when the free list runs dry. A
// block holds up to kNodeBlockSize nodes (the last one a cap allows may be
// smaller); they follow this header in the same allocation.
struct CNodePool::CNodeBlock {
  CNodeBlock* previous;
  int64_t size;
  static constexpr size_t kNodesOffset =
      (sizeof(CNodeBlock*) + sizeof(int64_t) + alignof(CNode) - 1) / alignof(CNode) * alignof(CNode);
  CNode* Nodes() { return reinterpret_cast<CNode*>(reinterpret_cast<char*>(this) + kNodesOffset); }
};

namespace {

// Below this a block is not worth having: the search stops growing instead.
constexpr int64_t kSmallestBlock = 4 * kMaxChildren;

void MakeFresh(CNode& node) {
  node.parent = nullptr;
  node.firstChild = nullptr;
  node.nextSibling = nullptr;
  node.sideToMove = kWhite;
  node.optimistic = kNoValue;
  node.value = kNoValue;
  node.pessimistic = kNoValue;
  node.key = 0;
  node.probability = 0.0;
  node.probedValue = 0;
  node.status = 0;
  node.move = 0;
  node.moveText[0] = '\0';
  node.visits = 0;
  node.resolved = 0;
  node.inFlight = 0;
  node.expanding = 0;
  node.recycled = 0;
}

// Nodes still waiting to be released, chained through their `parent` field
// (which a released node no longer needs), so a release of any size or depth
// runs in constant stack space and allocates nothing.
struct ReleaseQueue {
  CNode* head = nullptr;
  void Push(CNode* node) {
    node->parent = head;
    head = node;
  }
  CNode* Pop() {
    CNode* node = head;
    head = node->parent;
    return node;
  }
};

// The surviving root keeps its children; only its siblings go back to the pool.
void Detach(CNode* survivor, ReleaseQueue& queue) {
  survivor->parent = nullptr;
  if (survivor->nextSibling != nullptr) {
    queue.Push(survivor->nextSibling);
    survivor->nextSibling = nullptr;
  }
}

void QueueLink(CNode* linked, const CNode* currentRoot, ReleaseQueue& queue) {
  if (linked == nullptr) return;
  if (linked == currentRoot) {
    Detach(linked, queue);
  } else {
    queue.Push(linked);
  }
}

}  // namespace

CNodePool::~CNodePool() { FreeBlocks(); }

void CNodePool::FreeBlocks() {
  while (newestBlock_ != nullptr) {
    CNodeBlock* previous = newestBlock_->previous;
    std::free(newestBlock_);
    newestBlock_ = previous;
  }
  freeHead_ = nullptr;
  freeCount_ = 0;
  untouched_ = untouchedEnd_ = nullptr;
  allocatedCount_ = 0;
  currentRoot = nullptr;
  deferred_ = nullptr;
}

void CNodePool::PushFree(CNode* node) {
  MakeFresh(*node);
  node->nextSibling = freeHead_;
  freeHead_ = node;
  ++freeCount_;
}

bool CNodePool::AllocateBlock() {
  const int64_t wanted = std::min<int64_t>(kNodeBlockSize, capacity_ - allocatedCount_);
  if (wanted <= 0 || allocationFailed_) return false;
  // When the full block cannot be had, smaller ones are tried: the tree
  // grows on with what the system still gives.
  int64_t size = wanted;
  CNodeBlock* block = nullptr;
  for (;;) {
    block = static_cast<CNodeBlock*>(std::malloc(CNodeBlock::kNodesOffset + static_cast<size_t>(size) * sizeof(CNode)));
    if (block != nullptr || size <= kSmallestBlock) break;
    size = std::max(size / 2, kSmallestBlock);
  }
  if (block == nullptr) {
    allocationFailed_ = true;
    LogMessage("info string no memory for %lld more tree nodes; the tree stays at %lld nodes\n",
               static_cast<long long>(wanted), static_cast<long long>(allocatedCount_));
    return false;
  }
  // What is left of the previous block joins the free list (it is counted as free already).
  while (untouched_ != untouchedEnd_) {
    CNode* node = untouched_++;
    MakeFresh(*node);
    node->nextSibling = freeHead_;
    freeHead_ = node;
  }
  block->previous = newestBlock_;
  block->size = size;
  newestBlock_ = block;
  allocatedCount_ += size;
  untouched_ = block->Nodes();
  untouchedEnd_ = untouched_ + size;
  freeCount_ += size;
  return true;
}

bool CNodePool::EnsureFree(int64_t count) {
  // The old tree that waits is given back before any block is added.
  if (freeCount_ < count) ReleaseDeferred();
  while (freeCount_ < count) {
    if (!AllocateBlock()) return false;
  }
  return true;
}

void CNodePool::SetCapacity(int64_t capacity) {
  capacity_ = capacity < 1 ? 1 : capacity;
  allocationFailed_ = false;
  if (allocatedCount_ <= capacity_) return;
  // The blocks hold more than the new cap allows: the tree and every block go,
  // and a first block within the cap takes their place.
  FreeBlocks();
  AllocateBlock();
}

CNode* CNodePool::Acquire() {
  if (freeCount_ == 0) ReleaseDeferred();
  if (freeCount_ == 0 && !AllocateBlock()) std::abort();
  --freeCount_;
  if (freeHead_ == nullptr) {
    CNode* node = untouched_++;
    MakeFresh(*node);
    return node;
  }
  CNode* node = freeHead_;
  freeHead_ = node->nextSibling;
  node->nextSibling = nullptr;
  return node;
}

void CNodePool::ReleaseTree(CNode* node) {
  if (node == nullptr) return;
  ReleaseQueue queue;
  queue.Push(node);  // the node handed in is released even when it is currentRoot
  while (queue.head != nullptr) {
    CNode* released = queue.Pop();
    QueueLink(released->firstChild, currentRoot, queue);
    QueueLink(released->nextSibling, currentRoot, queue);
    PushFree(released);
  }
}

void CNodePool::ReleaseLater(CNode* oldRoot) {
  if (oldRoot == nullptr) return;
  ReleaseDeferred();
  CNode* kept = currentRoot;
  if (kept != nullptr && kept != oldRoot && kept->parent != nullptr) {
    // Out of its parent's list of children, as a release reaching it would leave it.
    CNode** link = &kept->parent->firstChild;
    while (*link != nullptr && *link != kept) link = &(*link)->nextSibling;
    if (*link == kept) *link = kept->nextSibling;
    kept->parent = nullptr;
    kept->nextSibling = nullptr;
  }
  deferred_ = oldRoot == kept ? nullptr : oldRoot;
}

bool CNodePool::CountsAgree() const {
  int64_t blockNodes = 0;
  for (const CNodeBlock* block = newestBlock_; block != nullptr; block = block->previous) blockNodes += block->size;
  const int64_t untouched = untouchedEnd_ - untouched_;
  return blockNodes == allocatedCount_ && allocatedCount_ <= capacity_ && untouched >= 0 && untouched <= freeCount_ &&
         freeCount_ <= allocatedCount_ && (freeHead_ != nullptr || freeCount_ == untouched);
}

bool CNodePool::EveryNodeAccountedFor() const {
  if (!CountsAgree()) return false;
  int64_t listed = 0;
  for (const CNode* node = freeHead_; node != nullptr && listed <= freeCount_; node = node->nextSibling) ++listed;
  const int64_t untouched = untouchedEnd_ - untouched_;
  if (listed + untouched != freeCount_) return false;
  // The tree in pre-order, climbing back through the parent links.
  int64_t inTree = 0;
  const CNode* node = currentRoot;
  while (node != nullptr && inTree <= allocatedCount_) {
    ++inTree;
    if (node->firstChild != nullptr) {
      node = node->firstChild;
      continue;
    }
    while (node != currentRoot && node->nextSibling == nullptr) {
      node = node->parent;
      if (node == nullptr) return false;  // a parent link that does not lead back to the root
    }
    node = node == currentRoot ? nullptr : node->nextSibling;
  }
  return inTree + freeCount_ == allocatedCount_;
}

void CNodePool::SetRoot(CNode* root, const char* text) {
  CopyText(rootText_, text, kNodePositionSize);
  rootPosition_.SetupFromFen(rootText_);
  root->key = rootPosition_.FullKey();
  currentRoot = root;
}

namespace {

bool LinksHoldAt(const CNode* node) {
  int64_t children = 0;
  int64_t childVisits = 0;
  for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->parent != node || child->inFlight < 0 || ++children > kMaxChildren) return false;
    childVisits += child->visits;
  }
  if (node->status > 0 && node->status != children) return false;
  return children == 0 || childVisits < node->visits;
}

// Moves held on the stack for the walk from a node up to the root; a deeper
// node (never met in practice) takes its path from the heap.
constexpr int kHeldPathMoves = 512;

int DepthBelowRoot(const CNode* node) {
  int depth = 0;
  for (; node->parent != nullptr; node = node->parent) ++depth;
  return depth;
}

// Plays on `board` the moves from the root down to `node`, `depth` plies below it.
void PlayPathTo(const CNode* node, int depth, CPosition& board) {
  Move held[kHeldPathMoves];
  std::vector<Move> deep;
  Move* path = held;
  if (depth > kHeldPathMoves) {
    deep.resize(static_cast<size_t>(depth));
    path = deep.data();
  }
  int count = 0;
  for (const CNode* step = node; step->parent != nullptr; step = step->parent) path[count++] = static_cast<Move>(step->move);
  for (int i = count - 1; i >= 0; --i) {
    UndoInfo undo;
    board.MakeMove(path[i], undo);
  }
}

}  // namespace

bool LinksHoldUpFrom(const CNode* node) {
  for (; node != nullptr; node = node->parent) {
    if (!LinksHoldAt(node)) return false;
  }
  return true;
}

void RebuildNodePosition(const CNodePool& pool, const CNode* node, CPosition& board) {
  if (node->parent == nullptr) {
    board.SetupFromFen(pool.RootText());
    return;
  }
  // The path is played on a copy of the root, which sums no piece-square
  // values; the set-up from the text sums them from the board's own table.
  CPosition path = pool.RootPosition();
  PlayPathTo(node, DepthBelowRoot(node), path);
  char text[kFenBufferSize];
  path.WriteFen(text);
  board.SetupFromFen(text);
}

void WriteNodeText(const CNodePool& pool, const CNode* node, char* text) {
  if (node->parent == nullptr) {
    CopyText(text, pool.RootText(), kNodePositionSize);
    return;
  }
  CPosition board = pool.RootPosition();
  PlayPathTo(node, DepthBelowRoot(node), board);
  board.WriteFen(text);
}

CNode* FindNodeByPosition(const CNodePool& pool, const char* text) {
  CNode* root = pool.currentRoot;
  if (root == nullptr) return nullptr;
  CPosition wanted;
  wanted.SetupFromFen(text);
  const uint64_t key = wanted.FullKey();
  char found[kFenBufferSize];
  // Depth-first pre-order over the proper descendants, climbing back through
  // the parent links instead of recursing.
  CNode* node = root->firstChild;
  while (node != nullptr) {
    if (node->key == key) {
      WriteNodeText(pool, node, found);
      if (Equals(found, text)) return node;
    }
    if (node->firstChild != nullptr) {
      node = node->firstChild;
      continue;
    }
    while (node != root && node->nextSibling == nullptr) {
      node = node->parent;
      if (node == nullptr) return nullptr;
    }
    if (node == root) return nullptr;
    node = node->nextSibling;
  }
  return nullptr;
}

CNode* BestChild(const CNode* node) {
  if (node == nullptr) return nullptr;
  CNode* best = nullptr;
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->value == kNoValue) continue;
    if (best == nullptr || child->value > best->value ||
        (child->value == best->value && child->optimistic > best->optimistic)) {
      best = child;
    }
  }
  return best != nullptr ? best : node->firstChild;
}
