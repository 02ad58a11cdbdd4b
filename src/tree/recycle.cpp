// The sweep that frees the least visited subtrees of a full tree.
#include "tree/recycle.h"

#include <algorithm>
#include <limits>

#include "core/output.h"
#include "tree/bound_driver.h"

namespace {

// Nodes the sweep looks at between two looks at the stop: a fraction of a millisecond.
constexpr int kStepNodes = 1 << 15;
// The principal line is protected this far down; below it the counts protect it.
constexpr int kMaxProtectedLine = 256;

struct PrincipalLine {
  const CNode* nodes[kMaxProtectedLine];
  int length = 0;
  explicit PrincipalLine(const CNode* root) {
    // The children of a node being expanded belong to the probes until they
    // are in: the line ends there (none of them can be freed meanwhile).
    if (root->expanding != 0) return;
    for (const CNode* node = BestChild(root); node != nullptr && length < kMaxProtectedLine; node = BestChild(node)) {
      nodes[length++] = node;
      if (node->firstChild == nullptr || node->expanding != 0) break;
    }
  }
  bool Holds(const CNode* node) const { return std::find(nodes, nodes + length, node) != nodes + length; }
};

// The node after `node` in depth-first order when its subtree is skipped;
// null at the end of the root's subtree.
CNode* NextSkippingSubtree(CNode* node, const CNode* root) {
  while (node != root && node->nextSibling == nullptr) {
    node = node->parent;
    if (node == nullptr) return nullptr;
  }
  return node == root ? nullptr : node->nextSibling;
}

// An expanded node whose subtree may go: few visits, no expansion in flight at
// it or below it, not on the principal line (the root is never looked at).
bool MayFreeBelow(const CNode* node, int32_t threshold, const PrincipalLine& line) {
  return node->firstChild != nullptr && node->visits <= threshold && node->inFlight == 0 && node->expanding == 0 &&
         !line.Holds(node);
}

// Turns `top` back into a valued leaf with its children returned to the pool;
// the nodes freed.
int64_t FreeBelow(CNodePool& pool, CNode* top, RecycleCounts counts) {
  const int64_t freeBefore = pool.FreeCount();
  pool.ReleaseTree(top->firstChild);  // the first child with all its siblings
  top->firstChild = nullptr;
  top->status = 0;
  top->recycled = 1;
  if (counts == RecycleCounts::kSubtreeSizes) {
    // An unexpanded leaf counts nothing; its ancestors are counted again.
    top->visits = 0;
    UpdateSubtreeCounts(top);
  }
  return pool.FreeCount() - freeBefore;
}

// One step of the sweep: at most kStepNodes nodes looked at. True when the
// sweep reached the end of the tree.
bool SweepStep(CNodePool& pool, RecycleCounts counts, int64_t wanted, const PrincipalLine& line) {
  RecycleState& state = pool.recycling;
  CNode* root = pool.currentRoot;
  CNode* node = state.cursor;
  // A cursor that went back to the pool (a cut expansion) starts the sweep again.
  if (node == nullptr || (node->parent == nullptr && node != root)) node = root->firstChild;
  for (int looked = 0; node != nullptr && looked < kStepNodes && pool.FreeCount() < wanted; ++looked) {
    if (MayFreeBelow(node, state.threshold, line)) {
      const int64_t freed = FreeBelow(pool, node, counts);
      state.freedInSweep += freed;
      state.freedThisSearch += freed;
      node = NextSkippingSubtree(node, root);
    } else if (node->firstChild != nullptr) {
      node = node->firstChild;
    } else {
      node = NextSkippingSubtree(node, root);
    }
  }
  state.cursor = node;
  return node == nullptr;
}

}  // namespace

int64_t RecycleTarget(const CNodePool& pool) { return std::max<int64_t>(4 * kMaxChildren, pool.Capacity() / 64); }

bool MakeRoom(const CSearchControl& control, CNodePool& pool, RecycleCounts counts, int64_t wanted) {
  CNode* root = pool.currentRoot;
  if (root == nullptr || counts == RecycleCounts::kNone) return false;
  RecycleState& state = pool.recycling;
  if (state.freedThisSearch == 0) {
    LogMessage("info string tree full at %lld nodes: the least visited subtrees make room\n",
               static_cast<long long>(pool.AllocatedCount() - pool.FreeCount()));
  }
  const PrincipalLine line(root);
  while (pool.FreeCount() < wanted) {
    if (control.SearchStopped()) return pool.FreeCount() >= kMaxChildren;
    if (!SweepStep(pool, counts, wanted, line)) continue;
    // A whole sweep without room enough: the next one takes more.
    if (state.threshold > root->visits && state.freedInSweep == 0) return pool.FreeCount() >= kMaxChildren;
    state.threshold = state.threshold > std::numeric_limits<int32_t>::max() / 2 ? state.threshold : 2 * state.threshold;
    state.freedInSweep = 0;
    state.cursor = nullptr;
  }
  return true;
}
