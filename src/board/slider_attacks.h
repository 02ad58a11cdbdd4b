// Slider attack sets by table lookup: the squares a bishop or a rook on a
// square reaches (every empty square of each line up to and including the
// first occupied one) for any occupancy, in a multiply, a shift and a load.
// The occupancy of the squares that can block (the lines short of the edge)
// is hashed by a multiplier found for each square so that every occupancy
// lands on a slot holding its attack set (occupancies with the same attack
// set may share one). A build for a processor with the bit-extract
// instruction indexes the same slots by extracting those squares instead.
#pragma once

#include <cstdint>

#include "board/square_sets.h"

#if defined(QUILLMARE_PEXT) && defined(__BMI2__)
#define QUILLMARE_USE_PEXT 1
#include <immintrin.h>
#endif

struct SliderIndex {
  SquareSet mask;        // the squares whose occupancy decides the attack set
  uint64_t multiplier;   // hashes those squares' occupancy into the table
  uint32_t offset;       // the square's first slot in SliderAttackTables::slots
  uint32_t shift;        // 64 - the number of bits of the square's index
};

// Slots needed by the bishops' and the rooks' 64 squares, each square 2 to the
// number of its mask's squares.
constexpr int kBishopSlots = 5248;
constexpr int kRookSlots = 102400;

struct SliderAttackTables {
  SliderIndex bishop[64];
  SliderIndex rook[64];
  SquareSet slots[kBishopSlots + kRookSlots];
};

// Filled once, before main, by the board layer; read-only afterwards.
extern SliderAttackTables gSliderAttacks;

inline uint32_t SliderSlot(const SliderIndex& index, SquareSet occupied) {
#if defined(QUILLMARE_USE_PEXT)
  return index.offset + static_cast<uint32_t>(_pext_u64(occupied, index.mask));
#else
  return index.offset + static_cast<uint32_t>(((occupied & index.mask) * index.multiplier) >> index.shift);
#endif
}

inline SquareSet BishopAttacks(int square, SquareSet occupied) {
  return gSliderAttacks.slots[SliderSlot(gSliderAttacks.bishop[square], occupied)];
}
inline SquareSet RookAttacks(int square, SquareSet occupied) {
  return gSliderAttacks.slots[SliderSlot(gSliderAttacks.rook[square], occupied)];
}
inline SquareSet QueenAttacks(int square, SquareSet occupied) {
  return BishopAttacks(square, occupied) | RookAttacks(square, occupied);
}

// The multipliers are searched from a fixed seed when the engine is built;
// this fills the tables from them (run once before main) and tells whether
// every multiplier kept the attack sets apart, for the tests.
bool FillSliderAttackTables(SliderAttackTables& tables);
