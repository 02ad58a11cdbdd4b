// Making and unmaking moves. Cells, list slots, piece lists, the position key
// and both piece-square totals are all kept exact incrementally.
#include "board/position.h"
#include "board/keys.h"
#include "board/piece_index.h"

namespace {

constexpr int kLastRow[3] = {0, 7, 0};  // [colour]: the row where a pawn promotes

inline void AddSquareValues(Position& board, int code, int square, int sign) {
  const int32_t* values = PieceSquareTable[kPieceIndex.ordinal[code]][square];
  board.mgTotal += sign * values[0];
  board.egTotal += sign * values[1];
}

// The rook's journey for a castling king arriving on `kingTo`.
struct RookJourney {
  int from;
  int to;
};
inline RookJourney CastlingRook(int kingTo) {
  switch (kingTo) {
    case kCellG1: return {kCellH1, kCellF1};
    case kCellC1: return {kCellA1, kCellD1};
    case kCellG8: return {kCellH8, kCellF8};
    default: return {kCellA8, kCellD8};
  }
}

// MovePiece with the squares already known, as they are when decoded from a move.
inline void ShiftPiece(Position& b, int fromCell, int toCell, int fromSquare, int toSquare, int code) {
  const int slot = b.listSlots[fromCell];
  b.cells[fromCell] = kEmpty;
  b.listSlots[fromCell] = -1;
  b.cells[toCell] = code;
  b.listSlots[toCell] = slot;
  // A king's list entry is its king cell, so one store serves every kind.
  b.pieceLists[kPieceIndex.listBlock[code]][kPieceIndex.listBase[code] + slot] = toCell;
  b.positionKey ^= PieceKey(code, fromSquare) ^ PieceKey(code, toSquare);
  const int32_t(*values)[2] = PieceSquareTable[kPieceIndex.ordinal[code]];
  b.mgTotal += values[toSquare][0] - values[fromSquare][0];
  b.egTotal += values[toSquare][1] - values[fromSquare][1];
}

}  // namespace

void Position::RemovePiece(int cell) {
  const int code = cells[cell];
  const int slot = listSlots[cell];
  cells[cell] = kEmpty;
  listSlots[cell] = -1;
  int32_t& count = listCounts[kPieceIndex.countIndex[code]];
  --count;
  const int square = SquareOfCell(cell);
  positionKey ^= PieceKey(code, square);
  AddSquareValues(*this, code, square, -1);
  // Close the gap so the remaining pieces keep their order.
  int32_t* list = &pieceLists[kPieceIndex.listBlock[code]][kPieceIndex.listBase[code]];
  for (int i = slot; i < count; ++i) {
    list[i] = list[i + 1];
    listSlots[list[i]] = i;
  }
  list[count] = 0;
}

void Position::PlacePiece(int cell, int code) {
  cells[cell] = code;
  int32_t& count = listCounts[kPieceIndex.countIndex[code]];
  pieceLists[kPieceIndex.listBlock[code]][kPieceIndex.listBase[code] + count] = cell;
  listSlots[cell] = count;
  ++count;
  const int square = SquareOfCell(cell);
  positionKey ^= PieceKey(code, square);
  AddSquareValues(*this, code, square, 1);
}

void Position::MovePiece(int fromCell, int toCell, int code) {
  ShiftPiece(*this, fromCell, toCell, SquareOfCell(fromCell), SquareOfCell(toCell), code);
}

void Position::MakeMove(Move move, UndoInfo& undo) {
  const int mover = sideToMove;
  undo.captured = 0;
  undo.capturedCell = 0;
  undo.capturedPiece = 0;
  undo.sideToMove = mover;
  undo.castlingRights = castlingRights;
  undo.enPassantCell = enPassantCell;
  undo.promoted = 0;

  const int fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const int from = CellOfSquare(fromSquare), to = CellOfSquare(toSquare);
  sideToMove = Opponent(mover);
  castlingRights &= CastleMask[from] & CastleMask[to];
  // A double step opens en passant only when an enemy pawn stands beside its arrival.
  enPassantCell = 0;
  if (IsDoubleStep(move)) {
    const int enemyPawn = kPawn | sideToMove;
    if (cells[to - 1] == enemyPawn || cells[to + 1] == enemyPawn) enPassantCell = (from + to) / 2;
  }

  // En passant takes the pawn one row behind the destination.
  const int capturedCell = IsEnPassant(move) ? (to ^ 16) : to;
  if (cells[capturedCell] != kEmpty) {
    undo.captured = 1;
    undo.capturedCell = capturedCell;
    undo.capturedPiece = cells[capturedCell];
    RemovePiece(capturedCell);
  }

  const int piece = cells[from];
  if (KindOf(piece) == kPawn && RowOfCell(to) == kLastRow[mover]) {
    undo.promoted = 1;
    RemovePiece(from);
    PlacePiece(to, mover | PromotionKind(move));
  } else {
    ShiftPiece(*this, from, to, fromSquare, toSquare, piece);
  }

  if (IsCastling(move)) {
    const RookJourney rook = CastlingRook(to);
    MovePiece(rook.from, rook.to, mover | kRook);
  }
  QUILLMARE_ASSERT_CONSISTENT(*this);
}

void Position::UnmakeMove(Move move, const UndoInfo& undo) {
  const int fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const int from = CellOfSquare(fromSquare), to = CellOfSquare(toSquare);
  const int piece = cells[to];
  if (IsCastling(move)) {
    const RookJourney rook = CastlingRook(to);
    MovePiece(rook.to, rook.from, undo.sideToMove | kRook);
  }
  if (undo.promoted) {
    RemovePiece(to);
    PlacePiece(from, undo.sideToMove | kPawn);
  } else {
    ShiftPiece(*this, to, from, toSquare, fromSquare, piece);
  }
  if (undo.captured) PlacePiece(undo.capturedCell, undo.capturedPiece);
  sideToMove = undo.sideToMove;
  castlingRights = undo.castlingRights;
  enPassantCell = undo.enPassantCell;
  QUILLMARE_ASSERT_CONSISTENT(*this);
}
