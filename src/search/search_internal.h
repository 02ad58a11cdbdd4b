// Helpers shared by the searches: the key history of the current line and the
// depth limits that keep every line inside it.
#pragma once

#include <cstdint>

#include "board/board_update.h"
#include "board/keys.h"
#include "board/position.h"
#include "board/slider_reach.h"
#include "search/search_context.h"

// The probe searches' moves take the board's short ways for plain moves.
inline void SearchContext::DoMove(Move move, UndoInfo& undo) { board_update::MakeMove(position, move, undo); }
inline void SearchContext::UndoMove(Move move, const UndoInfo& undo) { board_update::UnmakeMove(position, move, undo); }
inline void SearchContext::DoNullMove(NullMoveUndo& undo) { position.MakeNullMove(undo); }
inline void SearchContext::UndoNullMove(const NullMoveUndo& undo) { position.UnmakeNullMove(undo); }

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

// The key the searches look positions up by and record on their line: the
// placement, the castling rights, the en-passant cell and the side to move. A
// placement key of 0 (a mirrored set-up computes none) is first replaced on the
// board by a fixed key of its own.
inline uint64_t LookupKey(SearchContext& context) {
  Position& board = context.position;
  board.SeedEmptyKey();
  return board.Key() ^ board.CastlingKey() ^
         KeyTable[kEnPassantKeyBase + board.EnPassantCell()] ^ KeyTable[kSideKeyBase + board.SideToMove()];
}

// True when `key` is one of the keys recorded on the current line.
inline bool IsRepeated(const SearchContext& context, uint64_t key) {
  for (int i = 0; i < context.ply; ++i)
    if (context.keyHistory[i] == key) return true;
  return false;
}

// Entering a node records its key; leaving it takes the key off again.
inline void EnterNode(SearchContext& context, uint64_t key) { context.keyHistory[context.ply++] = key; }
inline void LeaveNode(SearchContext& context) {
  if (context.ply > 0) --context.ply;
}

// A score seen from the side to move, from an evaluation that reads White minus Black.
inline int FromSideToMove(const Position& board, int whiteScore) {
  return board.SideToMove() == kBlack ? -whiteScore : whiteScore;
}

// Knights, bishops, rooks and queens of `side`.
inline int PieceCount(const Position& board, Colour side) {
  return board.ListCount(side, kListKnight) + board.ListCount(side, kListBishop) +
         board.ListCount(side, kListRook) + board.ListCount(side, kListQueen);
}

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

// True when the destination of `move` holds the enemy king: the previous move
// left it en prise. A Chess960 castling move whose king keeps its cell ends on
// the mover's own king, and takes nothing.
inline bool CapturesKing(const Position& board, Move move) {
  return board.Cells()[ToCell(move)] == (kKing | Opponent(board.SideToMove()));
}

// The captures of the side to move, in the generator's piece order: knights,
// bishops, rooks, queens, king, pawns (capture-promotions as four moves), en
// passant. Quiet promotions are not captures and are left out.
void GenerateCaptures(const Position& board, MoveList& list);
// The same, reading the sliders' attack sets already found for the position.
void GenerateCaptures(const Position& board, const SliderReach& reach, MoveList& list);
// The same captures with the ordering values ScoreCaptures would give them.
void GenerateScoredCaptures(const Position& board, const SliderReach& reach, MoveList& list);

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
bool PlanEvasions(const Position& board, const SliderReach& reach, const CheckState& check, EvasionPlan& plan);

}  // namespace search
