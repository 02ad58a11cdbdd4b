// Move ordering shared by every search: capture values by victim and attacker,
// and a stable-enough sort that puts the scored moves first.
#include <array>
#include <utility>

#include "search/search_internal.h"

namespace {

constexpr int kQueenPromotionValue = 9100;
// Below this a capture is not worth ordering early (only king captures fall under it).
constexpr int kMinimumCaptureValue = 100;

struct CaptureValues {
  std::array<int, 256> victim{};
  std::array<int, 256> attacker{};
};

// Indexed by piece code, the same for both colours.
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
constexpr CaptureValues kCaptureValues = BuildCaptureValues();

constexpr bool IsQueenPromotion(Move m) { return IsPromotion(m) && PromotionBits(m) == 3; }

inline void Exchange(MoveList& list, int a, int b) {
  std::swap(list.moves[a], list.moves[b]);
  std::swap(list.scores[a], list.scores[b]);
}

}  // namespace

void SearchContext::ScoreCaptures(MoveList& list) const {
  for (int i = 0; i < list.count; ++i) {
    const Move m = list.moves[i];
    const int victim = position.cells[ToCell(m)], mover = position.cells[FromCell(m)];
    int value = 0;
    if (victim != kEmpty && mover != kEmpty) {
      value = kCaptureValues.victim[victim & 0xFF] + kCaptureValues.attacker[mover & 0xFF];
      if (value < kMinimumCaptureValue) value = 0;
    } else if (IsQueenPromotion(m)) {
      value = kQueenPromotionValue;
    }
    list.scores[i] = value;
  }
}

void SearchContext::SortMoves(MoveList& list) {
  const int n = list.count;
  // Gather the positively scored moves at the front, keeping their order.
  int front = 0;
  while (front < n && list.scores[front] > 0) ++front;
  for (int j = front + 1; j < n; ++j)
    if (list.scores[j] > 0) Exchange(list, j, front++);
  // Exchange sort of the front, best first; equal scores never move. The
  // moves behind the front score 0 and can never outrank a front move.
  for (int k = 0; k + 1 < front; ++k)
    for (int l = k + 1; l < front; ++l)
      if (list.scores[l] > list.scores[k]) Exchange(list, k, l);
}
