// How both best-first drivers grow the tree: the root of a search, the
// children of an expanded node, and the repetition test.
#include "tree/expansion.h"

#include <string>
#include <string_view>

#include "core/text.h"
#include "search/search_stop.h"
#include "tree/game_history.h"

void CloseAsRepetition(CNode* node) {
  node->value = 0;
  node->optimistic = 0;
  node->pessimistic = 0;
  node->probability = 0.0;
  node->status = -1;
}

namespace {

// A node that was expanded: it has children, or it was found without a legal
// move. A closed leaf with a count (a repetition marked by the bound-based
// driver) was never expanded.
bool WasExpanded(const CNode* node) {
  return node->visits != 0 && (node->firstChild != nullptr || node->status != -1);
}

}  // namespace

bool ReuseOrCreateRoot(CNodePool& pool, const char* rootFen, bool requireChildren) {
  CNode* found = FindNodeByPosition(pool.currentRoot, rootFen);
  if (found != nullptr && WasExpanded(found) && (!requireChildren || found->firstChild != nullptr)) {
    CNode* oldRoot = pool.currentRoot;
    pool.currentRoot = found;
    pool.ReleaseTree(oldRoot);
    return true;
  }
  pool.ReleaseTree(pool.currentRoot);
  CNode* root = pool.Acquire();
  CopyText(root->position, rootFen, kNodePositionSize);
  pool.currentRoot = root;
  return false;
}

bool IsRepetition(const CNode* node, const GameHistory& history) {
  const std::string_view position(node->position);
  for (const CNode* ancestor = node->parent; ancestor != nullptr; ancestor = ancestor->parent) {
    if (position == ancestor->position) return true;
  }
  for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
    if (position == *entry) return true;
  }
  return false;
}

int CreateChildren(CNodePool& pool, CBoard& board, CNode* node) {
  MoveList list;
  board.GenerateAllMoves(list);
  CNode* last = nullptr;
  int count = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    // Written before the move is made, so that a promotion carries its letter.
    char text[kNodeMoveTextSize];
    board.MoveToText(move, text);
    UndoInfo undo;
    board.MakeMove(move, undo);
    if (board.LastMoveWasLegal()) {
      CNode* child = pool.Acquire();
      child->parent = node;
      child->sideToMove = board.sideToMove;
      child->move = move;
      child->optimistic = kNoValue;
      child->pessimistic = node->optimistic;
      child->resolved = 0;
      CopyText(child->moveText, text, kNodeMoveTextSize);
      board.WriteFen(child->position);
      if (last == nullptr) {
        node->firstChild = child;
      } else {
        last->nextSibling = child;
      }
      last = child;
      ++count;
    }
    board.UnmakeMove(move, undo);
  }
  node->status = count;
  return count;
}

bool ChildValuesMissing(const CNode* node) {
  for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->status != -1 && child->probedValue == kNoValue) return true;
  }
  return false;
}

void UndoExpansion(CNodePool& pool, CNode* node, int32_t visits) {
  pool.ReleaseTree(node->firstChild);  // the first child and all its siblings
  node->firstChild = nullptr;
  node->status = 0;
  node->visits = visits;
}

namespace {

// The probe-depth setting of a bare quiescence search.
constexpr int kQuiescenceProbe = 0;

bool HasLegalMove(CBoard& board) {
  MoveList list;
  board.GenerateAllMoves(list);
  for (int i = 0; i < list.count; ++i) {
    UndoInfo undo;
    board.MakeMove(list.moves[i], undo);
    const bool legal = board.LastMoveWasLegal();
    board.UnmakeMove(list.moves[i], undo);
    if (legal) return true;
  }
  return false;
}

// A child's value from a quiescence search of its position, from the side
// that moved into it; quiescence sees no stalemate, so that is tested first.
int QuickChildValue(CBoard& board, const CNode& child) {
  board.SetupFromFen(child.position);
  if (!HasLegalMove(board)) return board.InCheck() ? kMateScore : 0;
  return board.ProbeSearch();
}

}  // namespace

void ValueCutChildren(CBoard& board, CNode* node) {
  const search::CUncutProbes uncut;
  const int savedSetting = board.probeDepthSetting;
  board.probeDepthSetting = kQuiescenceProbe;
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->status == -1 || child->probedValue != kNoValue) continue;
    child->value = QuickChildValue(board, *child);
    child->probedValue = child->value;
  }
  board.probeDepthSetting = savedSetting;
}
