// Attack detection and the pseudo-legal move generator. The order in which
// moves are emitted is the move order of every unsorted search.
#include <cstring>

#include "board/board.h"
#include "board/geometry.h"

namespace {

constexpr int kWhiteDoubleStepFirst = CellAt(1, 0), kWhiteDoubleStepLast = CellAt(1, 7);
constexpr int kBlackDoubleStepFirst = CellAt(6, 0), kBlackDoubleStepLast = CellAt(6, 7);
constexpr int kWhiteKingSideRight = 1, kWhiteQueenSideRight = 2, kBlackKingSideRight = 4, kBlackQueenSideRight = 8;

inline void AppendMove(MoveList& list, int fromCell, int toCell, int kind) {
  list.moves[list.count] = MakeMoveValue(SquareOfCell(fromCell), SquareOfCell(toCell), kind);
  list.scores[list.count] = 0;
  ++list.count;
}

}  // namespace

void CBoard::InitAttackTables() {
  std::memcpy(attackTable, kGeometry.attack.data(), sizeof attackTable);
  std::memcpy(directionTable, kGeometry.direction.data(), sizeof directionTable);
}

bool CBoard::IsAttacked(int cell, int side) const {
  if (side == kWhite) {
    if (cells[cell - 17] == kWhitePawn || cells[cell - 15] == kWhitePawn) return true;
  } else {
    if (cells[cell + 15] == kBlackPawn || cells[cell + 17] == kBlackPawn) return true;
  }
  const int32_t* lists = pieceLists[side & 1];
  const int32_t* counts = &listCounts[(side & 1) * kListKinds];
  const int32_t* table = attackTable + kDiffOffset;  // table[cell - origin]: what reaches cell from origin

  const int32_t* knights = lists + kListOffset[kListKnight];
  for (int i = 0; i < counts[kListKnight]; ++i)
    if (table[cell - knights[i]] & kAttackKnight) return true;

  // Sliders: one lookup rejects an unaligned piece before any ray is walked.
  static constexpr int kSliderKinds[3] = {kListBishop, kListRook, kListQueen};
  static constexpr int kSliderBits[3] = {kAttackBishop, kAttackRook, kAttackQueen};
  for (int k = 0; k < 3; ++k) {
    const int32_t* sliders = lists + kListOffset[kSliderKinds[k]];
    for (int i = 0; i < counts[kSliderKinds[k]]; ++i) {
      const int origin = sliders[i];
      if (!(table[cell - origin] & kSliderBits[k])) continue;
      const int step = directionTable[cell - origin + kDiffOffset];
      int at = origin + step;
      while (at != cell && cells[at] == kEmpty) at += step;
      if (at == cell) return true;
    }
  }
  return (table[cell - lists[kKingListIndex]] & kAttackKing) != 0;
}

void CBoard::AddPawnMove(MoveList& list, int fromCell, int toCell) const {
  const int row = RowOfCell(toCell);
  if (row == 0 || row == 7) {
    AppendMove(list, fromCell, toCell, kPromoteQueen);
    AppendMove(list, fromCell, toCell, kPromoteKnight);
    AppendMove(list, fromCell, toCell, kPromoteRook);
    AppendMove(list, fromCell, toCell, kPromoteBishop);
  } else {
    AppendMove(list, fromCell, toCell, 0);
  }
}

void CBoard::GenerateMoves(MoveList& list) const {
  const int side = sideToMove;
  const int enemy = Opponent(side);
  const int32_t* lists = pieceLists[side & 1];
  const int32_t* counts = &listCounts[(side & 1) * kListKinds];

  const int32_t* knights = lists + kListOffset[kListKnight];
  for (int i = 0; i < counts[kListKnight]; ++i) {
    const int from = knights[i];
    for (const int* step = kKnightSteps; *step != 0; ++step) {
      const int target = cells[from + *step];
      if (target == kEmpty || ColourOf(target) == enemy) AppendMove(list, from, from + *step, 0);
    }
  }

  // Sliders: in each direction the quiet moves nearest first, then the capture.
  static constexpr int kSliderKinds[3] = {kListBishop, kListRook, kListQueen};
  static constexpr const int* kSliderSteps[3] = {kBishopSteps, kRookSteps, kQueenSteps};
  for (int k = 0; k < 3; ++k) {
    const int32_t* sliders = lists + kListOffset[kSliderKinds[k]];
    for (int i = 0; i < counts[kSliderKinds[k]]; ++i) {
      const int from = sliders[i];
      for (const int* step = kSliderSteps[k]; *step != 0; ++step) {
        int to = from + *step;
        while (cells[to] == kEmpty) {
          AppendMove(list, from, to, 0);
          to += *step;
        }
        if (ColourOf(cells[to]) == enemy) AppendMove(list, from, to, 0);
      }
    }
  }

  const int king = lists[kKingListIndex];
  for (const int* step = kKingSteps; *step != 0; ++step) {
    const int target = cells[king + *step];
    if (target == kEmpty || ColourOf(target) == enemy) AppendMove(list, king, king + *step, 0);
  }

  const int left = kPawnCaptureLeft[side], right = kPawnCaptureRight[side], push = kPawnPush[side];
  const int firstHome = side == kWhite ? kWhiteDoubleStepFirst : kBlackDoubleStepFirst;
  const int lastHome = side == kWhite ? kWhiteDoubleStepLast : kBlackDoubleStepLast;
  const int32_t* pawns = lists + kListOffset[kListPawn];
  for (int i = 0; i < counts[kListPawn]; ++i) {
    const int from = pawns[i];
    if (ColourOf(cells[from + left]) == enemy) AddPawnMove(list, from, from + left);
    if (ColourOf(cells[from + right]) == enemy) AddPawnMove(list, from, from + right);
    if (cells[from + push] != kEmpty) continue;
    AddPawnMove(list, from, from + push);
    if (from >= firstHome && from <= lastHome && cells[from + 2 * push] == kEmpty)
      AppendMove(list, from, from + 2 * push, kMoveDoubleStep);
  }
}

void CBoard::GenerateEnPassant(MoveList& list) const {
  const int target = enPassantCell;
  if (target == 0) return;
  if (sideToMove == kWhite) {
    if (cells[target - 17] == kWhitePawn) AppendMove(list, target - 17, target, kMoveEnPassant);
    if (cells[target - 15] == kWhitePawn) AppendMove(list, target - 15, target, kMoveEnPassant);
  } else {
    if (cells[target + 15] == kBlackPawn) AppendMove(list, target + 15, target, kMoveEnPassant);
    if (cells[target + 17] == kBlackPawn) AppendMove(list, target + 17, target, kMoveEnPassant);
  }
}

void CBoard::GenerateCastling(MoveList& list) const {
  const bool white = sideToMove == kWhite;
  const int kingSide = white ? kWhiteKingSideRight : kBlackKingSideRight;
  const int queenSide = white ? kWhiteQueenSideRight : kBlackQueenSideRight;
  if (!(castlingRights & (kingSide | queenSide))) return;
  const int enemy = Opponent(sideToMove);
  // Rows 0 and 7 hold the same layout 112 cells apart.
  const int base = white ? 0 : kCellA8 - kCellA1;
  const int king = (white ? kWhiteKing : kBlackKing), rook = (white ? kWhiteRook : kBlackRook);
  if (cells[kCellE1 + base] != king) return;
  if (IsAttacked(KingCell(sideToMove), enemy)) return;
  if ((castlingRights & kingSide) && cells[kCellF1 + base] == kEmpty && cells[kCellG1 + base] == kEmpty &&
      cells[kCellH1 + base] == rook && !IsAttacked(kCellF1 + base, enemy))
    AppendMove(list, kCellE1 + base, kCellG1 + base, kMoveCastle);
  if ((castlingRights & queenSide) && cells[kCellD1 + base] == kEmpty && cells[kCellC1 + base] == kEmpty &&
      cells[kCellB1 + base] == kEmpty && cells[kCellA1 + base] == rook && !IsAttacked(kCellD1 + base, enemy))
    AppendMove(list, kCellE1 + base, kCellC1 + base, kMoveCastle);
}

void CBoard::GenerateAllMoves(MoveList& list) const {
  list.count = 0;
  GenerateMoves(list);
  GenerateEnPassant(list);
  GenerateCastling(list);
}
