// Small hand-made trees for the tree tests, built from pool nodes.
#pragma once

#include <cstring>

#include "core/text.h"
#include "strong/strong_search.h"
#include "tree/node.h"

// Appends a child with the given label (as its move text) and value to
// `parent` (or makes a lone root when `parent` is null). The nodes hold no
// moves: a tree that needs positions is grown with CreateChildren instead.
inline CNode* AddNode(CNodePool& pool, CNode* parent, const char* label, int value = 0) {
  CNode* node = pool.Acquire();
  CopyText(node->moveText, label, kNodeMoveTextSize);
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

// A lone root holding the position `fen` names, made the pool's current root.
inline CNode* AddRootAt(CNodePool& pool, const char* fen) {
  CNode* root = pool.Acquire();
  pool.SetRoot(root, fen);
  return root;
}

// Appends to `parent` (a node of the pool's current tree) the child reached by
// the legal move `moveText`, with its move, text, key and side to move as an
// expansion gives them; null when the move is not legal there.
inline CNode* AddMoveNode(CNodePool& pool, CNode* parent, const char* moveText, int value = 0) {
  CPosition board;
  RebuildNodePosition(pool, parent, board);
  const Move move = board.LegalMoveOfText(moveText);
  if (move == kNoMove) return nullptr;
  CNode* node = AddNode(pool, parent, moveText, value);
  UndoInfo undo;
  board.MakeMove(move, undo);
  node->move = move;
  node->key = board.FullKey();
  node->sideToMove = board.SideToMove();
  return node;
}
