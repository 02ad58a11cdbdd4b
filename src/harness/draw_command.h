// `debug drawtree [N]`: the last search tree drawn as a Graphviz graph.
#pragma once

#include "tree/node.h"

// Writes tree.dot in the working directory from the tree at `currentRoot`
// (the root and the N most visited nodes, 60 when `countToken` is null),
// renders it into tree.svg when Graphviz's dot is on the path, and says what
// it wrote in an info string line. `boundDriver`: the tree was grown by the
// bound-based driver.
void DebugDrawTree(const CNodePool& pool, const char* countToken, bool boundDriver);
