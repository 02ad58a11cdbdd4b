// The attack sets of every bishop, rook and queen of both colours in one
// position, by piece-list slot: looked up once per node and shared by check
// detection, the capture generator and the evaluation's mobility terms,
// which would otherwise each find the same lines again.
#pragma once

#include <array>

#include "board/position.h"
#include "board/slider_attacks.h"

// Square numbers by cell (0 off the board).
constexpr std::array<uint8_t, kCellCount> BuildSquareOfCellTable() {
  std::array<uint8_t, kCellCount> t{};
  for (Square s = kSquareA1; s <= kSquareH8; ++s) t[CellOfSquare(s)] = static_cast<uint8_t>(s);
  return t;
}
inline constexpr std::array<uint8_t, kCellCount> kSquareOfCellTable = BuildSquareOfCellTable();

struct SliderReach {
  // Laid out as CPosition::PieceLists(): the set of the slider listed at
  // PieceLists()[i] is sets[i]. Only the listed bishops, rooks and queens are
  // written.
  SquareSet sets[2 * kListBlockSize];

  // Every square some slider of a colour reaches, by block ([0] Black).
  SquareSet reachedBy[2];

  explicit SliderReach(const CPosition& position) {
    const SquareSet occupied = position.Occupied();
    for (int block = 0; block < 2; ++block) {
      const int32_t* lists = &position.PieceLists()[block * kListBlockSize];
      const int32_t* counts = &position.ListCounts()[block * kListKinds];
      SquareSet* out = &sets[block * kListBlockSize];
      SquareSet reached = 0;
      for (int i = kListOffset[kListBishop], end = i + counts[kListBishop]; i < end; ++i)
        reached |= out[i] = BishopAttacks(kSquareOfCellTable[lists[i]], occupied);
      for (int i = kListOffset[kListRook], end = i + counts[kListRook]; i < end; ++i)
        reached |= out[i] = RookAttacks(kSquareOfCellTable[lists[i]], occupied);
      for (int i = kListOffset[kListQueen], end = i + counts[kListQueen]; i < end; ++i)
        reached |= out[i] = QueenAttacks(kSquareOfCellTable[lists[i]], occupied);
      reachedBy[block] = reached;
    }
  }

  // The sets of one colour's list of a kind, parallel to CPosition::PieceList.
  const SquareSet* Of(Colour colour, int listKind) const {
    return &sets[(colour & 1) * kListBlockSize + kListOffset[listKind]];
  }
};
