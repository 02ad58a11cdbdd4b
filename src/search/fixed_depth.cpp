// Fixed-depth alpha-beta: every move to the given depth, checks extended,
// leaves resolved by quiescence. No table and no pruning.
#include "board/board.h"
#include "search/search_internal.h"
#include "search/search_stop.h"

int CBoard::FixedDepthSearch(int depth, int alpha, int beta) {
  if (ply >= search::kFixedDepthMaxPly) return Quiesce(alpha, beta);
  ++nodes;
  if (search::ProbeMustStop(nodes)) return 0;  // cut: the caller drops the result
  search::EnterNode(*this, positionKey);

  MoveList list;
  GenerateAllMoves(list);
  ScoreCaptures(list);
  SortMoves(list);

  int legal = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    if (search::CapturesKing(*this, move)) {
      search::LeaveNode(*this);
      return kMateScore;
    }
    UndoInfo undo;
    MakeMove(move, undo);
    if (!LastMoveWasLegal()) {
      UnmakeMove(move, undo);
      continue;
    }
    ++legal;
    int score;
    if (InCheck())
      score = -FixedDepthSearch(depth, -beta, -alpha);  // a checking move is not counted as a ply
    else if (depth <= 1)
      score = -Quiesce(-beta, -alpha);
    else
      score = -FixedDepthSearch(depth - 1, -beta, -alpha);
    UnmakeMove(move, undo);
    if (score > alpha) {
      alpha = score;
      if (alpha >= beta) break;
    }
  }
  search::LeaveNode(*this);
  if (legal > 0) return alpha;
  // Mated `ply` plies below the probe's root: the nearer the mate, the lower the score.
  return InCheck() ? ply - kMateScore : 0;
}
