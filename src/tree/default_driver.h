// The default best-first driver: select a leaf by value plus an exploration
// bonus, expand it into all its legal children, probe them, back the values up.
#pragma once

#include <cstdint>

#include "tree/node.h"
#include "tree/tree_driver.h"

// The default driver (option mcts_ab on): its state is the running search's alone.
class CDefaultDriver final : public CTreeDriver {
 public:
  void BeginSearch() override {}
  bool ReusedRootNeedsChildren() const override { return false; }
  void Expand(CEngine& engine, CNode* node) override;
  // The one-at-a-time loop, or with several workers and no depth the loop that
  // keeps several expansions in flight; nothing when the root's expansion
  // already spent the budget.
  void Grow(CEngine& engine, CNode* root) override;
};

// Score of a child during selection: its value plus a bonus that shrinks as
// the child is visited, summed in double precision and truncated toward zero.
int ExplorationScore(int value, int64_t parentVisits, int64_t childVisits);

// Walks from the root along the best-scored open children to the node where
// the next expansion happens, counting a visit at every node it passes. A node
// whose children are all closed is closed itself and returned.
CNode* SelectLeaf(CNode* root);

// Expands a node into its legal children, has every child that does not repeat
// an earlier position probed, and sets the node's value by negamax. A node that
// repeats an earlier position is closed with value 0 instead.
void ExpandNode(CEngine& engine, CDefaultDriver& searcher, CNode* node);

// Recomputes the values of the ancestors of a node just expanded; a mate score
// loses one point per ply on its way up.
void BackUpValues(CNode* leaf);

// Expansions a depth limit allows: the search stops once its count passes it.
int64_t DepthExpansionBudget(int32_t depthLimit);

// True once the expansion cap, the time budget or the depth's expansion budget is passed.
bool SearchLimitReached(CEngine& engine, const CDefaultDriver& searcher);
