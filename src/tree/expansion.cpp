// How both best-first drivers grow the tree: the root of a search, the
// children of an expanded node, and the repetition test.
#include "tree/expansion.h"

#include <memory>
#include <string>
#include <string_view>

#include "core/text.h"
#include "search/quick_choice.h"
#include "search/search_context.h"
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

// Free nodes a reused subtree must leave: room for a few dozen expansions.
constexpr int64_t kMinimumRoomForReuse = 64 * kMaxChildren;

// A node that was expanded: it has children, or it was found without a legal
// move. A closed leaf with a count (a repetition marked by the bound-based
// driver) was never expanded.
bool WasExpanded(const CNode* node) {
  return node->visits != 0 && node->recycled == 0 && (node->firstChild != nullptr || node->status != -1);
}

}  // namespace

bool ReuseOrCreateRoot(CNodePool& pool, const char* rootFen, bool requireChildren, bool releaseLater) {
  pool.recycling.BeginSearch();
  pool.ReleaseDeferred();
  CNode* found = FindNodeByPosition(pool, rootFen);
  if (found != nullptr && WasExpanded(found) && (!requireChildren || found->firstChild != nullptr)) {
    CNode* oldRoot = pool.currentRoot;
    pool.currentRoot = found;
    if (releaseLater) {
      pool.ReleaseLater(oldRoot);
    } else {
      pool.ReleaseTree(oldRoot);
    }
    pool.SetRoot(found, rootFen);
    // A kept subtree that leaves the pool no room to grow is given up.
    if (pool.EnsureFree(kMinimumRoomForReuse)) return true;
  }
  CNode* oldTree = pool.currentRoot;
  pool.currentRoot = nullptr;
  if (releaseLater) {
    pool.ReleaseLater(oldTree);
  } else {
    pool.ReleaseTree(oldTree);
  }
  pool.EnsureFree(kMaxChildren + 1);
  pool.SetRoot(pool.Acquire(), rootFen);
  return false;
}

bool IsRepetition(const CNodePool& pool, const CNode* node, const CGameHistory& history) {
  // Keys first; a position is confirmed by its text only when a key matches,
  // and the node's own text is written once, when first needed.
  char text[kFenBufferSize];
  bool written = false;
  auto nodeText = [&]() -> const char* {
    if (!written) WriteNodeText(pool, node, text);
    written = true;
    return text;
  };
  char other[kFenBufferSize];
  for (const CNode* ancestor = node->parent; ancestor != nullptr; ancestor = ancestor->parent) {
    if (ancestor->key != node->key) continue;
    WriteNodeText(pool, ancestor, other);
    if (Equals(nodeText(), other)) return true;
  }
  return history.HasKey(node->key) && history.Count(node->key, nodeText()) > 0;
}

int CreateChildren(CNodePool& pool, CPosition& board, CNode* node, const RootMoves* allowed) {
  MoveList list;
  board.GenerateAllMoves(list);
  CNode* last = nullptr;
  int count = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    if (allowed != nullptr && !allowed->Allows(move)) continue;
    // Written before the move is made, so that a promotion carries its letter.
    char text[kNodeMoveTextSize];
    board.MoveToText(move, text);
    UndoInfo undo;
    board.MakeMove(move, undo);
    if (board.LastMoveWasLegal()) {
      CNode* child = pool.Acquire();
      child->parent = node;
      child->sideToMove = board.SideToMove();
      child->key = board.FullKey();
      child->move = move;
      child->optimistic = kNoValue;
      child->pessimistic = node->optimistic;
      child->resolved = 0;
      CopyText(child->moveText, text, kNodeMoveTextSize);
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
  node->recycled = 0;
  return count;
}

bool ChildValuesMissing(const CNode* node) {
  for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->status != -1 && child->probedValue == kNoValue) return true;
  }
  return false;
}

void UndoExpansion(CNodePool& pool, CNode* node, int64_t visits) {
  pool.ReleaseTree(node->firstChild);  // the first child and all its siblings
  node->firstChild = nullptr;
  node->status = 0;
  node->visits = visits;
}

namespace {

// A child's value from a quiescence search of its position, from the side
// that moved into it; quiescence sees no stalemate, so that is tested first.
// Once the context's stop is raised, the child's quick value instead.
int CutChildValue(const CNodePool& pool, CSearchContext& context, const CNode& child) {
  RebuildNodePosition(pool, &child, context.position);
  if (context.stop->PollDeadline()) return QuickValue(context);
  if (!HasLegalMove(context.position)) return context.position.InCheck() ? kMateScore : 0;
  const int value = context.ProbeSearch(CProbeSetting::Quiescence());
  if (!context.stop->Stopped()) return value;
  RebuildNodePosition(pool, &child, context.position);
  return QuickValue(context);
}

}  // namespace

void ValueCutChildren(const CNodePool& pool, CNode* node, const CEvalWeights& weights, int64_t answerBy) {
  // Rare (only a root expansion cut by the deadline), so a context of its
  // own, with a stop of its own that only the answer's deadline raises.
  CSearchStop answerDeadline;
  answerDeadline.Arm(answerBy);
  CSearchContext context(weights);
  context.stop = &answerDeadline;
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->status == -1 || child->probedValue != kNoValue) continue;
    child->value = CutChildValue(pool, context, *child);
    child->probedValue = child->value;
  }
}

bool KeepExpansion(CNodePool& pool, const CEvalWeights& weights, CNode* node, int64_t visitsBefore,
                   int64_t answerBy) {
  if (!ChildValuesMissing(node)) return true;
  if (node->parent != nullptr) {
    UndoExpansion(pool, node, visitsBefore);
    return false;
  }
  ValueCutChildren(pool, node, weights, answerBy);
  return true;
}
