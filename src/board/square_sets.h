// Sets of squares as 64-bit words (bit s = square s, a1 = 0, h8 = 63) and the
// precomputed rays that turn "walk until the first occupied cell" into a few
// word operations. The board keeps its sets beside the mailbox; reading them
// from the cells is what set-up does and what the tests check them against.
#pragma once

#include <array>
#include <cstdint>

#include "board/types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using SquareSet = uint64_t;

constexpr SquareSet SquareBit(int square) { return SquareSet{1} << square; }

#if defined(__x86_64__) && !defined(__POPCNT__)
// A portable build counts squares with the processor's population-count
// instruction when the processor it runs on has one (every x86-64 processor
// of the last fifteen years): one predictable test of this flag in place of
// the dozen operations of the count by bit arithmetic. Read before it is
// set (during start-up), it is false, and the count is the same either way.
inline const bool gProcessorCountsSquares = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

// Number of squares in a set by bit arithmetic, for any processor.
constexpr int CountSquaresByArithmetic(SquareSet set) {
  set = set - ((set >> 1) & 0x5555555555555555ULL);
  set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
  set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((set * 0x0101010101010101ULL) >> 56);
}

// Number of squares in a set: the processor's population count where the
// build or the processor allows it, otherwise the same count by bit arithmetic.
inline int CountSquares(SquareSet set) {
#if defined(__POPCNT__)
  return __builtin_popcountll(set);
#else
#if defined(__x86_64__)
  if (gProcessorCountsSquares) {
    uint64_t count;
    __asm__("popcntq %1, %0" : "=r"(count) : "r"(set) : "cc");
    return static_cast<int>(count);
  }
#endif
  return CountSquaresByArithmetic(set);
#endif
}

// The eight ray directions. The first four run towards higher square numbers,
// the last four towards lower ones; each pair (d, d + 4) is one line.
enum RayDirection : int {
  kRayNorthEast = 0,  // +9 squares, cell step +17
  kRayNorth = 1,      // +8, +16
  kRayNorthWest = 2,  // +7, +15
  kRayEast = 3,       // +1, +1
  kRaySouthWest = 4,  // -9, -17
  kRaySouth = 5,      // -8, -16
  kRaySouthEast = 6,  // -7, -15
  kRayWest = 7,       // -1, -1
  kRayDirections = 8,
};
constexpr int kRayRowStep[kRayDirections] = {1, 1, 1, 0, -1, -1, -1, 0};
constexpr int kRayColumnStep[kRayDirections] = {1, 0, -1, 1, -1, 0, 1, -1};

struct RayTables {
  // Squares beyond `square` along a direction, up to the board's edge.
  std::array<std::array<SquareSet, 64>, kRayDirections> beyond{};
};

constexpr RayTables BuildRayTables() {
  RayTables t{};
  for (int d = 0; d < kRayDirections; ++d)
    for (int s = 0; s < 64; ++s) {
      SquareSet set = 0;
      for (int row = (s >> 3) + kRayRowStep[d], column = (s & 7) + kRayColumnStep[d];
           row >= 0 && row < 8 && column >= 0 && column < 8; row += kRayRowStep[d], column += kRayColumnStep[d])
        set |= SquareBit(8 * row + column);
      t.beyond[d][s] = set;
    }
  return t;
}

inline constexpr RayTables kRays = BuildRayTables();

// Squares a knight or a king on a square attacks. Ascending square order is
// the order of the step lists, which run from the most negative difference up.
struct StepTables {
  std::array<SquareSet, 64> knight{};
  std::array<SquareSet, 64> king{};
};

constexpr StepTables BuildStepTables() {
  StepTables t{};
  constexpr int knightRows[8] = {-2, -2, -1, -1, 1, 1, 2, 2}, knightColumns[8] = {-1, 1, -2, 2, -2, 2, -1, 1};
  for (int s = 0; s < 64; ++s)
    for (int i = 0; i < 8; ++i) {
      const int row = (s >> 3) + knightRows[i], column = (s & 7) + knightColumns[i];
      if (row >= 0 && row < 8 && column >= 0 && column < 8) t.knight[s] |= SquareBit(8 * row + column);
      const int kingRow = (s >> 3) + kRayRowStep[i], kingColumn = (s & 7) + kRayColumnStep[i];
      if (kingRow >= 0 && kingRow < 8 && kingColumn >= 0 && kingColumn < 8)
        t.king[s] |= SquareBit(8 * kingRow + kingColumn);
    }
  return t;
}

inline constexpr StepTables kSteps = BuildStepTables();

// The direction of a one-cell step of the mailbox (-17 ... 17), by step +
// kStepDirectionOffset; -1 for a difference that is no line step.
constexpr int kStepDirectionOffset = 17;
constexpr std::array<int8_t, 2 * kStepDirectionOffset + 1> BuildStepDirections() {
  std::array<int8_t, 2 * kStepDirectionOffset + 1> t{};
  for (auto& d : t) d = -1;
  constexpr int kCellSteps[kRayDirections] = {17, 16, 15, 1, -17, -16, -15, -1};
  for (int d = 0; d < kRayDirections; ++d) t[kCellSteps[d] + kStepDirectionOffset] = static_cast<int8_t>(d);
  return t;
}
inline constexpr std::array<int8_t, 2 * kStepDirectionOffset + 1> kStepDirections = BuildStepDirections();

// The squares strictly between two squares on one line, given the direction
// from the first to the second (the line's two halves meet there).
inline SquareSet SquaresBetween(int from, int to, int direction) {
  return kRays.beyond[direction][from] & kRays.beyond[direction ^ 4][to];
}

// What stands on the 64 playing cells, as sets: any non-empty cell, cells of
// a White piece, cells of a Black piece. A cell holding a code of neither
// colour is occupied but belongs to no side, as it is for the ray walks.
struct OccupancySets {
  SquareSet occupied;
  SquareSet white;
  SquareSet black;
};

inline OccupancySets ReadOccupancy(const int32_t* cells) {
  OccupancySets sets{0, 0, 0};
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), colourMask = _mm_set1_epi32(kColourMask);
  const __m128i white = _mm_set1_epi32(kWhite), black = _mm_set1_epi32(kBlack);
  // Eight bytes of 0xFF or 0 per row, one per file, folded into eight bits.
  auto rowBits = [](__m128i low, __m128i high) {
    const __m128i words = _mm_packs_epi32(low, high);
    return static_cast<SquareSet>(_mm_movemask_epi8(_mm_packs_epi16(words, words)) & 0xFF);
  };
  for (int row = 0; row < 8; ++row) {
    const int32_t* first = cells + CellAt(row, 0);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 4));
    const __m128i lowColour = _mm_and_si128(low, colourMask), highColour = _mm_and_si128(high, colourMask);
    const int shift = 8 * row;
    sets.occupied |= (~rowBits(_mm_cmpeq_epi32(low, zero), _mm_cmpeq_epi32(high, zero)) & 0xFF) << shift;
    sets.white |= rowBits(_mm_cmpeq_epi32(lowColour, white), _mm_cmpeq_epi32(highColour, white)) << shift;
    sets.black |= rowBits(_mm_cmpeq_epi32(lowColour, black), _mm_cmpeq_epi32(highColour, black)) << shift;
  }
#else
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    const int code = cells[CellOfSquare(s)];
    if (code == kEmpty) continue;
    sets.occupied |= SquareBit(s);
    if (ColourOf(code) == kWhite) sets.white |= SquareBit(s);
    if (ColourOf(code) == kBlack) sets.black |= SquareBit(s);
  }
#endif
  return sets;
}
