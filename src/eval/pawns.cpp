// Pawn structure: wing majorities, doubled, isolated, connected, passed and
// backward pawns, and the per-file pawn flags read by the rook and king terms.
#include "board/board.h"
#include "eval/eval_internal.h"
#include "eval/params.h"

namespace {

constexpr int kFiles = 8;
constexpr int kWhiteSide = 0, kBlackSide = 1;
constexpr int kNoPawnFlag = 0, kWhiteOnlyFlag = 1, kBlackOnlyFlag = 2;
constexpr int kMaxScoredDoubled = 4;

// Per-file pawn counts of both colours.
struct FileCounts {
  int pawns[2][kFiles] = {};  // [side][file]
  bool isolated[2][kFiles] = {};
};

// Per-pawn features read from the board around the pawn; `forward` is +1 for
// White and -1 for Black, so every offset below reads from the pawn's side.
struct PawnShape {
  const int32_t* cells;
  int own, enemy, forward;

  int At(int cell, int rows, int columns) const { return cells[cell + forward * 16 * rows + columns]; }
  bool Connected(int cell) const {
    return At(cell, 0, -1) == own || At(cell, 0, 1) == own || At(cell, -1, -1) == own || At(cell, -1, 1) == own;
  }
  // Nothing to capture, no pawn defending or beside it, and the cell in front
  // guarded by an enemy pawn.
  bool Backward(int cell) const {
    return At(cell, 1, -1) != enemy && At(cell, 1, 1) != enemy && At(cell, -1, -1) != own && At(cell, -1, 1) != own &&
           At(cell, 0, -1) != own && At(cell, 0, 1) != own && (At(cell, 2, -1) == enemy || At(cell, 2, 1) == enemy);
  }
};

// No enemy pawn ahead of the pawn on its own or a neighbouring file.
inline bool Passed(int cell, bool white, const int32_t* enemies, int enemyCount) {
  const int file = ColumnOfCell(cell), row = RowOfCell(cell);
  for (int i = 0; i < enemyCount; ++i) {
    const int enemy = enemies[i];
    const int fileGap = ColumnOfCell(enemy) - file;
    if (fileGap < -1 || fileGap > 1) continue;
    if (white ? RowOfCell(enemy) > row : RowOfCell(enemy) < row) return false;
  }
  return true;
}

}  // namespace

void CBoard::EvalPawns() {
  const int whiteCount = ListCount(kWhite, kListPawn), blackCount = ListCount(kBlack, kListPawn);
  const int32_t* whitePawns = PieceList(kWhite, kListPawn);
  const int32_t* blackPawns = PieceList(kBlack, kListPawn);

  FileCounts files;
  for (int i = 0; i < whiteCount; ++i) ++files.pawns[kWhiteSide][ColumnOfCell(whitePawns[i])];
  for (int i = 0; i < blackCount; ++i) ++files.pawns[kBlackSide][ColumnOfCell(blackPawns[i])];

  int mg = 0, eg = 0;
  int wingBalance[2] = {0, 0};  // queen's wing a-d, king's wing e-h
  int doubled[2] = {0, 0};
  for (int f = 0; f < kFiles; ++f) {
    const int w = files.pawns[kWhiteSide][f], b = files.pawns[kBlackSide][f];
    filePawnFlags[kNoPawnFlag][f] = w == 0 && b == 0;
    filePawnFlags[kWhiteOnlyFlag][f] = w > 0 && b == 0;
    filePawnFlags[kBlackOnlyFlag][f] = w == 0 && b > 0;
    wingBalance[f >> 2] += (w > 0) - (b > 0);
    doubled[kWhiteSide] += w > 1 ? w - 1 : 0;
    doubled[kBlackSide] += b > 1 ? b - 1 : 0;
    for (int side = kWhiteSide; side <= kBlackSide; ++side) {
      const bool leftEmpty = f == 0 || files.pawns[side][f - 1] == 0;
      const bool rightEmpty = f == kFiles - 1 || files.pawns[side][f + 1] == 0;
      files.isolated[side][f] = files.pawns[side][f] > 0 && leftEmpty && rightEmpty;
    }
  }

  // A side with pawns on more files of a wing holds the majority there.
  for (int balance : wingBalance) {
    const int sign = (balance > 0) - (balance < 0);
    mg += sign * Weight(kParamMayoria);
    eg += sign * Weight(kParamMayoriaEG);
  }

  const bool backwardTest = whiteCount >= 2 && blackCount >= 2;
  const PawnShape shapes[2] = {{cells, kWhitePawn, kBlackPawn, 1}, {cells, kBlackPawn, kWhitePawn, -1}};
  for (int side = kWhiteSide; side <= kBlackSide; ++side) {
    const bool white = side == kWhiteSide;
    const int sign = white ? 1 : -1;
    const int32_t* own = white ? whitePawns : blackPawns;
    const int ownCount = white ? whiteCount : blackCount;
    const int32_t* enemies = white ? blackPawns : whitePawns;
    const int enemyCount = white ? blackCount : whiteCount;
    const PawnShape& shape = shapes[side];

    for (int i = 0; i < ownCount; ++i) {
      const int cell = own[i];
      const int relativeRow = white ? RowOfCell(cell) : 7 - RowOfCell(cell);
      if (backwardTest && shape.Backward(cell)) {
        mg -= sign * Weight(kParamBackPawn);
        eg -= sign * Weight(kParamBackPawnEG);
      }
      if (Passed(cell, white, enemies, enemyCount)) {
        mg += sign * PassedBonus[0][relativeRow];
        eg += sign * PassedBonus[1][relativeRow];
      } else if (files.isolated[side][ColumnOfCell(cell)]) {
        mg += sign * Weight(kParamIsolated1 + relativeRow);
        eg += sign * Weight(kParamIsolatedEG1 + relativeRow);
      } else if (shape.Connected(cell)) {
        mg += sign * Weight(kParamConnected1 + relativeRow);
        eg += sign * Weight(kParamConnectedEG1 + relativeRow);
      }
    }

    const int extra = doubled[side];
    if (extra >= 1 && extra <= kMaxScoredDoubled) {
      mg += sign * Weight(kParamDoubled1 + extra - 1);
      eg += sign * Weight(kParamDoubledEG1 + extra - 1);
    }
  }
  pawns = {mg, eg};
}
