// Fixed-depth alpha-beta: every move to the given depth, checks extended,
// leaves resolved by quiescence. No table and no pruning.
#include "board/board_update.h"
#include "search/search_internal.h"
#include "search/search_stop.h"

int CSearchContext::FixedDepthSearch(int depth, int alpha, int beta) {
  if (ply >= search::kFixedDepthMaxPly) return Quiesce(alpha, beta);
  ++nodes;
  if (stop->MustStop(nodes)) return 0;  // cut: the caller drops the result
  // Recorded for the repetition tests of the quiescence below.
  search::EnterNode(*this, NodeKey());

  // The pinned men, found once, make most moves' legality one bit test.
  const PinnedCheckState check = position.ChecksAndPins();
  const bool inCheck = check.checkers > 0;
  MoveList list;
  position.GenerateAllMoves(list);
  ScoreCaptures(list);
  SortMoves(list);

  int legal = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    if (search::CapturesKing(position, move)) {
      search::LeaveNode(*this);
      return kMateScore;
    }
    // Most evasions fail; those that certainly do are not made.
    if (inCheck && board_update::RuleOutFailedEvasion(position, move, check)) continue;
    UndoInfo undo;
    DoMove(move, undo);
    if (!position.LastMoveWasLegal(move, check)) {
      UndoMove(move, undo);
      continue;
    }
    ++legal;
    int score;
    if (position.InCheck())
      score = -FixedDepthSearch(depth, -beta, -alpha);  // a checking move is not counted as a ply
    else if (depth <= 1)
      score = -Quiesce(-beta, -alpha);
    else
      score = -FixedDepthSearch(depth - 1, -beta, -alpha);
    UndoMove(move, undo);
    if (score > alpha) {
      alpha = score;
      if (alpha >= beta) break;
    }
  }
  search::LeaveNode(*this);
  if (legal > 0) return alpha;
  // Mated `ply` plies below the probe's root: the nearer the mate, the lower the score.
  return inCheck ? ply - kMateScore : 0;
}
