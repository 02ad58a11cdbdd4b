// The captures of the side to move, written in the generator's piece order,
// with or without their ordering values.
#include "board/captures.h"

#include "board/geometry.h"
#include "board/square_sets.h"

namespace {

// Appends captures to a list, each with its ordering value when `Scored`
// (as ScoreCaptures gives it), else with 0.
template <bool Scored>
struct CaptureWriter {
  MoveList& list;
  const int32_t* cells;

  void Add(Cell from, Cell to, int kind = 0) {
    list.moves[list.count] = MakeMoveValue(SquareOfCell(from), SquareOfCell(to), kind);
    list.scores[list.count] = Scored ? CaptureOrderValue(cells[to], cells[from]) : 0;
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
inline void SliderCaptures(const CPosition& board, CaptureWriter<Scored>& out, int listKind, const SquareSet* reach,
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
void WriteCaptures(const CPosition& board, const SliderReach& reach, MoveList& list) {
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

void GenerateCaptures(const CPosition& board, MoveList& list) { GenerateCaptures(board, SliderReach(board), list); }

void GenerateCaptures(const CPosition& board, const SliderReach& reach, MoveList& list) {
  WriteCaptures<false>(board, reach, list);
}

void GenerateScoredCaptures(const CPosition& board, const SliderReach& reach, MoveList& list) {
  WriteCaptures<true>(board, reach, list);
}
