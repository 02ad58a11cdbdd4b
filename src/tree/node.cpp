// The node pool: blocks of tree nodes handed out through one free list, and the
// tree walks shared by both drivers, the workers and the tree dump.
#include "tree/node.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "board/types.h"
#include "core/text.h"

// One allocation of nodes. Blocks are chained so that every block stays
// reachable; none is given back while the pool lives, because nodes of an
// earlier block may still be in the tree when the free list runs dry.
struct CNodePool::CNodeBlock {
  CNode nodes[kNodeBlockSize];
  CNodeBlock* previous;
};

namespace {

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

void QueueLink(CNode* linked, const CNode* currentRoot, CReleaseQueue& queue) {
  if (linked == nullptr) return;
  if (linked == currentRoot) {
    Detach(linked, queue);
  } else {
    queue.Push(linked);
  }
}

}  // namespace

CNodePool::~CNodePool() {
  while (newestBlock_ != nullptr) {
    CNodeBlock* previous = newestBlock_->previous;
    std::free(newestBlock_);
    newestBlock_ = previous;
  }
}

void CNodePool::PushFree(CNode* node) {
  MakeFresh(*node);
  node->nextSibling = freeHead_;
  freeHead_ = node;
  ++freeCount_;
}

void CNodePool::AllocateBlock() {
  auto* block = static_cast<CNodeBlock*>(std::malloc(sizeof(CNodeBlock)));
  if (block == nullptr) std::abort();  // out of memory: nothing sensible is left to do
  block->previous = newestBlock_;
  newestBlock_ = block;
  // Link the block in array order, ahead of whatever is still free.
  CNode* const first = &block->nodes[0];
  for (int i = 0; i < kNodeBlockSize; ++i) {
    MakeFresh(first[i]);
    first[i].nextSibling = i + 1 < kNodeBlockSize ? &first[i + 1] : freeHead_;
  }
  freeHead_ = first;
  freeCount_ += kNodeBlockSize;
}

CNode* CNodePool::Acquire() {
  if (freeHead_ == nullptr) AllocateBlock();
  CNode* node = freeHead_;
  freeHead_ = node->nextSibling;
  --freeCount_;
  node->nextSibling = nullptr;
  return node;
}

void CNodePool::ReleaseTree(CNode* node) {
  if (node == nullptr) return;
  CReleaseQueue queue;
  queue.Push(node);  // the node handed in is released even when it is currentRoot
  while (queue.head != nullptr) {
    CNode* released = queue.Pop();
    QueueLink(released->firstChild, currentRoot, queue);
    QueueLink(released->nextSibling, currentRoot, queue);
    PushFree(released);
  }
}

CNode* FindNodeByPosition(CNode* root, const char* position) {
  if (root == nullptr) return nullptr;
  // Depth-first pre-order over the proper descendants, climbing back through
  // the parent links instead of recursing.
  CNode* node = root->firstChild;
  while (node != nullptr) {
    if (Equals(node->position, position)) return node;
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
