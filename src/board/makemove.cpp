// Making and unmaking moves: the public piece operations, the short way of
// board_update.h for quiet moves, and the general make/unmake for the rest.
#include "board/board_update.h"

using namespace board_update;

void Position::RemovePiece(Cell cell) {
  const int code = cells[cell];
  const Square square = SquareOfCell(cell);
  LiftPiece(*this, cell, code, square);
  KeyAndTotals change(*this);
  change.Remove(code, square);
  change.ApplyTo(*this);
}

void Position::PlacePiece(Cell cell, int code) {
  const Square square = SquareOfCell(cell);
  DropPiece(*this, cell, code, square);
  KeyAndTotals change(*this);
  change.Add(code, square);
  change.ApplyTo(*this);
}

void Position::MovePiece(Cell fromCell, Cell toCell, int code) {
  const Square fromSquare = SquareOfCell(fromCell), toSquare = SquareOfCell(toCell);
  ShiftOnBoard(*this, fromCell, toCell, fromSquare, toSquare, code);
  KeyAndTotals change(*this);
  change.Shift(code, fromSquare, toSquare);
  change.ApplyTo(*this);
}

void Position::MakeMove(Move move, UndoInfo& undo) { board_update::MakeMove(*this, move, undo); }

void Position::UnmakeMove(Move move, const UndoInfo& undo) { board_update::UnmakeMove(*this, move, undo); }

// Any move: castling, en passant and promotion as well as the plain moves.
[[gnu::noinline]] void Position::MakeAnyMove(Move move, UndoInfo& undo) {
  const Colour mover = sideToMove;
  undo.captured = 0;
  undo.capturedCell = 0;
  undo.capturedPiece = 0;
  undo.sideToMove = mover;
  undo.castlingRights = castlingRights;
  undo.enPassantCell = enPassantCell;
  undo.promoted = 0;

  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = CellOfSquare(fromSquare), to = CellOfSquare(toSquare);
  sideToMove = Opponent(mover);
  castlingRights &= CastleMask[from] & CastleMask[to];
  // A double step opens en passant only when an enemy pawn stands beside its arrival.
  enPassantCell = 0;
  if (IsDoubleStep(move)) {
    const int enemyPawn = kPawn | sideToMove;
    if (cells[to - 1] == enemyPawn || cells[to + 1] == enemyPawn) enPassantCell = (from + to) / 2;
  }

  KeyAndTotals change(*this);
  // En passant takes the pawn one row behind the destination.
  const Cell capturedCell = IsEnPassant(move) ? static_cast<Cell>(to ^ 16) : to;
  if (const int captured = cells[capturedCell]; captured != kEmpty) {
    undo.captured = 1;
    undo.capturedCell = capturedCell;
    undo.capturedPiece = captured;
    const Square square = SquareOfCell(capturedCell);
    LiftPiece(*this, capturedCell, captured, square);
    change.Remove(captured, square);
  }

  const int piece = cells[from];
  if (KindOf(piece) == kPawn && RowOfCell(to) == kLastRow[mover]) {
    undo.promoted = 1;
    const int promoted = mover | PromotionKind(move);
    LiftPiece(*this, from, piece, fromSquare);
    change.Remove(piece, fromSquare);
    DropPiece(*this, to, promoted, toSquare);
    change.Add(promoted, toSquare);
  } else {
    ShiftOnBoard(*this, from, to, fromSquare, toSquare, piece);
    change.Shift(piece, fromSquare, toSquare);
  }

  if (IsCastling(move)) {
    const RookJourney rook = CastlingRook(to);
    const int rookCode = mover | kRook;
    const Square rookFrom = SquareOfCell(rook.from), rookTo = SquareOfCell(rook.to);
    ShiftOnBoard(*this, rook.from, rook.to, rookFrom, rookTo, rookCode);
    change.Shift(rookCode, rookFrom, rookTo);
  }
  change.ApplyTo(*this);
  undo.keyChange = change.key;
  undo.mgChange = change.mg;
  undo.egChange = change.eg;
  QUILLMARE_ASSERT_CONSISTENT(*this);
}

[[gnu::noinline]] void Position::UnmakeAnyMove(Move move, const UndoInfo& undo) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = CellOfSquare(fromSquare), to = CellOfSquare(toSquare);
  const int piece = cells[to];
  if (IsCastling(move)) {
    const RookJourney rook = CastlingRook(to);
    ShiftOnBoard(*this, rook.to, rook.from, SquareOfCell(rook.to), SquareOfCell(rook.from), undo.sideToMove | kRook);
  }
  if (undo.promoted) {
    LiftPiece(*this, to, piece, toSquare);
    DropPiece(*this, from, undo.sideToMove | kPawn, fromSquare);
  } else {
    ShiftOnBoard(*this, to, from, toSquare, fromSquare, piece);
  }
  if (undo.captured) {
    const Cell capturedCell = static_cast<Cell>(undo.capturedCell);
    DropPiece(*this, capturedCell, undo.capturedPiece, SquareOfCell(capturedCell));
  }
  positionKey ^= undo.keyChange;
  mgTotal -= undo.mgChange;
  egTotal -= undo.egChange;
  sideToMove = undo.sideToMove;
  castlingRights = undo.castlingRights;
  enPassantCell = undo.enPassantCell;
  QUILLMARE_ASSERT_CONSISTENT(*this);
}
