// Making and unmaking moves: the public piece operations, the short way of
// board_update.h for quiet moves, and the general make/unmake for the rest.
#include "board/board_update.h"

// The piece code is read from the cell first, because the lift empties it and the key and totals
// still need the code afterwards.
void CPosition::RemovePiece(Cell cell) {
  const int code = cells_[cell];
  const Square square = SquareOfCell(cell);
  board_update::LiftPiece(*this, cell, code, square);
  board_update::KeyAndTotals change(*this);
  change.Remove(code, square);
  change.ApplyTo(*this);
}

void CPosition::PlacePiece(Cell cell, int code) {
  const Square square = SquareOfCell(cell);
  board_update::DropPiece(*this, cell, code, square);
  board_update::KeyAndTotals change(*this);
  change.Add(code, square);
  change.ApplyTo(*this);
}

// The caller names the piece, and its key and total changes are gathered in one record before
// being applied to the position.
void CPosition::MovePiece(Cell fromCell, Cell toCell, int code) {
  const Square fromSquare = SquareOfCell(fromCell), toSquare = SquareOfCell(toCell);
  board_update::ShiftOnBoard(*this, fromCell, toCell, fromSquare, toSquare, code);
  board_update::KeyAndTotals change(*this);
  change.Shift(code, fromSquare, toSquare);
  change.ApplyTo(*this);
}

void CPosition::MakeMove(Move move, UndoInfo& undo) { board_update::MakeMove(*this, move, undo); }

void CPosition::UnmakeMove(Move move, const UndoInfo& undo) { board_update::UnmakeMove(*this, move, undo); }

// Any move: castling, en passant and promotion as well as the plain moves.

// King and castling rook leave their cells and take their new ones together:
// in Chess960 either may land where the other stood, or not move at all. The
// rook keeps its list slot.
void board_update::MoveKingAndRook(CPosition& b, Colour side, Cell kingFrom, Cell kingTo, Cell rookFrom,
                                   Cell rookTo, KeyAndTotals* change) {
  const int king = kKing | side, rook = kRook | side;
  const Square kingFromSquare = SquareOfCell(kingFrom), kingToSquare = SquareOfCell(kingTo);
  const Square rookFromSquare = SquareOfCell(rookFrom), rookToSquare = SquareOfCell(rookTo);
  // Read before anything is written: the slot entry at `rookFrom` is reset to -1 below, and the
  // king's arrival may overwrite it with 0.
  const int rookSlot = b.listSlots_[rookFrom];
  // When a man stays where it is, the two bits are equal, their XOR is 0 and nothing is toggled.
  ToggleSquares(b, king, SquareBit(kingFromSquare) ^ SquareBit(kingToSquare));
  ToggleSquares(b, rook, SquareBit(rookFromSquare) ^ SquareBit(rookToSquare));
  // Both origins are emptied before either arrival is written. With the king going f1 to g1 and
  // the rook g1 to f1, clearing an origin later would erase the man that had just landed there.
  b.cells_[kingFrom] = kEmpty;
  b.listSlots_[kingFrom] = -1;
  b.cells_[rookFrom] = kEmpty;
  b.listSlots_[rookFrom] = -1;
  b.cells_[kingTo] = king;
  b.listSlots_[kingTo] = 0;
  b.SetKingCell(side, kingTo);
  b.cells_[rookTo] = rook;
  b.listSlots_[rookTo] = rookSlot;
  // List and slot table must point at each other: the rook's list entry holds its cell, and that
  // cell's slot entry holds its place in the list.
  b.pieceLists_[kPieceIndex.listStart[rook] + rookSlot] = rookTo;
  // `UnmakeAnyMove` passes null, since it puts the key and totals back from the undo record
  // instead.
  if (change != nullptr) {
    change->Shift(king, kingFromSquare, kingToSquare);
    change->Shift(rook, rookFromSquare, rookToSquare);
  }
}

[[gnu::noinline]] void CPosition::MakeAnyMove(Move move, UndoInfo& undo) {
  const Colour mover = sideToMove_;
  // Castling is handled apart because in Chess960 the king's destination may hold its own rook,
  // which the general path below would lift as a captured man.
  if (IsCastling(move)) {
    undo.captured = 0;
    undo.capturedCell = 0;
    undo.capturedPiece = 0;
    const Cell from = FromCell(move), to = ToCell(move);
    board_update::PassTheTurn(*this, from, to, undo);
    const CastlingRookJourney rook = CastlingRookOf(to);
    board_update::KeyAndTotals change(*this);
    board_update::MoveKingAndRook(*this, mover, from, to, rook.from, rook.to, &change);
    change.ApplyTo(*this);
    board_update::Record(change, undo);
    QUILLMARE_ASSERT_CONSISTENT(*this);
    return;
  }
  undo.captured = 0;
  undo.capturedCell = 0;
  undo.capturedPiece = 0;
  undo.sideToMove = mover;
  undo.castlingRights = castlingRights_;
  undo.enPassantCell = enPassantCell_;
  undo.promoted = 0;

  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = CellOfSquare(fromSquare), to = CellOfSquare(toSquare);
  sideToMove_ = Opponent(mover);
  // Both ends are masked, so rights can lapse through an arrival, such as the capture of a rook,
  // as well as through a departure.
  castlingRights_ &= castleMask_[from] & castleMask_[to];
  // A double step opens en passant only when an enemy pawn stands beside its arrival.
  enPassantCell_ = 0;
  if (IsDoubleStep(move)) {
    // The turn has already passed, so `sideToMove_` here is the opponent of the player who made
    // the double step.
    const int enemyPawn = kPawn | sideToMove_;
    // The two cells lie 32 apart, so their mean is the cell the pawn skipped: from + 16 for White,
    // from - 16 for Black.
    if (cells_[to - 1] == enemyPawn || cells_[to + 1] == enemyPawn) enPassantCell_ = (from + to) / 2;
  }

  board_update::KeyAndTotals change(*this);
  // En passant takes the pawn one row behind the destination.
  const Cell capturedCell = IsEnPassant(move) ? static_cast<Cell>(to ^ 16) : to;
  // The captured man is lifted before the mover arrives, since on an ordinary capture both use the
  // same cell.
  if (const int captured = cells_[capturedCell]; captured != kEmpty) {
    undo.captured = 1;
    // The cell is stored because it differs from the destination in en passant: counting rows from
    // 0, White arrives on row 5 and takes a pawn on row 4, Black arrives on row 2 and takes one on
    // row 3.
    undo.capturedCell = capturedCell;
    undo.capturedPiece = captured;
    const Square square = SquareOfCell(capturedCell);
    board_update::LiftPiece(*this, capturedCell, captured, square);
    change.Remove(captured, square);
  }

  const int piece = cells_[from];
  // Promotion is recognised by a pawn reaching the mover's last row; the move itself supplies just
  // the new kind.
  if (KindOf(piece) == kPawn && RowOfCell(to) == board_update::kLastRow[mover]) {
    undo.promoted = 1;
    const int promoted = mover | PromotionKind(move);
    board_update::LiftPiece(*this, from, piece, fromSquare);
    change.Remove(piece, fromSquare);
    board_update::DropPiece(*this, to, promoted, toSquare);
    change.Add(promoted, toSquare);
  } else {
    board_update::ShiftOnBoard(*this, from, to, fromSquare, toSquare, piece);
    change.Shift(piece, fromSquare, toSquare);
  }

  change.ApplyTo(*this);
  // The differences are kept rather than the old values, so unmaking reverses them without working
  // out any piece key again.
  undo.keyChange = change.key;
  undo.mgChange = change.mg;
  undo.egChange = change.eg;
  QUILLMARE_ASSERT_CONSISTENT(*this);
}

// Expects the position exactly as the matching make left it, so moves must be unmade in reverse
// order, each with its own record.
[[gnu::noinline]] void CPosition::UnmakeAnyMove(Move move, const UndoInfo& undo) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = CellOfSquare(fromSquare), to = CellOfSquare(toSquare);
  if (IsCastling(move)) {
    const CastlingRookJourney rook = CastlingRookOf(to);
    board_update::MoveKingAndRook(*this, undo.sideToMove, to, from, rook.to, rook.from, nullptr);
    board_update::RestoreFromRecord(*this, undo);
    QUILLMARE_ASSERT_CONSISTENT(*this);
    return;
  }
  // After a promotion this is the new piece, not the pawn, which is why the branch below drops a
  // pawn of the mover's colour on the origin.
  const int piece = cells_[to];
  if (undo.promoted) {
    board_update::LiftPiece(*this, to, piece, toSquare);
    board_update::DropPiece(*this, from, undo.sideToMove | kPawn, fromSquare);
  } else {
    board_update::ShiftOnBoard(*this, to, from, toSquare, fromSquare, piece);
  }
  // This comes after the mover has left, because the captured man usually returns to the very cell
  // the mover stood on.
  if (undo.captured) {
    const Cell capturedCell = static_cast<Cell>(undo.capturedCell);
    board_update::DropPiece(*this, capturedCell, undo.capturedPiece, SquareOfCell(capturedCell));
  }
  // XOR is its own inverse, so applying the same key change twice restores the key, while the
  // totals were added and must be subtracted.
  positionKey_ ^= undo.keyChange;
  mgTotal_ -= undo.mgChange;
  egTotal_ -= undo.egChange;
  sideToMove_ = undo.sideToMove;
  castlingRights_ = undo.castlingRights;
  enPassantCell_ = undo.enPassantCell;
  QUILLMARE_ASSERT_CONSISTENT(*this);
}
