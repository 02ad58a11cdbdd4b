// Quiescence search: stand pat on the evaluation and resolve captures, or
// every evasion when in check, until the position is quiet.
#include "board/board_update.h"
#include "board/geometry.h"
#include "board/slider_reach.h"
#include "board/square_sets.h"
#include "search/search_internal.h"
#include "search/search_stop.h"

namespace {

// Appends captures to a list, each with its ordering value when `Scored`
// (as ScoreCaptures gives it), else with 0.
template <bool Scored>
struct CaptureWriter {
  MoveList& list;
  const int32_t* cells;

  void Add(Cell from, Cell to, int kind = 0) {
    list.moves[list.count] = MakeMoveValue(SquareOfCell(from), SquareOfCell(to), kind);
    list.scores[list.count] = Scored ? search::CaptureOrderValue(cells[to], cells[from]) : 0;
    ++list.count;
  }
  // A pawn's capture, or the four promotions in the order queen, knight, rook, bishop.
  void AddPawn(Cell from, Cell to) {
    const int row = RowOfCell(to);
    if (row == 0 || row == 7) {
      for (int kind : {kPromoteQueen, kPromoteKnight, kPromoteRook, kPromoteBishop}) Add(from, to, kind);
    } else {
      Add(from, to);
    }
  }
};

// Captures by the pieces of one slider list, each piece's directions in the
// order of its step list: its reach holds at most one occupied square per
// line, the end of the ray.
template <int... Directions, bool Scored>
inline void SliderCaptures(const Position& board, CaptureWriter<Scored>& out, int listKind, const SquareSet* reach,
                           SquareSet enemy) {
  const Colour side = board.SideToMove();
  const int32_t* p = board.PieceList(side, listKind);
  for (int i = 0, n = board.ListCount(side, listKind); i < n; ++i) {
    const SquareSet targets = reach[i] & enemy;
    if (targets == 0) continue;
    const Cell from = AsCell(p[i]);
    const Square square = SquareOfCell(from);
    auto capture = [&](int direction) {
      const SquareSet target = targets & kRays.beyond[direction][square];
      if (target != 0) out.Add(from, CellOfSquare(AsSquare(__builtin_ctzll(target))));
    };
    (capture(Directions), ...);
  }
}

// Captures of knights or the king: the enemy squares among those it attacks,
// lowest first, which is the order of their step lists.
// The number of targets is counted first: a loop that only ran until the set
// was empty would have its final count taken from a population count, which
// the portable build calls out of line.
template <bool Scored>
inline void StepperCaptures(CaptureWriter<Scored>& out, Cell cell, SquareSet attacked, SquareSet enemy) {
  SquareSet targets = attacked & enemy;
  if (targets == 0) return;
  for (int n = CountSquares(targets); n > 0; --n, targets &= targets - 1)
    out.Add(cell, CellOfSquare(AsSquare(__builtin_ctzll(targets))));
}

template <bool Scored>
void WriteCaptures(const Position& board, const SliderReach& reach, MoveList& list) {
  list.count = 0;
  CaptureWriter<Scored> out{list, board.Cells()};
  const Colour side = board.SideToMove(), enemy = Opponent(side);
  const int32_t* cells = board.Cells();
  const SquareSet enemySquares = board.ColourSquares(enemy);

  const int32_t* knights = board.PieceList(side, kListKnight);
  for (int i = 0, n = board.ListCount(side, kListKnight); i < n; ++i) {
    const Cell knight = AsCell(knights[i]);
    StepperCaptures(out, knight, kSteps.knight[SquareOfCell(knight)], enemySquares);
  }
  // Step lists: bishop -17 -15 15 17, rook -16 -1 1 16, queen -17 -16 -15 -1 1 15 16 17.
  SliderCaptures<kRaySouthWest, kRaySouthEast, kRayNorthWest, kRayNorthEast>(
      board, out, kListBishop, reach.Of(side, kListBishop), enemySquares);
  SliderCaptures<kRaySouth, kRayWest, kRayEast, kRayNorth>(board, out, kListRook, reach.Of(side, kListRook),
                                                           enemySquares);
  SliderCaptures<kRaySouthWest, kRaySouth, kRaySouthEast, kRayWest, kRayEast, kRayNorthWest, kRayNorth,
                 kRayNorthEast>(board, out, kListQueen, reach.Of(side, kListQueen), enemySquares);
  const Cell king = board.KingCell(side);
  StepperCaptures(out, king, kSteps.king[SquareOfCell(king)], enemySquares);

  auto enemyOn = [&](int cell) { return ColourOf(cells[cell]) == enemy; };
  const int left = kPawnCaptureLeft[side], right = kPawnCaptureRight[side];
  const int32_t* p = board.PieceList(side, kListPawn);
  for (const int32_t* end = p + board.ListCount(side, kListPawn); p != end; ++p) {
    const Cell from = AsCell(*p);
    if (enemyOn(from + left)) out.AddPawn(from, from + left);
    if (enemyOn(from + right)) out.AddPawn(from, from + right);
  }
  // En passant lands on an empty square: its ordering value is 0 either way.
  board.GenerateEnPassant(list);
}

}  // namespace

void search::GenerateCaptures(const Position& board, MoveList& list) { GenerateCaptures(board, SliderReach(board), list); }

void search::GenerateCaptures(const Position& board, const SliderReach& reach, MoveList& list) {
  WriteCaptures<false>(board, reach, list);
}

void search::GenerateScoredCaptures(const Position& board, const SliderReach& reach, MoveList& list) {
  WriteCaptures<true>(board, reach, list);
}

int SearchContext::Quiesce(int alpha, int beta) {
  if (beta <= alpha) return alpha;
  ++nodes;
  if (stop->MustStop(nodes)) return 0;  // cut: the caller drops the result
  // The sliders' attack sets serve the check test, the evaluation and the captures.
  const SliderReach reach(position);
  const CheckState check = position.Checks(reach);
  const bool inCheck = check.checkers > 0;
  const int standPat = search::FromSideToMove(position, evaluator.Evaluate(position, reach));
  if (ply >= search::kQuiesceMaxPly) return standPat;
  const uint64_t key = search::LookupKey(*this);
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
      search::GenerateScoredCaptures(position, reach, list);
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
  return best;
}
