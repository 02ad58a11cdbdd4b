// The default best-first driver: select a leaf by value plus an exploration
// bonus, expand it into all its legal children, probe them, back the values up.
#pragma once

#include <cstdint>

#include "tree/node.h"
#include "tree/searchers.h"

// Score of a child during selection: its value plus a bonus that shrinks as
// the child is visited, summed in double precision and truncated toward zero.
int ExplorationScore(int value, int parentVisits, int childVisits);

// Walks from the root along the best-scored open children to the node where
// the next expansion happens, counting a visit at every node it passes. A node
// whose children are all closed is closed itself and returned.
CNode* SelectLeaf(CNode* root);

// Expands a node into its legal children, has every child that does not repeat
// an earlier position probed, and sets the node's value by negamax. A node that
// repeats an earlier position is closed with value 0 instead.
void ExpandNode(CEngine& engine, CDefaultSearcher& searcher, CNode* node);

// Recomputes the values of the ancestors of a node just expanded; a mate score
// loses one point per ply on its way up.
void BackUpValues(CNode* leaf);

// The progress line of the tree at `root`, scored by the searcher's best root child.
void PrintSearchInfo(const CNodePool& pool, const CDefaultSearcher& searcher);

// Expansions a depth limit allows: the search stops once its count passes it.
int64_t DepthExpansionBudget(int32_t depthLimit);

// True once the expansion cap, the time budget or the depth's expansion budget is passed.
bool SearchLimitReached(CEngine& engine, const CDefaultSearcher& searcher);
