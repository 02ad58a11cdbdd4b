// Lookups by piece code used on the hot paths of make/unmake and set-up:
// where a piece's list lives, which count it uses and its piece-square ordinal.
#pragma once

#include <array>

#include "board/types.h"

constexpr int kPieceCodeLimit = 256;

struct PieceIndexTables {
  // Where the piece's list starts in CPosition::PieceLists(): its colour's block
  // (colour & 1) x kListBlockSize plus its kind's offset in the block.
  std::array<int8_t, kPieceCodeLimit> listStart{};
  // Index of the piece's count inside CPosition::ListCounts().
  std::array<int8_t, kPieceCodeLimit> countIndex{};
  // Capacity of the piece's list (0 for kings and non-pieces).
  std::array<int8_t, kPieceCodeLimit> capacity{};
  // Piece-square ordinal (0 ... 11).
  std::array<int8_t, kPieceCodeLimit> ordinal{};
  // The piece's part of its key index, 2 x kind index + colour (1 ... 12):
  // KeyTable[16 * square + keyOffset].
  std::array<int16_t, kPieceCodeLimit> keyOffset{};
};

constexpr PieceIndexTables BuildPieceIndexTables() {
  PieceIndexTables t{};
  constexpr int kinds[kListKinds] = {kPawn, kKnight, kBishop, kRook, kQueen};
  for (int colour = kWhite; colour <= kBlack; ++colour) {
    for (int k = 0; k < kListKinds; ++k) {
      const int code = kinds[k] | colour;
      t.listStart[code] = static_cast<int8_t>((colour & 1) * kListBlockSize + kListOffset[k]);
      t.countIndex[code] = static_cast<int8_t>((colour & 1) * kListKinds + k);
      t.capacity[code] = static_cast<int8_t>(kListCapacity[k]);
      t.ordinal[code] = static_cast<int8_t>(PieceOrdinal(code));
    }
    for (int kind = kPawn, kindIndex = 0; kind <= kKing; kind <<= 1, ++kindIndex)
      t.keyOffset[kind | colour] = static_cast<int16_t>(2 * kindIndex + colour);
    const int king = kKing | colour;
    t.listStart[king] = static_cast<int8_t>((colour & 1) * kListBlockSize + kKingListIndex);
    t.ordinal[king] = static_cast<int8_t>(PieceOrdinal(king));
  }
  return t;
}

inline constexpr PieceIndexTables kPieceIndex = BuildPieceIndexTables();

constexpr bool IsPieceCode(int code) {
  return code > 0 && code < kPieceCodeLimit && (KindOf(code) == kKing || kPieceIndex.capacity[code] != 0) &&
         (ColourOf(code) == kWhite || ColourOf(code) == kBlack);
}
