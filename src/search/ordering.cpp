// Move ordering shared by every search: capture values by victim and attacker,
// and a stable-enough sort that puts the scored moves first.
#include "search/search_internal.h"

namespace {

constexpr bool IsQueenPromotion(Move m) { return IsPromotion(m) && PromotionBits(m) == 3; }

}  // namespace

void CSearchContext::ScoreCaptures(MoveList& list) const {
  const int32_t* cells = position.Cells();
  for (int i = 0; i < list.count; ++i) {
    const Move m = list.moves[i];
    const int victim = cells[ToCell(m)];
    int value = 0;
    // Most moves take nothing: the mover is read only for those that do.
    // A Chess960 king may castle onto its own rook's cell: that takes nothing.
    if (victim != kEmpty && !IsCastling(m) && cells[FromCell(m)] != kEmpty) {
      value = CaptureOrderValue(victim, cells[FromCell(m)]);
    } else if (IsQueenPromotion(m)) {
      value = kQueenPromotionValue;
    }
    list.scores[i] = value;
  }
}

namespace {

// `chosen` when `mask` is all ones, `other` when it is zero, by bit
// arithmetic: the compiler turns a plain choice between two stores into a
// branch, which comparisons of unrelated scores mispredict.
template <typename T>
inline T Choose(T mask, T chosen, T other) {
  return static_cast<T>(other ^ ((other ^ chosen) & mask));
}

}  // namespace

// Both passes store unconditionally and choose by bit masks, so the
// exchanges cost no branches; they are the exchanges of the plain loops
// (gather each positive move to the front in order, then for each place
// swap in every later move that scores strictly higher).
void CSearchContext::SortMoves(MoveList& list) {
  const int n = list.count;
  Move* moves = list.moves;
  int32_t* scores = list.scores;
  // Gather the positively scored moves at the front, keeping their order.
  int front = 0;
  while (front < n && scores[front] > 0) ++front;
  for (int j = front + 1; j < n; ++j) {
    const int32_t score = scores[j], frontScore = scores[front];
    const Move move = moves[j], frontMove = moves[front];
    const bool gather = score > 0;
    const int32_t mask = -static_cast<int32_t>(gather);
    const Move moveMask = static_cast<Move>(mask);
    scores[j] = Choose(mask, frontScore, score);
    moves[j] = Choose(moveMask, frontMove, move);
    scores[front] = Choose(mask, score, frontScore);
    moves[front] = Choose(moveMask, move, frontMove);
    front += gather;
  }
  // Exchange sort of the front, best first; equal scores never move. The
  // moves behind the front score 0 and can never outrank a front move.
  for (int k = 0; k + 1 < front; ++k) {
    int32_t best = scores[k];
    Move bestMove = moves[k];
    for (int l = k + 1; l < front; ++l) {
      const int32_t score = scores[l];
      const Move move = moves[l];
      const int32_t mask = -static_cast<int32_t>(score > best);
      const Move moveMask = static_cast<Move>(mask);
      scores[l] = Choose(mask, best, score);
      moves[l] = Choose(moveMask, bestMove, move);
      best = Choose(mask, score, best);
      bestMove = Choose(moveMask, move, bestMove);
    }
    scores[k] = best;
    moves[k] = bestMove;
  }
}
