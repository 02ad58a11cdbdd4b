// Tree nodes of the best-first drivers, the node pool and the tree operations
// the drivers, the workers and the tree dump share.
#pragma once

#include <cstdint>

constexpr int kNodePositionSize = 92;
constexpr int kNodeMoveTextSize = 8;
constexpr int kNodeBlockSize = 700000;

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

// Root of the tree of the last search; null before the first search.
extern CNode* currentRoot;

void AllocateNodeBlock();
// Obtains the first block of nodes unless the pool holds one already. A search
// that starts with an empty pool would otherwise be charged with it, so the
// callers of the drivers do this before their clocks start.
void ReserveNodeBlock();
CNode* AcquireNode();
void ReleaseTree(CNode* node);
CNode* FindNodeByPosition(CNode* root, const char* position);
CNode* BestChild(const CNode* node);

// Number of nodes currently on the free list (for tests and the soak run).
int64_t FreeNodeCount();
