// Quiescence search: stand pat on the evaluation and resolve captures, or
// every evasion when in check, until the position is quiet.
#include "board/board_update.h"
#include "board/geometry.h"
#include "board/slider_reach.h"
#include "board/square_sets.h"
#include "core/invariant.h"
#include "search/search_internal.h"
#include "search/search_stop.h"

int CSearchContext::Quiesce(int alpha, int beta) {
  QUILLMARE_ASSERT(ply >= 0 && ply <= search::kQuiesceMaxPly);
  if (beta <= alpha) return alpha;
  ++nodes;
  if (stop->MustStop(nodes)) return 0;  // cut: the caller drops the result
  // The sliders' attack sets serve the check test, the evaluation and the captures.
  const SliderReach reach(position);
  const CheckState check = position.Checks(reach);
  const bool inCheck = check.checkers > 0;
  const int standPat = FromSideToMove(position, evaluator.Evaluate(position, reach));
  if (ply >= search::kQuiesceMaxPly) return standPat;
  const uint64_t key = NodeKey();
  if (ply > 0 && search::IsRepeated(*this, key)) return 0;
  search::EnterNode(*this, key);
  if (standPat >= beta && !inCheck) {
    search::LeaveNode(*this);
    return standPat;
  }

  int best = standPat > alpha ? standPat : alpha;
  int legal = 0;
  // Makes a move that may be legal and searches it when it is: true on a cut.
  auto tryMove = [&](Move move) {
    UndoInfo undo;
    DoMove(move, undo);
    // Few captures are tried at a node (the first often cuts), so the line
    // test through the origin costs less here than finding the pins first.
    const bool isLegal = position.LastMoveWasLegal(move, check);
    int score = 0;
    if (isLegal) {
      score = -Quiesce(-beta, -best);
      ++legal;
    }
    UndoMove(move, undo);
    if (isLegal && score > best) {
      best = score;
      return best >= beta;
    }
    return false;
  };

  // In check, the moves the full list would try, in its order, without it.
  // (The plan and the list live in separate scopes, so they share the frame.)
  bool planned = false;
  if (inCheck) {
    search::EvasionPlan plan;
    planned = search::PlanEvasions(position, reach, check, plan);
    for (int i = 0; planned && i < plan.count; ++i) {
      if (!plan.tried[i]) {
        board_update::RelistRuledOutMove(position, plan.moves[i]);
        continue;
      }
      if (tryMove(plan.moves[i])) break;
    }
  }
  if (!planned) {
    MoveList list;
    if (inCheck) {
      position.GenerateAllMoves(list);
      ScoreCaptures(list);
    } else {
      GenerateScoredCaptures(position, reach, list);
    }
    if (list.count > 1) SortMoves(list);
    for (int i = 0; i < list.count; ++i) {
      const Move move = list.moves[i];
      if (search::CapturesKing(position, move)) {
        search::LeaveNode(*this);
        return kMateScore;
      }
      // Most evasions fail; those that certainly do are not made.
      if (inCheck && board_update::RuleOutFailedEvasion(position, move, check)) continue;
      if (tryMove(move)) break;
    }
  }
  search::LeaveNode(*this);
  // Mated `ply` plies below the probe's root: the nearer the mate, the lower the score.
  if (inCheck && legal == 0) return ply - kMateScore;
  QUILLMARE_ASSERT(search::WithinScoreBounds(best, alpha, beta));
  return best;
}
