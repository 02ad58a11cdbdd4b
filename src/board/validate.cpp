// Screening outside FEN text before anything searches it.
#include "board/validate.h"

#include "board/position.h"
#include "board/piece_index.h"

namespace {

constexpr int kMaxMenPerSide = 16;
constexpr int kMaxPawnsPerSide = 8;
constexpr int kRankTwoFirstSquare = 8;     // a2
constexpr int kRankEightFirstSquare = 56;  // a8

struct SideCensus {
  int kings = 0;
  int men = 0;
  int byCode[kPieceCodeLimit] = {};
};

// Every pawn may still promote to any piece, so each piece list must have room
// for its pieces plus all the side's pawns: a promotion never overfills a list.
bool CensusIsPlayable(const SideCensus& census, int colour) {
  if (census.kings != 1 || census.men > kMaxMenPerSide) return false;
  const int pawns = census.byCode[kPawn | colour];
  if (pawns > kMaxPawnsPerSide) return false;
  for (int kind : {kKnight, kBishop, kRook, kQueen}) {
    const int code = kind | colour;
    if (census.byCode[code] + pawns > kPieceIndex.capacity[code]) return false;
  }
  return true;
}

// Screens the text as set up with `presetSide` on the board before: a text
// without a side letter keeps whatever side the board had.
bool IsSearchableWithSide(const char* fen, Colour presetSide) {
  CPosition scratch;
  // A new board has White to move; a pass hands the move to Black.
  NullMoveUndo pass;
  if (scratch.SideToMove() != presetSide) scratch.MakeNullMove(pass);
  if (!scratch.SetupFromFen(fen)) return false;
  SideCensus census[3];
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    const int code = scratch.Cells()[CellOfSquare(s)];
    if (code == kEmpty) continue;
    // A pawn on its own back rank cannot have got there and one on the far
    // rank would have promoted; the move generator expects neither.
    if (KindOf(code) == kPawn && (s < kRankTwoFirstSquare || s >= kRankEightFirstSquare)) return false;
    SideCensus& side = census[ColourOf(code)];
    ++side.men;
    ++side.byCode[code];
    if (KindOf(code) == kKing) ++side.kings;
  }
  if (!CensusIsPlayable(census[kWhite], kWhite) || !CensusIsPlayable(census[kBlack], kBlack)) return false;
  const Colour waiting = Opponent(scratch.SideToMove());
  return !scratch.IsAttacked(scratch.KingCell(waiting), scratch.SideToMove());
}

}  // namespace

// A text without a side letter is searched with whatever side the board held,
// so it must be safe with either side to move.
bool IsSearchablePosition(const char* fen) {
  if (fen == nullptr) return false;
  return IsSearchableWithSide(fen, kWhite) && IsSearchableWithSide(fen, kBlack);
}
