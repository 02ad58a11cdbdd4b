// Helpers shared by the searches: the key history of the current line and the
// depth limits that keep every line inside it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "board/board_update.h"
#include "board/keys.h"
#include "board/position.h"
#include "board/slider_reach.h"
#include "board/captures.h"
#include "eval/endgame.h"
#include "eval/evaluator.h"
#include "search/search_context.h"

// The probe searches' moves take the board's short ways for plain moves.
inline void CSearchContext::DoMove(Move move, UndoInfo& undo) { board_update::MakeMove(position, move, undo); }
inline void CSearchContext::UndoMove(Move move, const UndoInfo& undo) { board_update::UnmakeMove(position, move, undo); }
inline void CSearchContext::DoNullMove(NullMoveUndo& undo) { position.MakeNullMove(undo); }
inline void CSearchContext::UndoNullMove(const NullMoveUndo& undo) { position.UnmakeNullMove(undo); }

namespace search {

// The fixed-depth search hands over to quiescence from this distance on, so
// checks answered by checks cannot recurse without end.
constexpr int kFixedDepthMaxPly = 64;
// The main search hands over to quiescence beyond this distance.
constexpr int kSearchMaxPly = 65;
// Quiescence stops at its stand-pat from this distance on.
constexpr int kQuiesceMaxPly = 200;
static_assert(kQuiesceMaxPly <= kKeyHistorySize && kSearchMaxPly < kQuiesceMaxPly &&
                  kFixedDepthMaxPly < kQuiesceMaxPly,
              "every line the searches can reach must fit the key history");

// Windows of the probes and the root of the main search.
constexpr int kProbeInfinity = kMateScore + 1;

// What a probe search may return for the window (alpha, beta): a score or a
// mate, or a bound of the window itself (the callers' windows may be wider
// than any score).
inline bool WithinScoreBounds(int score, int alpha, int beta) {
  const int widest = std::max({kMateScore, std::abs(alpha), std::abs(beta)});
  return score >= -widest && score <= widest;
}

// True when `key` is one of the keys recorded on the current line.
inline bool IsRepeated(const CSearchContext& context, uint64_t key) {
  for (int i = 0; i < context.ply; ++i)
    if (context.keyHistory[i] == key) return true;
  return false;
}

// Entering a node records its key; leaving it takes the key off again.
inline void EnterNode(CSearchContext& context, uint64_t key) { context.keyHistory[context.ply++] = key; }
inline void LeaveNode(CSearchContext& context) {
  if (context.ply > 0) --context.ply;
}

// True when the destination of `move` holds the enemy king: the previous move
// left it en prise. A Chess960 castling move whose king keeps its cell ends on
// the mover's own king, and takes nothing.
inline bool CapturesKing(const CPosition& board, Move move) {
  return board.Cells()[ToCell(move)] == (kKing | Opponent(board.SideToMove()));
}

// The moves of a side in check that the full list would try or that change
// the piece lists, in the order of that list as ScoreCaptures and SortMoves
// leave it: `tried` moves are made and tested; the others are certainly
// illegal and are only put back as board_update::RelistRuledOutMove does.
struct EvasionPlan {
  int count = 0;
  Move moves[kMoveListCapacity];
  bool tried[kMoveListCapacity];
};
// Fills `plan` for the side to move, in check as `check` says. False, and the
// plan unwritten, where only the full list can tell: no check, a king beside
// the king, or an enemy king that can be taken.
bool PlanEvasions(const CPosition& board, const SliderReach& reach, const CheckState& check, EvasionPlan& plan);

}  // namespace search
