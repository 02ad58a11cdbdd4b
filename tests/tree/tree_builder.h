// Small hand-made trees for the tree tests, built from pool nodes.
#pragma once

#include <cstring>

#include "tree/node.h"

// Appends a child with the given position text and value to `parent`
// (or makes a lone root when `parent` is null).
inline CNode* AddNode(CNodePool& pool, CNode* parent, const char* position, int value = 0) {
  CNode* node = pool.Acquire();
  std::strncpy(node->position, position, kNodePositionSize - 1);
  node->value = value;
  node->parent = parent;
  if (parent != nullptr) {
    CNode** link = &parent->firstChild;
    while (*link != nullptr) link = &(*link)->nextSibling;
    *link = node;
    ++parent->status;
  }
  return node;
}
