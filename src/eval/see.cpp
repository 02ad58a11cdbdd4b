// Static exchange evaluation over the mailbox: the attackers of the square are
// found again after every capture, so a slider behind the man that just took
// joins the exchange by itself (the square sets say what still stands).
#include "eval/see.h"

#include "board/geometry.h"
#include "board/square_sets.h"

namespace {

constexpr int kKingExchangeValue = 20000;

// True when nothing of `occupied` stands strictly between `from` and `to`,
// two cells on one line.
bool LineIsOpen(Cell from, Cell to, SquareSet occupied) {
  const int step = kGeometry.direction[kDiffOffset + (to - from)];
  for (Cell c = from + step; c != to; c = c + step)
    if (occupied & SquareBit(SquareOfCell(c))) return false;
  return true;
}

// The cell of the cheapest man of `side` among `occupied` that attacks `target`,
// or 0 when none does; its kind goes to `kind`.
int CheapestAttacker(const CPosition& position, Cell target, Colour side, SquareSet occupied, int& kind) {
  const int pawn = kPawn | side;
  for (const int step : {kPawnCaptureLeft[side], kPawnCaptureRight[side]}) {
    const Cell from = target - step;
    if (position.Cells()[from] == pawn && (occupied & SquareBit(SquareOfCell(from)))) {
      kind = kPawn;
      return from;
    }
  }
  constexpr int kLists[4] = {kListKnight, kListBishop, kListRook, kListQueen};
  constexpr int kKinds[4] = {kKnight, kBishop, kRook, kQueen};
  for (int k = 0; k < 4; ++k) {
    const int32_t* p = position.PieceList(side, kLists[k]);
    for (const int32_t* end = p + position.ListCount(side, kLists[k]); p != end; ++p) {
      const Cell from = AsCell(*p);
      if ((occupied & SquareBit(SquareOfCell(from))) == 0) continue;
      if ((kGeometry.attack[kDiffOffset + (target - from)] & kKinds[k]) == 0) continue;
      if (k > 0 && !LineIsOpen(from, target, occupied)) continue;
      kind = kKinds[k];
      return from;
    }
  }
  const Cell king = position.KingCell(side);
  if ((occupied & SquareBit(SquareOfCell(king))) && (kGeometry.attack[kDiffOffset + (target - king)] & kAttackKing)) {
    kind = kKing;
    return king;
  }
  return 0;
}

}  // namespace

int ExchangeValue(int kind) {
  switch (kind) {
    case kPawn: return 100;
    case kKnight: return 320;
    case kBishop: return 330;
    case kRook: return 500;
    case kQueen: return 950;
    case kKing: return kKingExchangeValue;
    default: return 0;
  }
}

bool ExchangeAtLeast(const CPosition& position, Move move, int threshold) {
  if (IsCastling(move)) return threshold <= 0;
  if (IsPromotion(move) || IsEnPassant(move)) return threshold <= ExchangeValue(kPawn);
  const Cell from = FromCell(move), to = ToCell(move);
  int swap = ExchangeValue(KindOf(position.Cells()[to])) - threshold;
  if (swap < 0) return false;
  swap = ExchangeValue(KindOf(position.Cells()[from])) - swap;
  if (swap <= 0) return true;

  SquareSet occupied = position.Occupied() & ~SquareBit(SquareOfCell(from)) & ~SquareBit(SquareOfCell(to));
  Colour side = ColourOf(position.Cells()[from]);
  int result = 1;
  for (;;) {
    side = Opponent(side);
    int kind = 0;
    const int attacker = CheapestAttacker(position, to, side, occupied, kind);
    if (attacker == 0) break;
    result ^= 1;
    if (kind == kKing) {
      // The king may take only when nothing takes it back.
      int other = 0;
      return CheapestAttacker(position, to, Opponent(side), occupied, other) != 0 ? (result ^ 1) != 0 : result != 0;
    }
    swap = ExchangeValue(kind) - swap;
    if (swap < result) break;
    occupied &= ~SquareBit(SquareOfCell(AsCell(attacker)));
  }
  return result != 0;
}
