// Mailbox geometry shared by move generation, attack detection and the
// attack maps: piece step lists and the difference-indexed attack and
// direction tables, built once at compile time and read by every position.
#pragma once

#include <array>

#include "board/types.h"

// Step lists as cell differences, each ended by 0, in generation order.
inline constexpr int kKnightSteps[9] = {-33, -31, -18, -14, 14, 18, 31, 33, 0};
inline constexpr int kBishopSteps[5] = {-17, -15, 15, 17, 0};
inline constexpr int kRookSteps[5] = {-16, -1, 1, 16, 0};
inline constexpr int kQueenSteps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};
inline constexpr int kKingSteps[9] = {-17, -16, -15, -1, 1, 15, 16, 17, 0};

// Pawn steps: White moves towards higher rows, Black towards lower ones.
constexpr int kPawnCaptureLeft[3] = {0, 15, -15};    // [colour]
constexpr int kPawnCaptureRight[3] = {0, 17, -17};   // [colour]
constexpr int kPawnPush[3] = {0, 16, -16};           // [colour]

// The attack and direction tables are indexed by target cell - origin cell + kDiffOffset.
constexpr int kDiffOffset = 120;
constexpr int kGeometryTableSize = 256;
// Attack-table bits: the piece kinds that reach a difference on an empty board,
// plus the pawn codes ORed in at the pawn capture differences.
constexpr int kAttackKnight = kKnight, kAttackBishop = kBishop, kAttackRook = kRook;
constexpr int kAttackQueen = kQueen, kAttackKing = kKing;
constexpr int kMaxRayLength = 7;

struct GeometryTables {
  std::array<int32_t, kGeometryTableSize> attack{};
  std::array<int32_t, kGeometryTableSize> direction{};
};

constexpr GeometryTables BuildGeometryTables() {
  GeometryTables t{};
  for (int i = 0; i < 8; ++i) {
    const int d = kKnightSteps[i];
    t.attack[d + kDiffOffset] |= kAttackKnight;
    t.direction[d + kDiffOffset] = d;
  }
  for (int i = 0; i < 4; ++i) {
    for (int k = 1; k <= kMaxRayLength; ++k) {
      const int b = kBishopSteps[i] * k, r = kRookSteps[i] * k;
      t.attack[b + kDiffOffset] |= kAttackBishop | kAttackQueen;
      t.direction[b + kDiffOffset] = kBishopSteps[i];
      t.attack[r + kDiffOffset] |= kAttackRook | kAttackQueen;
      t.direction[r + kDiffOffset] = kRookSteps[i];
    }
  }
  for (int i = 0; i < 8; ++i) t.attack[kKingSteps[i] + kDiffOffset] |= kAttackKing;
  t.attack[15 + kDiffOffset] |= kWhitePawn;
  t.attack[17 + kDiffOffset] |= kWhitePawn;
  t.attack[-15 + kDiffOffset] |= kBlackPawn;
  t.attack[-17 + kDiffOffset] |= kBlackPawn;
  return t;
}

inline constexpr GeometryTables kGeometry = BuildGeometryTables();

static_assert(kGeometry.attack[1 + kDiffOffset] == 0xE0 && kGeometry.attack[-16 + kDiffOffset] == 0xE0);
static_assert(kGeometry.attack[15 + kDiffOffset] == 0xD5 && kGeometry.attack[17 + kDiffOffset] == 0xD5);
static_assert(kGeometry.attack[-15 + kDiffOffset] == 0xD6 && kGeometry.attack[-17 + kDiffOffset] == 0xD6);
