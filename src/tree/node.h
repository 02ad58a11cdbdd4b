// Tree nodes of the best-first drivers, the node pool and the tree operations
// the drivers, the workers and the tree dump share.
#pragma once

#include <cstdint>

#include "board/types.h"

constexpr int kNodePositionSize = 92;
constexpr int kNodeMoveTextSize = 8;
constexpr int kNodeBlockSize = 700000;

// A tree value beyond this is a mate score: it ends the search at the root and
// loses one point per ply as it is carried up.
constexpr int kTreeMateBound = 31950;
// Lowest tree value, below every score, as the start of a search over children.
constexpr int kBelowEveryScore = -999999;

// True for a tree value beyond kTreeMateBound on either side.
inline bool IsTreeMateValue(int value) { return value > kTreeMateBound || value < -kTreeMateBound; }

// A child's value (or bound) as its parent's mover sees it: negated, and a mate
// one ply further away, so that a mate keeps its distance all the way up and a
// nearer mate always ranks above a farther one. A value of 32000 - k means a
// mate k plies below the node. The "no value" marks (999999) pass unchanged.
inline int ParentValue(int childValue) {
  const int value = -childValue;
  if (value > kTreeMateBound && value <= kMateScore) return value - 1;
  if (value < -kTreeMateBound && value >= -kMateScore) return value + 1;
  return value;
}

struct CNode {
  CNode* parent;
  CNode* firstChild;
  CNode* nextSibling;  // on a free node: the next free node
  int32_t sideToMove;
  int32_t optimistic;  // 999999 = no bound yet
  int32_t value;       // 999999 = no value yet
  int32_t pessimistic;
  double probability;
  int32_t probedValue;  // 999999 while the probe still owes the value
  int32_t status;       // 0 unexpanded (or no legal move), N > 0 children, -1 closed
  int32_t move;
  char position[kNodePositionSize];
  char moveText[kNodeMoveTextSize];
  int32_t visits;
  int32_t resolved;
};

// The node pool: blocks of kNodeBlockSize nodes handed out through one free
// list, and the root of the tree of the last search, whose subtree a release
// keeps so that the next search can reuse it.
class CNodePool {
 public:
  CNodePool() = default;
  ~CNodePool();
  CNodePool(const CNodePool&) = delete;
  CNodePool& operator=(const CNodePool&) = delete;

  // Adds a block of fresh nodes to the free list, in array order, ahead of
  // what is still free.
  void AllocateBlock();
  // A fresh node off the free list; a new block when the list is empty.
  CNode* Acquire();
  // Gives the subtree of `node` (with the siblings that follow it) back to the
  // free list, in constant stack space. The subtree of currentRoot, when it
  // lies inside, is kept and detached; `node` itself always goes.
  void ReleaseTree(CNode* node);
  // Releases the tree of the last search and forgets its root.
  void ForgetTree() {
    ReleaseTree(currentRoot);
    currentRoot = nullptr;
  }
  // Number of nodes currently on the free list.
  int64_t FreeCount() const { return freeCount_; }

  // Root of the tree of the last search; null before the first search.
  CNode* currentRoot = nullptr;

 private:
  struct CNodeBlock;
  void PushFree(CNode* node);

  CNodeBlock* newestBlock_ = nullptr;
  CNode* freeHead_ = nullptr;
  int64_t freeCount_ = 0;
};

CNode* FindNodeByPosition(CNode* root, const char* position);
CNode* BestChild(const CNode* node);
