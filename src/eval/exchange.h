// Attack-map bit layout and the exhaustive exchange evaluation over it.
#pragma once

#include <cstdint>

// Bits of an attack set, per colour, by the piece's index in its list.
// Pieces beyond the eighth of a kind (only after promotions) use bits 41-47.
constexpr int kPawnBitBase = 0;
constexpr int kKnightBitBase = 8;
constexpr int kBishopBitBase = 16;
constexpr int kRookBitBase = 24;
constexpr int kQueenBitBase = 32;
constexpr int kKingBit = 40;
constexpr int kExtraKnightBitBase = 41;  // knights 9 and 10
constexpr int kExtraBishopBitBase = 43;  // bishops 9 and 10
constexpr int kExtraRookBitBase = 45;    // rooks 9 and 10
constexpr int kExtraQueenBit = 47;       // queen 9
constexpr int kAttackBitCount = 48;
constexpr int kPiecesWithOwnBit = 8;

// Bit of the piece at `index` in a list whose first eight pieces start at
// `base` and whose further pieces start at `extraBase`.
constexpr int AttackBit(int base, int extraBase, int index) {
  return index < kPiecesWithOwnBit ? base + index : extraBase + index - kPiecesWithOwnBit;
}

// Values of the pieces that can be won: pawn, knight, bishop, rook, queen.
constexpr int kExchangePawn = 100, kExchangeKnight = 320, kExchangeBishop = 330;
constexpr int kExchangeRook = 500, kExchangeQueen = 900, kExchangeKing = 32000;

// What the side owning `attackers` gains at best by starting captures on a
// square holding a piece worth `target`, both sides free to stop (>= 0).
int ExchangeGain(uint64_t attackers, uint64_t defenders, int target);
