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
  // Default driver searching in parallel: expansions in flight at this node or
  // below it (a virtual loss for the selection), and 1 while the node itself
  // is being expanded, its children still in the probes' hands.
  int16_t inFlight;
  int16_t expanding;
};

// Root of the tree of the last search; null before the first search.
extern CNode* currentRoot;

void AllocateNodeBlock();
CNode* AcquireNode();
void ReleaseTree(CNode* node);
CNode* FindNodeByPosition(CNode* root, const char* position);
CNode* BestChild(const CNode* node);

// Number of nodes currently on the free list (for tests and the soak run).
int64_t FreeNodeCount();
