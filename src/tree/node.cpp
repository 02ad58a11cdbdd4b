// The node pool: blocks of tree nodes handed out through one free list, and the
// tree walks shared by both drivers, the workers and the tree dump.
#include "tree/node.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/types.h"
#include "tree/output.h"

CNode* currentRoot = nullptr;

namespace {

// One allocation of nodes. Blocks are chained so that every block stays
// reachable; none is given back while the program runs, because nodes of an
// earlier block may still be in the tree when the free list runs dry.
// A block holds up to kNodeBlockSize nodes; the last one a cap allows may be
// smaller. Its nodes follow this header in the same allocation.
struct CNodeBlock {
  CNodeBlock* previous;
  int64_t size;
  CNode* Nodes() { return reinterpret_cast<CNode*>(reinterpret_cast<char*>(this) + kNodesOffset); }
  static constexpr size_t kNodesOffset = (sizeof(CNodeBlock*) + sizeof(int64_t) + alignof(CNode) - 1) /
                                         alignof(CNode) * alignof(CNode);
};

struct CNodePool {
  CNodeBlock* newestBlock = nullptr;
  CNode* freeHead = nullptr;
  // Free nodes: those on the list and those of the newest block not handed
  // out yet, which are made fresh only when first taken. So a new block costs
  // no more than its allocation, and its memory becomes resident as the tree
  // grows into it.
  int64_t freeCount = 0;
  CNode* untouched = nullptr;
  CNode* untouchedEnd = nullptr;
  // Nodes in all blocks, and the most the blocks may hold together.
  int64_t allocatedCount = 0;
  int64_t capacity = kDefaultNodeCapacity;
  // A block could not be obtained: no further block is tried until the cap changes.
  bool allocationFailed = false;
};

CNodePool NodePool;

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
  node.probability = 0.0;
  node.probedValue = 0;
  node.status = 0;
  node.move = 0;
  node.position[0] = '\0';
  node.moveText[0] = '\0';
  node.visits = 0;
  node.resolved = 0;
}

void PushFree(CNode* node) {
  MakeFresh(*node);
  node->nextSibling = NodePool.freeHead;
  NodePool.freeHead = node;
  ++NodePool.freeCount;
}

// Nodes still waiting to be released, chained through their `parent` field
// (which a released node no longer needs), so a release of any size or depth
// runs in constant stack space and allocates nothing.
struct CReleaseQueue {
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
void Detach(CNode* survivor, CReleaseQueue& queue) {
  survivor->parent = nullptr;
  if (survivor->nextSibling != nullptr) {
    queue.Push(survivor->nextSibling);
    survivor->nextSibling = nullptr;
  }
}

void QueueLink(CNode* linked, CReleaseQueue& queue) {
  if (linked == nullptr) return;
  if (linked == currentRoot) {
    Detach(linked, queue);
  } else {
    queue.Push(linked);
  }
}

}  // namespace

bool AllocateNodeBlock() {
  const int64_t wanted = std::min<int64_t>(kNodeBlockSize, NodePool.capacity - NodePool.allocatedCount);
  if (wanted <= 0 || NodePool.allocationFailed) return false;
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
    NodePool.allocationFailed = true;
    LogMessage("info string no memory for %lld more tree nodes; the tree stays at %lld nodes\n",
               static_cast<long long>(wanted), static_cast<long long>(NodePool.allocatedCount));
    return false;
  }
  // What is left of the previous block joins the free list first.
  // (They are counted as free already.)
  while (NodePool.untouched != NodePool.untouchedEnd) {
    CNode* node = NodePool.untouched++;
    MakeFresh(*node);
    node->nextSibling = NodePool.freeHead;
    NodePool.freeHead = node;
  }
  block->previous = NodePool.newestBlock;
  block->size = size;
  NodePool.newestBlock = block;
  NodePool.allocatedCount += size;
  // Handed out in array order once the free list is empty.
  NodePool.untouched = block->Nodes();
  NodePool.untouchedEnd = NodePool.untouched + size;
  NodePool.freeCount += size;
  return true;
}

bool EnsureFreeNodes(int64_t count) {
  while (NodePool.freeCount < count) {
    if (!AllocateNodeBlock()) return false;
  }
  return true;
}

int64_t NodePoolCapacity() { return NodePool.capacity; }

int64_t AllocatedNodeCount() { return NodePool.allocatedCount; }

void SetNodePoolCapacity(int64_t capacity) {
  if (capacity < 1) capacity = 1;
  NodePool.capacity = capacity;
  NodePool.allocationFailed = false;
  if (NodePool.allocatedCount <= capacity) return;
  // The blocks hold more than the new cap allows: the tree and every block go,
  // and a first block within the cap takes their place.
  currentRoot = nullptr;
  for (CNodeBlock* block = NodePool.newestBlock; block != nullptr;) {
    CNodeBlock* previous = block->previous;
    std::free(block);
    block = previous;
  }
  NodePool = CNodePool{};
  NodePool.capacity = capacity;
  AllocateNodeBlock();
}

CNode* AcquireNode() {
  // The drivers make room before every expansion (EnsureFreeNodes), so a
  // node is always there for them; running dry here is a broken caller.
  if (NodePool.freeCount == 0 && !AllocateNodeBlock()) std::abort();
  --NodePool.freeCount;
  if (NodePool.freeHead == nullptr) {
    CNode* node = NodePool.untouched++;
    MakeFresh(*node);
    return node;
  }
  CNode* node = NodePool.freeHead;
  NodePool.freeHead = node->nextSibling;
  node->nextSibling = nullptr;
  return node;
}

void ReleaseTree(CNode* node) {
  if (node == nullptr) return;
  CReleaseQueue queue;
  queue.Push(node);  // the node handed in is released even when it is currentRoot
  while (queue.head != nullptr) {
    CNode* released = queue.Pop();
    QueueLink(released->firstChild, queue);
    QueueLink(released->nextSibling, queue);
    PushFree(released);
  }
}

CNode* FindNodeByPosition(CNode* root, const char* position) {
  if (root == nullptr) return nullptr;
  // Depth-first pre-order over the proper descendants, climbing back through
  // the parent links instead of recursing.
  CNode* node = root->firstChild;
  while (node != nullptr) {
    if (std::strcmp(node->position, position) == 0) return node;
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

int64_t FreeNodeCount() { return NodePool.freeCount; }
