// The tree dump: the expanded part of a search tree as text lines, one line per
// printed node, for a developer to inspect after a search.
#pragma once

#include <cstdio>

#include "tree/node.h"

// Writes the lines of the subtree of `node`. Chains where only one child was
// expanded collapse into one line; branches are written best value first.
// `stop` is the node the move steps of each line start below (null: the root).
void DumpTree(FILE* file, const CNodePool& pool, const CNode* node, const CNode* stop);

// One node line: indentation by the depth where its moves start, the move and
// visit count of every step from below `stop` down to `node`, then the node's
// value, bounds, probability and position.
void WriteNodeLine(FILE* file, const CNodePool& pool, const CNode* node, const CNode* stop);
