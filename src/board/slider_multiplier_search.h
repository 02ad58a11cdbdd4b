// What the slider attack tables are built from, shared by the board's start-up
// fill and by the build's search for the multipliers: the squares that can
// block each line, every occupancy of them with the attack set a walk along
// the lines gives, and the search for a multiplier that sends every
// occupancy to a slot of its own attack set.
#pragma once

#include <cstdint>

#include "board/square_sets.h"

namespace slider_search {

constexpr int kMaxBlockers = 12;  // a rook on a corner: 6 + 6 squares short of the edges
constexpr int kMaxOccupancies = 1 << kMaxBlockers;

// The four lines of a slider as row and column steps.
struct SliderLines {
  int rows[4];
  int columns[4];
};
constexpr SliderLines kBishopLines = {{1, 1, -1, -1}, {1, -1, 1, -1}};
constexpr SliderLines kRookLines = {{1, -1, 0, 0}, {0, 0, 1, -1}};

// The squares a slider on `square` reaches, each line walked square by
// square to its first occupied square or the edge.
inline SquareSet WalkLines(int square, SquareSet occupied, const SliderLines& lines) {
  SquareSet reach = 0;
  for (int line = 0; line < 4; ++line)
    for (int row = (square >> 3) + lines.rows[line], column = (square & 7) + lines.columns[line];
         row >= 0 && row < 8 && column >= 0 && column < 8; row += lines.rows[line], column += lines.columns[line]) {
      reach |= SquareBit(8 * row + column);
      if (occupied & SquareBit(8 * row + column)) break;
    }
  return reach;
}

// The squares whose occupancy matters: each line short of its last square,
// since whatever stands on the edge the ray ends there anyway.
inline SquareSet BlockerMask(int square, const SliderLines& lines) {
  SquareSet mask = 0;
  for (int line = 0; line < 4; ++line) {
    const int rowStep = lines.rows[line], columnStep = lines.columns[line];
    for (int row = (square >> 3) + rowStep, column = (square & 7) + columnStep;
         row + rowStep >= 0 && row + rowStep < 8 && column + columnStep >= 0 && column + columnStep < 8;
         row += rowStep, column += columnStep)
      mask |= SquareBit(8 * row + column);
  }
  return mask;
}

// Every occupancy of a mask (the carry-rippler walk over its subsets) with
// the attack set of each; returns how many.
inline int ListOccupancies(int square, const SliderLines& lines, SquareSet* subsets, SquareSet* reach) {
  const SquareSet mask = BlockerMask(square, lines);
  const int count = 1 << CountSquares(mask);
  SquareSet subset = 0;
  for (int i = 0; i < count; ++i) {
    subsets[i] = subset;
    reach[i] = WalkLines(square, subset, lines);
    subset = (subset - mask) & mask;
  }
  return count;
}

// xorshift64*: a fixed seed gives the same multipliers on every run.
struct MultiplierSource {
  uint64_t state = 0x9D2C5680A1F3E9B7ULL;
  uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }
  // Few bits set make good multipliers more likely.
  uint64_t Sparse() { return Next() & Next() & Next(); }
};

// True when `multiplier` sends the `count` occupancies to slots (index
// shifted down by `shift`) that never mix two attack sets; `slots` then
// holds them. `stamp` marks which slots this try wrote.
inline bool Fits(uint64_t multiplier, int shift, int count, const SquareSet* subsets, const SquareSet* reach,
                 SquareSet* slots, uint32_t* stamps, uint32_t stamp) {
  for (int i = 0; i < count; ++i) {
    const uint32_t slot = static_cast<uint32_t>((subsets[i] * multiplier) >> shift);
    if (stamps[slot] != stamp) {
      stamps[slot] = stamp;
      slots[slot] = reach[i];
    } else if (slots[slot] != reach[i]) {
      return false;
    }
  }
  return true;
}

// Tries multipliers from `source` until one fits; 0 when none did within the bound.
inline uint64_t FindMultiplier(int square, const SliderLines& lines, MultiplierSource& source) {
  static SquareSet subsets[kMaxOccupancies], reach[kMaxOccupancies], slots[kMaxOccupancies];
  static uint32_t stamps[kMaxOccupancies];
  const SquareSet mask = BlockerMask(square, lines);
  const int count = ListOccupancies(square, lines, subsets, reach);
  const int shift = 64 - CountSquares(mask);
  for (int i = 0; i < count; ++i) stamps[i] = 0;
  constexpr uint32_t kMaxTries = 100000000;
  for (uint32_t attempt = 1; attempt < kMaxTries; ++attempt) {
    const uint64_t multiplier = source.Sparse();
    // The top byte of the product must take enough of the mask's squares.
    if (CountSquares((mask * multiplier) & 0xFF00000000000000ULL) < 6) continue;
    if (Fits(multiplier, shift, count, subsets, reach, slots, stamps, attempt)) return multiplier;
  }
  return 0;
}

}  // namespace slider_search
