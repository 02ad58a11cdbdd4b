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

// Number of squares in a set (no dependence on a processor's population count).
inline int CountSquares(SquareSet set) {
  set = set - ((set >> 1) & 0x5555555555555555ULL);
  set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
  set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((set * 0x0101010101010101ULL) >> 56);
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

// The first occupied square along a direction, or -1 when the ray is empty.
template <int Direction>
inline int FirstBlocker(int square, SquareSet occupied) {
  const SquareSet blockers = kRays.beyond[Direction][square] & occupied;
  if (blockers == 0) return -1;
  if constexpr (Direction < kRaySouthWest)
    return __builtin_ctzll(blockers);
  else
    return 63 - __builtin_clzll(blockers);
}

// The squares a slider on `square` reaches along one direction: every empty
// square up to and including the first occupied one (none beyond the edge).
// An empty ray picks square 63 (going up) or 0 (going down), beyond which
// that direction holds nothing, so no branch is needed.
template <int Direction>
inline SquareSet RayReach(int square, SquareSet occupied) {
  const SquareSet ray = kRays.beyond[Direction][square];
  const SquareSet blockers = ray & occupied;
  int nearest;
  if constexpr (Direction < kRaySouthWest)
    nearest = __builtin_ctzll(blockers | SquareBit(63));
  else
    nearest = 63 - __builtin_clzll(blockers | SquareBit(0));
  return ray ^ kRays.beyond[Direction][nearest];
}

inline SquareSet DiagonalReach(int square, SquareSet occupied) {
  return RayReach<kRayNorthEast>(square, occupied) | RayReach<kRayNorthWest>(square, occupied) |
         RayReach<kRaySouthWest>(square, occupied) | RayReach<kRaySouthEast>(square, occupied);
}
inline SquareSet OrthogonalReach(int square, SquareSet occupied) {
  return RayReach<kRayNorth>(square, occupied) | RayReach<kRayEast>(square, occupied) |
         RayReach<kRaySouth>(square, occupied) | RayReach<kRayWest>(square, occupied);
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
  for (int s = 0; s < 64; ++s) {
    const int code = cells[CellOfSquare(s)];
    if (code == kEmpty) continue;
    sets.occupied |= SquareBit(s);
    if (ColourOf(code) == kWhite) sets.white |= SquareBit(s);
    if (ColourOf(code) == kBlack) sets.black |= SquareBit(s);
  }
#endif
  return sets;
}
