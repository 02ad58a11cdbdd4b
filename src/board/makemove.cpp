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
namespace {

// King and castling rook leave their cells and take their new ones together:
// in Chess960 either may land where the other stood, or not move at all. The
// rook keeps its list slot.
void MoveKingAndRook(Position& b, Colour side, Cell kingFrom, Cell kingTo, Cell rookFrom, Cell rookTo,
                     KeyAndTotals* change) {
  const int king = kKing | side, rook = kRook | side;
  const Square kingFromSquare = SquareOfCell(kingFrom), kingToSquare = SquareOfCell(kingTo);
  const Square rookFromSquare = SquareOfCell(rookFrom), rookToSquare = SquareOfCell(rookTo);
  const int rookSlot = b.listSlots[rookFrom];
  ToggleSquares(b, king, SquareBit(kingFromSquare) ^ SquareBit(kingToSquare));
  ToggleSquares(b, rook, SquareBit(rookFromSquare) ^ SquareBit(rookToSquare));
  b.cells[kingFrom] = kEmpty;
  b.listSlots[kingFrom] = -1;
  b.cells[rookFrom] = kEmpty;
  b.listSlots[rookFrom] = -1;
  b.cells[kingTo] = king;
  b.listSlots[kingTo] = 0;
  b.SetKingCell(side, kingTo);
  b.cells[rookTo] = rook;
  b.listSlots[rookTo] = rookSlot;
  b.pieceLists[kPieceIndex.listStart[rook] + rookSlot] = rookTo;
  if (change != nullptr) {
    change->Shift(king, kingFromSquare, kingToSquare);
    change->Shift(rook, rookFromSquare, rookToSquare);
  }
}

}  // namespace

[[gnu::noinline]] void Position::MakeAnyMove(Move move, UndoInfo& undo) {
  const Colour mover = sideToMove;
  if (IsCastling(move)) {
    undo.captured = 0;
    undo.capturedCell = 0;
    undo.capturedPiece = 0;
    const Cell from = FromCell(move), to = ToCell(move);
    PassTheTurn(*this, from, to, undo);
    const CastlingRookJourney rook = CastlingRookOf(to);
    KeyAndTotals change(*this);
    MoveKingAndRook(*this, mover, from, to, rook.from, rook.to, &change);
    change.ApplyTo(*this);
    Record(change, undo);
    QUILLMARE_ASSERT_CONSISTENT(*this);
    return;
  }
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

  change.ApplyTo(*this);
  undo.keyChange = change.key;
  undo.mgChange = change.mg;
  undo.egChange = change.eg;
  QUILLMARE_ASSERT_CONSISTENT(*this);
}

[[gnu::noinline]] void Position::UnmakeAnyMove(Move move, const UndoInfo& undo) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = CellOfSquare(fromSquare), to = CellOfSquare(toSquare);
  if (IsCastling(move)) {
    const CastlingRookJourney rook = CastlingRookOf(to);
    MoveKingAndRook(*this, undo.sideToMove, to, from, rook.to, rook.from, nullptr);
    RestoreFromRecord(*this, undo);
    QUILLMARE_ASSERT_CONSISTENT(*this);
    return;
  }
  const int piece = cells[to];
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
