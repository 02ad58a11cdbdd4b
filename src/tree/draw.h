// The tree drawing: the busiest part of the last search tree as a Graphviz
// graph, for people who would rather look at a picture than read the dump.
#pragma once

#include <string>

#include "tree/node.h"

// Nodes drawn below the root when the command names no number.
constexpr int kDefaultDrawnNodes = 60;
// Graphviz needs minutes to lay out much larger trees; larger requests are held here.
constexpr int kMaxDrawnNodes = 2000;

struct TreeDrawing {
  std::string dot;     // the graph as DOT text
  int drawnNodes = 0;  // nodes in the graph, the root included
};

// Draws `root` and the `nodeCount` most visited nodes below it, taken so that
// the parent of every drawn node is drawn: the next node is always the most
// visited child of a drawn node (ties: the principal line first, then the
// order of discovery). Each node shows its move in algebraic notation, its
// visit count, and its value from White's view, which also sets its shade;
// a node with children left out says how many. The principal line (BestChild
// from the root) is bold. `boundFields`: the tree was grown by the bound-based
// driver, whose visit count is a subtree size; its bounds and probability are
// shown too.
TreeDrawing DrawTree(const CNodePool& pool, int nodeCount, bool boundFields);
