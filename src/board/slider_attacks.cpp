// Filling the slider attack tables at start-up from the multipliers the build
// searched (or, with the bit-extract instruction, from the masks alone).
#include "board/slider_attacks.h"

#include "board/slider_multiplier_search.h"
#include "slider_multipliers.inc"

SliderAttackTables gSliderAttacks;

namespace {

using slider_search::SliderLines;

// One kind's 64 squares from `offset` on; returns the slot after the last,
// or 0 when a multiplier mixes two attack sets.
uint32_t FillKind(SliderIndex (&indexes)[64], SquareSet* slots, uint32_t offset, const SliderLines& lines,
                  const uint64_t (&multipliers)[64]) {
  static SquareSet subsets[slider_search::kMaxOccupancies], reach[slider_search::kMaxOccupancies];
  for (int square = 0; square < 64; ++square) {
    SliderIndex& index = indexes[square];
    index.mask = slider_search::BlockerMask(square, lines);
    index.multiplier = multipliers[square];
    index.offset = offset;
    index.shift = static_cast<uint32_t>(64 - CountSquares(index.mask));
    const int count = slider_search::ListOccupancies(square, lines, subsets, reach);
#if defined(QUILLMARE_USE_PEXT)
    for (int i = 0; i < count; ++i) slots[offset + _pext_u64(subsets[i], index.mask)] = reach[i];
#else
    static uint32_t stamps[slider_search::kMaxOccupancies];
    for (int i = 0; i < count; ++i) stamps[i] = 0;
    if (!slider_search::Fits(index.multiplier, static_cast<int>(index.shift), count, subsets, reach, slots + offset,
                             stamps, 1))
      return 0;
#endif
    offset += static_cast<uint32_t>(count);
  }
  return offset;
}

struct FillAtStartUp {
  FillAtStartUp() { FillSliderAttackTables(gSliderAttacks); }
} gFillAtStartUp;

}  // namespace

bool FillSliderAttackTables(SliderAttackTables& tables) {
  const uint32_t bishopEnd =
      FillKind(tables.bishop, tables.slots, 0, slider_search::kBishopLines, kBishopMultipliers);
  if (bishopEnd != kBishopSlots) return false;
  return FillKind(tables.rook, tables.slots, bishopEnd, slider_search::kRookLines, kRookMultipliers) ==
         kBishopSlots + kRookSlots;
}
