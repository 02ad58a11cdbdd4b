// The captures of the side to move and their ordering values: the victim's
// worth and a bonus for the cheaper attacker. The probes and the full-width
// search both generate their captures here.
#pragma once

#include "board/position.h"
#include "board/slider_reach.h"

// Capture-ordering values by piece code, the same for both colours: the
// victim's worth and a bonus for the cheaper attacker.
struct CaptureValues {
  int victim[256];
  int attacker[256];
};
constexpr CaptureValues BuildCaptureValues() {
  CaptureValues t{};
  constexpr int kinds[6] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};
  constexpr int victim[6] = {1000, 3000, 3000, 5000, 9000, 0};
  constexpr int attacker[6] = {60, 50, 40, 30, 20, 10};
  for (int k = 0; k < 6; ++k)
    for (int colour : {kWhite, kBlack}) {
      t.victim[kinds[k] | colour] = victim[k];
      t.attacker[kinds[k] | colour] = attacker[k];
    }
  return t;
}
inline constexpr CaptureValues kCaptureValues = BuildCaptureValues();
// Below this a capture is not worth ordering early (only king captures fall under it).
constexpr int kMinimumCaptureValue = 100;

// The ordering value of a promotion to a queen that takes nothing.
constexpr int kQueenPromotionValue = 9100;

// The ordering value of `mover` taking `victim` (both piece codes).
inline int CaptureOrderValue(int victim, int mover) {
  const int value = kCaptureValues.victim[victim & 0xFF] + kCaptureValues.attacker[mover & 0xFF];
  return value < kMinimumCaptureValue ? 0 : value;
}

// The captures of the side to move, in the generator's piece order: knights,
// bishops, rooks, queens, king, pawns (capture-promotions as four moves), en
// passant. Quiet promotions are not captures and are left out.
void GenerateCaptures(const CPosition& board, MoveList& list);
// The same, reading the sliders' attack sets already found for the position.
void GenerateCaptures(const CPosition& board, const SliderReach& reach, MoveList& list);
// The same captures with the ordering values ScoreCaptures would give them.
void GenerateScoredCaptures(const CPosition& board, const SliderReach& reach, MoveList& list);
