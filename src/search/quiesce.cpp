// Quiescence search: stand pat on the evaluation and resolve captures, or
// every evasion when in check, until the position is quiet.
#include "board/geometry.h"
#include "board/square_sets.h"
#include "search/search_internal.h"
#include "search/search_stop.h"

namespace {

inline void AddCapture(MoveList& list, int fromCell, int toCell) {
  list.moves[list.count] = MakeMoveValue(SquareOfCell(fromCell), SquareOfCell(toCell), 0);
  list.scores[list.count] = 0;
  ++list.count;
}

}  // namespace

namespace {

// Captures by the pieces of one slider list, each piece's directions in the
// order of its step list (one capture at most per direction: the end of the ray).
template <int... Directions>
inline void SliderCaptures(const Position& board, MoveList& list, int listKind, SquareSet enemy) {
  const int side = board.sideToMove;
  const SquareSet occupied = board.occupiedSquares;
  const int32_t* p = board.PieceList(side, listKind);
  for (const int32_t* end = p + board.ListCount(side, listKind); p != end; ++p) {
    const int square = SquareOfCell(*p);
    auto capture = [&](int target) {
      if (target >= 0 && (enemy & SquareBit(target))) AddCapture(list, *p, CellOfSquare(target));
    };
    (capture(FirstBlocker<Directions>(square, occupied)), ...);
  }
}

// Captures of knights or the king: the enemy squares among those it attacks,
// lowest first, which is the order of their step lists.
inline void StepperCaptures(MoveList& list, int cell, SquareSet attacked, SquareSet enemy) {
  for (SquareSet targets = attacked & enemy; targets != 0; targets &= targets - 1)
    AddCapture(list, cell, CellOfSquare(__builtin_ctzll(targets)));
}

}  // namespace

void search::GenerateCaptures(const Position& board, MoveList& list) {
  list.count = 0;
  const int side = board.sideToMove, enemy = Opponent(side);
  const int32_t* cells = board.cells;
  const SquareSet enemySquares = board.colourSquares[enemy & 1];

  const int32_t* knights = board.PieceList(side, kListKnight);
  for (int i = 0, n = board.ListCount(side, kListKnight); i < n; ++i)
    StepperCaptures(list, knights[i], kSteps.knight[SquareOfCell(knights[i])], enemySquares);
  // Step lists: bishop -17 -15 15 17, rook -16 -1 1 16, queen -17 -16 -15 -1 1 15 16 17.
  SliderCaptures<kRaySouthWest, kRaySouthEast, kRayNorthWest, kRayNorthEast>(board, list, kListBishop, enemySquares);
  SliderCaptures<kRaySouth, kRayWest, kRayEast, kRayNorth>(board, list, kListRook, enemySquares);
  SliderCaptures<kRaySouthWest, kRaySouth, kRaySouthEast, kRayWest, kRayEast, kRayNorthWest, kRayNorth,
                 kRayNorthEast>(board, list, kListQueen, enemySquares);
  const int king = board.KingCell(side);
  StepperCaptures(list, king, kSteps.king[SquareOfCell(king)], enemySquares);

  auto enemyOn = [&](int cell) { return ColourOf(cells[cell]) == enemy; };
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
  const CheckState check = position.Checks();
  const bool inCheck = check.checkers > 0;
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
    const bool isLegal = position.LastMoveWasLegal(move, check);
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
