// The tables CEvalWeights builds from its weights (material values, passed-pawn
// bonus, piece-square table), the fixed level-0 tables, and the level selection.
#include "board/position.h"
#include "eval/eval_weights.h"

namespace {

// Kinds run from 0 to 5 as pawn, knight, bishop, rook, queen, king. The piece-square table gives
// each kind two rows, 2 * kind for White and 2 * kind + 1 for Black, so knights use rows 2 and 3.
constexpr int kKinds = 6;
constexpr int kKindPawn = 0, kKindKing = 5;
constexpr int kMiddle = 0, kEnd = 1;

// Triangular numbers: the passed-pawn bonus grows with the square of the advance.
constexpr int kPassedRowFactor[8] = {0, 1, 3, 6, 10, 15, 21, 28};
// Closeness of a row or column to the centre of the board.
constexpr int kCentreDistance[8] = {1, 2, 3, 4, 4, 3, 2, 1};

// Squares count from a1 = 0 as row * 8 + column, so e4 is 3 * 8 + 4 = 28.
constexpr int kSquareD3 = 19, kSquareE3 = 20, kSquareD4 = 27, kSquareE4 = 28, kSquareD5 = 35, kSquareE5 = 36;
constexpr int kSecondRankPawnSquares[6] = {8, 9, 10, 13, 14, 15};  // a2 b2 c2 f2 g2 h2

// White's fixed tables, written as the board is seen: rank 8 first, file a on the left.
using FixedTable = int32_t[64];
constexpr FixedTable kFixedPawn = {
    0,  0,  0,   0,   0,   0,   0,  0,   //
    50, 50, 50,  50,  50,  50,  50, 50,  //
    10, 10, 20,  30,  30,  20,  10, 10,  //
    5,  5,  10,  25,  25,  10,  5,  5,   //
    0,  0,  0,   20,  20,  0,   0,  0,   //
    5,  -5, -10, 0,   0,   -10, -5, 5,   //
    5,  10, 10,  -20, -20, 10,  10, 5,   //
    0,  0,  0,   0,   0,   0,   0,  0,
};
constexpr FixedTable kFixedKnight = {
    -50, -40, -30, -30, -30, -30, -40, -50,  //
    -40, -20, 0,   0,   0,   0,   -20, -40,  //
    -30, 0,   10,  15,  15,  10,  0,   -30,  //
    -30, 5,   15,  20,  20,  15,  5,   -30,  //
    -30, 0,   15,  20,  20,  15,  0,   -30,  //
    -30, 5,   10,  15,  15,  10,  5,   -30,  //
    -40, -20, 0,   5,   5,   0,   -20, -40,  //
    -50, -40, -30, -30, -30, -30, -40, -50,
};
constexpr FixedTable kFixedBishop = {
    -20, -10, -10, -10, -10, -10, -10, -20,  //
    -10, 0,   0,   0,   0,   0,   0,   -10,  //
    -10, 0,   5,   10,  10,  5,   0,   -10,  //
    -10, 5,   5,   10,  10,  5,   5,   -10,  //
    -10, 0,   10,  10,  10,  10,  0,   -10,  //
    -10, 10,  10,  10,  10,  10,  10,  -10,  //
    -10, 5,   0,   0,   0,   0,   5,   -10,  //
    -20, -10, -10, -10, -10, -10, -10, -20,
};
constexpr FixedTable kFixedRook = {
    0,  0,  0,  0,  0,  0,  0,  0,   //
    10, 10, 10, 10, 10, 10, 5,  0,   //
    0,  0,  0,  0,  0,  0,  -5, 5,   //
    0,  0,  0,  0,  0,  0,  -5, -5,  //
    0,  0,  0,  0,  0,  0,  -5, -5,  //
    0,  0,  0,  0,  0,  0,  -5, -5,  //
    0,  0,  0,  0,  0,  0,  -5, -5,  //
    0,  3,  4,  5,  5,  0,  0,  -5,
};
constexpr FixedTable kFixedQueen = {
    -10, -10, -5,  -5, -10, -10, -20, 0,    //
    0,   0,   0,   0,  0,   0,   -10, -20,  //
    0,   5,   5,   5,  5,   0,   -10, -10,  //
    0,   5,   5,   5,  5,   0,   -5,  -10,  //
    0,   5,   5,   5,  5,   0,   -5,  -5,   //
    5,   5,   5,   5,  5,   0,   -10, 0,    //
    0,   5,   0,   0,  0,   0,   -10, -10,  //
    -20, -10, -10, -5, -5,  -10, -10, -30,
};
constexpr FixedTable kFixedKingMiddle = {
    -30, -40, -40, -50, -50, -40, -40, -30,  //
    -30, -40, -40, -50, -50, -40, -40, -30,  //
    -30, -40, -40, -50, -50, -40, -40, -30,  //
    -30, -40, -40, -50, -50, -40, -40, -30,  //
    -20, -30, -30, -40, -40, -30, -30, -20,  //
    -10, -20, -20, -20, -20, -20, -20, -10,  //
    20,  20,  0,   0,   0,   0,   20,  20,   //
    20,  30,  10,  0,   0,   10,  30,  20,
};
constexpr FixedTable kFixedKingEnd = {
    -40, -30, -20, -20, -30, -40, -50, 0,    //
    -20, -10, 0,   0,   -10, -20, -30, -50,  //
    -10, 20,  30,  30,  20,  -10, -30, -30,  //
    -10, 30,  40,  40,  30,  -10, -30, -30,  //
    -10, 30,  40,  40,  30,  -10, -30, -30,  //
    -10, 20,  30,  30,  20,  -10, -30, -30,  //
    -30, 0,   0,   0,   0,   -30, -30, -30,  //
    -50, -30, -30, -30, -30, -30, -30, -80,
};

// Entry of a fixed table for square number s (a1 = 0), undoing the printed layout.
constexpr int32_t FixedValue(const FixedTable& table, int square) {
  // Only the row is flipped. For e4 = 28, row 3 and column 4 give (7 - 3) * 8 + 4 = 36, which is
  // 20 in the pawn table.
  return table[(7 - (square >> 3)) * 8 + (square & 7)];
}

// Black's entries are White's on the row-mirrored square, negated, so the
// running totals read White minus Black.
void MirrorBlackEntries(PieceSquareTable& table) {
  // White's entries must be final before this runs, since later changes to them would not reach
  // Black. XOR with 56 flips the three row bits and keeps the column: Black's e7 (52) reads
  // White's e2 (12), so a fixed pawn value of -20 there becomes +20.
  for (int kind = 0; kind < kKinds; ++kind)
    for (int square = 0; square < 64; ++square)
      for (int half = kMiddle; half <= kEnd; ++half)
        table.values[2 * kind + 1][square][half] = -table.values[2 * kind][square ^ 56][half];
}

}  // namespace

// A new object starts with the tables built from its weights, not with the fixed ones.
CEvalWeights::CEvalWeights() { BuildParamTables(); }

// The object is built on the first call and then shared by all callers, so the reference stays
// valid between calls.
const CEvalWeights& BuiltInEvalWeights() {
  static const CEvalWeights builtIn;
  return builtIn;
}

// The loops assign rather than add, so a rebuild starts afresh and the pawn extras added below do
// not pile up over repeated calls.
void CEvalWeights::BuildParamTables() {
  // This relies on ten consecutive parameters from kParamPawn on, in the same order as the entries
  // of material_.
  for (int i = 0; i < 10; ++i) material_[i] = Value(kParamPawn + i);
  for (int r = 0; r < 8; ++r) {
    // With a weight of 7, row 5 gives 7 * 15 = 105, and row 0 gives nothing.
    passedBonus_[kMiddle][r] = Value(kParamPassed) * kPassedRowFactor[r];
    passedBonus_[kEnd][r] = Value(kParamPassedEG) * kPassedRowFactor[r];
  }

  for (int kind = 0; kind < kKinds; ++kind) {
    // Each kind owns a block of consecutive weights, three for the middle game followed by three
    // for the endgame. Reordering the parameters would silently change their meaning here.
    const int base = kParamPsqBase + kParamPsqPerKind * kind;
    const int x = Value(base), y = Value(base + 1), a = Value(base + 2);
    const int xe = Value(base + 3), ye = Value(base + 4), ae = Value(base + 5);
    for (int square = 0; square < 64; ++square) {
      const int row = square >> 3, column = square & 7;
      // x weighs closeness to the central rows, y closeness to the central columns and a the
      // advance. With x = 2, y = 6 and a = 2, e4 gets 2 * 4 + 2 * 3 + 6 * 4 = 38.
      pieceSquare_.values[2 * kind][square][kMiddle] = x * kCentreDistance[row] + a * row + y * kCentreDistance[column];
      pieceSquare_.values[2 * kind][square][kEnd] = xe * kCentreDistance[row] + ae * row + ye * kCentreDistance[column];
    }
  }

  // Central pawns earn more the further they stand; wing pawns left at home less.
  int32_t(&pawn)[64][2] = pieceSquare_.values[2 * kKindPawn];
  // These extras go on top of the formula's values, so they must follow the loop, and they leave
  // the endgame half alone.
  pawn[kSquareD3][kMiddle] += Value(kParamPCentre3);
  pawn[kSquareE3][kMiddle] += Value(kParamPCentre3);
  pawn[kSquareD4][kMiddle] += Value(kParamPCentre);
  pawn[kSquareE4][kMiddle] += Value(kParamPCentre);
  pawn[kSquareD5][kMiddle] += Value(kParamPCentre5);
  pawn[kSquareE5][kMiddle] += Value(kParamPCentre5);
  for (int square : kSecondRankPawnSquares) pawn[square][kMiddle] += Value(kParamPSecond);

  // Mirroring comes last so that Black receives the pawn extras too.
  MirrorBlackEntries(pieceSquare_);
}

// Only the piece-square table is replaced; material_ and passedBonus_ keep what BuildParamTables
// last wrote.
void CEvalWeights::BuildFixedTables() {
  const FixedTable* const kTables[kKindKing] = {&kFixedPawn, &kFixedKnight, &kFixedBishop, &kFixedRook, &kFixedQueen};
  // Both halves get the same value, so for these five kinds the game phase makes no difference.
  for (int kind = 0; kind < kKindKing; ++kind)
    for (int square = 0; square < 64; ++square)
      pieceSquare_.values[2 * kind][square][kMiddle] = pieceSquare_.values[2 * kind][square][kEnd] =
          FixedValue(*kTables[kind], square);
  // The king alone has separate tables: on g1 it is worth 30 in the middle game and -30 in the
  // endgame.
  for (int square = 0; square < 64; ++square) {
    pieceSquare_.values[2 * kKindKing][square][kMiddle] = FixedValue(kFixedKingMiddle, square);
    pieceSquare_.values[2 * kKindKing][square][kEnd] = FixedValue(kFixedKingEnd, square);
  }
  MirrorBlackEntries(pieceSquare_);
}

void CEvalWeights::SelectLevel(int level) {
  // Any number other than 1 or 2, negative ones included, falls back to kFixedEvalLevel.
  level_ = level == 1 || level == 2 ? level : kFixedEvalLevel;
  // Either builder overwrites the piece-square entries of all kinds, both colours and both halves,
  // so nothing of the previous level remains there.
  if (Tapered())
    BuildParamTables();
  else
    BuildFixedTables();
  NoteChange();
}
