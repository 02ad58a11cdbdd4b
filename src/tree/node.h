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

// Most nodes the blocks may hold together unless a cap says otherwise.
constexpr int64_t kDefaultNodeCapacity = INT64_C(1) << 40;
// A node has at most this many children (legal moves of a chess position).
constexpr int kMaxChildren = 256;

// Adds a block of up to kNodeBlockSize fresh nodes to the free list, as much as
// the cap leaves room for. False when the cap is reached or the memory cannot be
// had (an info string line says so once; no further block is tried until the
// cap is set again).
bool AllocateNodeBlock();
// True when at least `count` nodes are free, adding blocks within the cap as needed.
bool EnsureFreeNodes(int64_t count);
// The cap on the nodes of all blocks. Lowering it below what the blocks hold
// gives the whole tree and all blocks back and starts one block within the cap.
void SetNodePoolCapacity(int64_t capacity);
int64_t NodePoolCapacity();
int64_t AllocatedNodeCount();
// Takes a free node (a block is added first when none is free).
CNode* AcquireNode();
void ReleaseTree(CNode* node);
CNode* FindNodeByPosition(CNode* root, const char* position);
CNode* BestChild(const CNode* node);

// Number of nodes currently on the free list (for tests and the soak run).
int64_t FreeNodeCount();
