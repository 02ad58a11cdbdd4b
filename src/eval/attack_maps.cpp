// Attack maps: for every cell the set of each colour's pieces attacking it,
// pieces lined up behind one another included.
#include <cstring>

#include "board/geometry.h"
#include "eval/evaluator.h"
#include "eval/exchange.h"

namespace {

inline bool IsDiagonal(int step) { return step == 15 || step == 17 || step == -15 || step == -17; }

struct MapBuilder {
  const int32_t* cells;
  uint64_t* map;
  int colour;
  int forwardLeft, forwardRight;  // the two diagonal steps towards the opponent

  bool IsForwardDiagonal(int step) const { return step == forwardLeft || step == forwardRight; }

  // Marks the empty cells from `from` along `step` and the first non-empty one;
  // returns that last cell.
  int Ray(int from, int step, uint64_t bit) const {
    int to = from + step;
    while (cells[to] == kEmpty) {
      map[to] |= bit;
      to += step;
    }
    map[to] |= bit;
    return to;
  }

  void Steps(int from, const int* steps, uint64_t bit) const {
    for (const int* step = steps; *step != 0; ++step) map[from + *step] |= bit;
  }

  void Bishop(int from, uint64_t bit) const {
    const int pawn = kPawn | colour;
    for (const int* step = kBishopSteps; *step != 0; ++step) {
      const int end = Ray(from, *step, bit);
      // Behind an own pawn the bishop backs up the pawn's capture.
      if (cells[end] == pawn && IsForwardDiagonal(*step)) map[end + *step] |= bit;
    }
  }

  void Rook(int from, uint64_t bit) const {
    const int rook = kRook | colour;
    for (const int* step = kRookSteps; *step != 0; ++step) {
      const int end = Ray(from, *step, bit);
      if (cells[end] == rook) Ray(end, *step, bit);
    }
  }

  void Queen(int from, uint64_t bit) const {
    const int pawn = kPawn | colour, rook = kRook | colour, bishop = kBishop | colour, queen = kQueen | colour;
    for (const int* step = kQueenSteps; *step != 0; ++step) {
      const bool diagonal = IsDiagonal(*step);
      int end = Ray(from, *step, bit);
      const int front = cells[end];
      if (front == queen || front == (diagonal ? bishop : rook)) end = Ray(end, *step, bit);
      // The own pawn is tested first: a ray that ended off the board has no
      // geometry entry to look at.
      if (cells[end] == pawn && IsForwardDiagonal(*step)) map[end + *step] |= bit;
    }
  }
};

inline uint64_t Bit(int index) { return uint64_t{1} << index; }

}  // namespace

void CEvaluator::BuildAttackMaps(const CPosition& position) {
  std::memset(AttackMaps, 0, sizeof AttackMaps);
  for (Colour colour : {kWhite, kBlack}) {
    const bool white = colour == kWhite;
    MapBuilder builder{position.Cells(), AttackMaps[white ? 0 : 1], colour, white ? 15 : -15, white ? 17 : -17};

    const int32_t* knights = position.PieceList(colour, kListKnight);
    for (int i = 0, n = position.ListCount(colour, kListKnight); i < n; ++i)
      builder.Steps(knights[i], kKnightSteps, Bit(AttackBit(kKnightBitBase, kExtraKnightBitBase, i)));
    const int32_t* bishops = position.PieceList(colour, kListBishop);
    for (int i = 0, n = position.ListCount(colour, kListBishop); i < n; ++i)
      builder.Bishop(bishops[i], Bit(AttackBit(kBishopBitBase, kExtraBishopBitBase, i)));
    const int32_t* rooks = position.PieceList(colour, kListRook);
    for (int i = 0, n = position.ListCount(colour, kListRook); i < n; ++i)
      builder.Rook(rooks[i], Bit(AttackBit(kRookBitBase, kExtraRookBitBase, i)));
    const int32_t* queens = position.PieceList(colour, kListQueen);
    for (int i = 0, n = position.ListCount(colour, kListQueen); i < n; ++i)
      builder.Queen(queens[i], Bit(AttackBit(kQueenBitBase, kExtraQueenBit, i)));
    const Cell king = position.KingCell(colour);
    if (king != 0) builder.Steps(king, kKingSteps, Bit(kKingBit));  // 0: no king set up
    const int32_t* pawns = position.PieceList(colour, kListPawn);
    for (int i = 0, n = position.ListCount(colour, kListPawn); i < n; ++i) {
      builder.map[pawns[i] + builder.forwardLeft] |= Bit(kPawnBitBase + i);
      builder.map[pawns[i] + builder.forwardRight] |= Bit(kPawnBitBase + i);
    }
  }
}
