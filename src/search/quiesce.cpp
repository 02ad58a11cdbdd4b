// Quiescence search: stand pat on the evaluation and resolve captures, or
// every evasion when in check, until the position is quiet.
#include "board/geometry.h"
#include "search/search_internal.h"
#include "search/search_stop.h"

namespace {

inline void AddCapture(MoveList& list, int fromCell, int toCell) {
  list.moves[list.count] = MakeMoveValue(SquareOfCell(fromCell), SquareOfCell(toCell), 0);
  list.scores[list.count] = 0;
  ++list.count;
}

}  // namespace

void search::GenerateCaptures(const Position& board, MoveList& list) {
  list.count = 0;
  const int side = board.sideToMove, enemy = Opponent(side);
  const int32_t* cells = board.cells;
  auto enemyOn = [&](int cell) { return ColourOf(cells[cell]) == enemy; };

  auto steppers = [&](int listKind, const int* steps) {
    const int32_t* p = board.PieceList(side, listKind);
    for (const int32_t* end = p + board.ListCount(side, listKind); p != end; ++p)
      for (const int* step = steps; *step != 0; ++step)
        if (enemyOn(*p + *step)) AddCapture(list, *p, *p + *step);
  };
  auto sliders = [&](int listKind, const int* steps) {
    const int32_t* p = board.PieceList(side, listKind);
    for (const int32_t* end = p + board.ListCount(side, listKind); p != end; ++p)
      for (const int* step = steps; *step != 0; ++step) {
        int to = *p + *step;
        while (cells[to] == kEmpty) to += *step;
        if (enemyOn(to)) AddCapture(list, *p, to);
      }
  };

  steppers(kListKnight, kKnightSteps);
  sliders(kListBishop, kBishopSteps);
  sliders(kListRook, kRookSteps);
  sliders(kListQueen, kQueenSteps);
  const int king = board.KingCell(side);
  for (const int* step = kKingSteps; *step != 0; ++step)
    if (enemyOn(king + *step)) AddCapture(list, king, king + *step);

  const int left = kPawnCaptureLeft[side], right = kPawnCaptureRight[side];
  const int32_t* p = board.PieceList(side, kListPawn);
  for (const int32_t* end = p + board.ListCount(side, kListPawn); p != end; ++p) {
    if (enemyOn(*p + left)) board.AddPawnMove(list, *p, *p + left);
    if (enemyOn(*p + right)) board.AddPawnMove(list, *p, *p + right);
  }
  board.GenerateEnPassant(list);
}

int SearchContext::Quiesce(int alpha, int beta) {
  if (beta <= alpha) return alpha;
  ++nodes;
  if (search::ProbeMustStop(nodes)) return 0;  // cut: the caller drops the result
  const bool inCheck = position.InCheck();
  const int standPat = search::FromSideToMove(position, evaluator.Evaluate(position));
  if (ply >= search::kQuiesceMaxPly) return standPat;
  const uint64_t key = search::LookupKey(*this);
  if (ply > 0 && search::IsRepeated(*this, key)) return 0;
  search::EnterNode(*this, key);
  if (standPat >= beta && !inCheck) {
    search::LeaveNode(*this);
    return standPat;
  }

  int best = standPat > alpha ? standPat : alpha;
  MoveList list;
  if (inCheck)
    position.GenerateAllMoves(list);
  else
    search::GenerateCaptures(position, list);
  ScoreCaptures(list);
  SortMoves(list);

  int legal = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    if (search::CapturesKing(position, move)) {
      search::LeaveNode(*this);
      return kMateScore;
    }
    UndoInfo undo;
    position.MakeMove(move, undo);
    const bool isLegal = position.LastMoveWasLegal();
    int score = 0;
    if (isLegal) {
      score = -Quiesce(-beta, -best);
      ++legal;
    }
    position.UnmakeMove(move, undo);
    if (isLegal && score > best) {
      best = score;
      if (best >= beta) break;
    }
  }
  search::LeaveNode(*this);
  // Mated `ply` plies below the probe's root: the nearer the mate, the lower the score.
  if (inCheck && legal == 0) return ply - kMateScore;
  return best;
}
