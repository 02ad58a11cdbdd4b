// The board updates of make/unmake, inline so that a loop over moves (perft)
// can take them into itself; Position::MakeMove and UnmakeMove are these
// same functions for every other caller. Cells, list slots, piece lists,
// square sets, the position key and both piece-square totals are all kept
// exact incrementally.
#pragma once

#include <array>

#include "board/keys.h"
#include "board/piece_index.h"
#include "board/position.h"

namespace board_update {

constexpr int kLastRow[3] = {0, 7, 0};  // [colour]: the row where a pawn promotes

// Cells by square number, one lookup in place of the arithmetic of CellOfSquare.
constexpr std::array<Cell, 64> BuildCellOfSquare() {
  std::array<Cell, 64> t{};
  for (Square s = kSquareA1; s <= kSquareH8; ++s) t[s] = CellOfSquare(s);
  return t;
}
constexpr std::array<Cell, 64> kCellOfSquare = BuildCellOfSquare();

// What a move does to the position key and to the two piece-square totals,
// summed while its pieces move and written to the board once.
struct KeyAndTotals {
  explicit KeyAndTotals(const Position& b) : table(b.pieceSquareTable->values) {}
  const int32_t (*table)[64][2];
  uint64_t key = 0;
  int32_t mg = 0;
  int32_t eg = 0;
  void Add(int code, Square square) {
    const int ordinal = kPieceIndex.ordinal[code];
    key ^= kPieceKeysByOrdinal.key[ordinal][square];
    const int32_t* values = table[ordinal][square];
    mg += values[0];
    eg += values[1];
  }
  void Remove(int code, Square square) {
    const int ordinal = kPieceIndex.ordinal[code];
    key ^= kPieceKeysByOrdinal.key[ordinal][square];
    const int32_t* values = table[ordinal][square];
    mg -= values[0];
    eg -= values[1];
  }
  void Shift(int code, Square fromSquare, Square toSquare) {
    const int ordinal = kPieceIndex.ordinal[code];
    const uint64_t* keys = kPieceKeysByOrdinal.key[ordinal];
    key ^= keys[fromSquare] ^ keys[toSquare];
    const int32_t(*values)[2] = table[ordinal];
    mg += values[toSquare][0] - values[fromSquare][0];
    eg += values[toSquare][1] - values[fromSquare][1];
  }
  void ApplyTo(Position& b) const {
    b.positionKey ^= key;
    b.mgTotal += mg;
    b.egTotal += eg;
  }
};

// The square sets follow every piece that moves, leaves or arrives.
inline void ToggleSquares(Position& b, int code, SquareSet squares) {
  b.occupiedSquares ^= squares;
  b.colourSquares[code & 1] ^= squares;
  if (KindOf(code) == kPawn) b.pawnSquares[code & 1] ^= squares;
}

// The board part of moving a piece (cells, slots, list entry, sets); the
// piece keeps its list slot.
inline void ShiftOnBoard(Position& b, Cell fromCell, Cell toCell, Square fromSquare, Square toSquare, int code) {
  ToggleSquares(b, code, SquareBit(fromSquare) | SquareBit(toSquare));
  const int slot = b.listSlots[fromCell];
  b.cells[fromCell] = kEmpty;
  b.listSlots[fromCell] = -1;
  b.cells[toCell] = code;
  b.listSlots[toCell] = slot;
  // A king's list entry is its king cell, so one store serves every kind.
  b.pieceLists[kPieceIndex.listStart[code] + slot] = toCell;
}

// The board part of taking a piece off: the gap in its list is closed so the
// others keep their order.
inline void LiftPiece(Position& b, Cell cell, int code, Square square) {
  ToggleSquares(b, code, SquareBit(square));
  const int slot = b.listSlots[cell];
  b.cells[cell] = kEmpty;
  b.listSlots[cell] = -1;
  int32_t& count = b.listCounts[kPieceIndex.countIndex[code]];
  --count;
  int32_t* list = &b.pieceLists[kPieceIndex.listStart[code]];
  for (int i = slot; i < count; ++i) {
    list[i] = list[i + 1];
    b.listSlots[list[i]] = i;
  }
  list[count] = 0;
}

// The board part of putting a piece on: it goes to the end of its list.
inline void DropPiece(Position& b, Cell cell, int code, Square square) {
  ToggleSquares(b, code, SquareBit(square));
  b.cells[cell] = code;
  int32_t& count = b.listCounts[kPieceIndex.countIndex[code]];
  b.pieceLists[kPieceIndex.listStart[code] + count] = cell;
  b.listSlots[cell] = count;
  ++count;
}

// A plain move takes a short way: a quiet one (a double step included) the
// shortest, a capture its own; castling, en passant and promotions (a pawn
// arriving on its last row, whatever the move says) the general one. All
// leave the same position and the same record.
inline bool IsPlainMove(const Position& b, Move move) {
  const Cell from = kCellOfSquare[FromSquare(move)], to = kCellOfSquare[ToSquare(move)];
  return (move & kMoveClassMask) == 0 && !(KindOf(b.cells[from]) == kPawn && RowOfCell(to) == kLastRow[b.sideToMove]);
}
inline bool IsQuietMove(const Position& b, Move move) {
  return IsPlainMove(b, move) && b.cells[kCellOfSquare[ToSquare(move)]] == kEmpty;
}
// The side, the rights and the en-passant cell go to the record; the side
// turns and the rights lose what the move's two cells take.
inline void PassTheTurn(Position& b, Cell from, Cell to, UndoInfo& undo) {
  undo.sideToMove = b.sideToMove;
  undo.castlingRights = b.castlingRights;
  undo.enPassantCell = b.enPassantCell;
  undo.promoted = 0;
  b.sideToMove = Opponent(b.sideToMove);
  b.castlingRights &= b.CastleMask[from] & b.CastleMask[to];
  b.enPassantCell = 0;
}

inline void Record(const KeyAndTotals& change, UndoInfo& undo) {
  undo.keyChange = change.key;
  undo.mgChange = change.mg;
  undo.egChange = change.eg;
}

// What a quiet move moved, for a caller that unmakes it straight after its
// test (perft's last ply): the way back then reads nothing the make knew.
struct QuietMoveMade {
  SquareSet squares;  // origin and arrival
  Cell from, to;
  int piece;
  int listEntry;  // the piece's index in pieceLists
  int slot;
};

// The short way of MakeMove for a quiet move.
inline QuietMoveMade MakeQuietMoveKept(Position& b, Move move, UndoInfo& undo) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
  const int piece = b.cells[from];
  const Colour mover = b.sideToMove;
  undo.captured = 0;
  undo.capturedCell = 0;
  undo.capturedPiece = 0;
  PassTheTurn(b, from, to, undo);
  // A double step opens en passant only when an enemy pawn stands beside its arrival.
  if (IsDoubleStep(move)) {
    const int enemyPawn = kPawn | Opponent(mover);
    if (b.cells[to - 1] == enemyPawn || b.cells[to + 1] == enemyPawn) b.enPassantCell = (from + to) / 2;
  }
  // The board part as ShiftOnBoard, keeping what the way back needs.
  const SquareSet squares = SquareBit(fromSquare) | SquareBit(toSquare);
  ToggleSquares(b, piece, squares);
  const int slot = b.listSlots[from];
  b.cells[from] = kEmpty;
  b.listSlots[from] = -1;
  b.cells[to] = piece;
  b.listSlots[to] = slot;
  const int listEntry = kPieceIndex.listStart[piece] + slot;
  b.pieceLists[listEntry] = to;
  KeyAndTotals change(b);
  change.Shift(piece, fromSquare, toSquare);
  change.ApplyTo(b);
  Record(change, undo);
  QUILLMARE_ASSERT_CONSISTENT(b);
  return {squares, from, to, piece, listEntry, slot};
}

inline void MakeQuietMove(Position& b, Move move, UndoInfo& undo) { MakeQuietMoveKept(b, move, undo); }

// The short way of MakeMove for a plain capture: the taken man leaves its
// list first, as in the general way.
inline void MakeCaptureMove(Position& b, Move move, UndoInfo& undo) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
  const int piece = b.cells[from], captured = b.cells[to];
  undo.captured = 1;
  undo.capturedCell = to;
  undo.capturedPiece = captured;
  PassTheTurn(b, from, to, undo);
  KeyAndTotals change(b);
  LiftPiece(b, to, captured, toSquare);
  change.Remove(captured, toSquare);
  ShiftOnBoard(b, from, to, fromSquare, toSquare, piece);
  change.Shift(piece, fromSquare, toSquare);
  change.ApplyTo(b);
  Record(change, undo);
  QUILLMARE_ASSERT_CONSISTENT(b);
}

inline void MakeMove(Position& b, Move move, UndoInfo& undo) {
  if (!IsPlainMove(b, move))
    b.MakeAnyMove(move, undo);
  else if (b.cells[kCellOfSquare[ToSquare(move)]] == kEmpty)
    MakeQuietMove(b, move, undo);
  else if (MoveKind(move) == 0)
    MakeCaptureMove(b, move, undo);
  else
    b.MakeAnyMove(move, undo);
}

// The pieces go back by the same moves, removals and placements as the full
// unmake has always used (a captured man put back joins the end of its list,
// so the lists may come out in another order), while the key and the totals take
// back the change recorded by MakeMove: XOR and addition undo exactly what the
// move did, even when a search replaced a key of 0 by a side key in between.
inline void RestoreFromRecord(Position& b, const UndoInfo& undo) {
  b.positionKey ^= undo.keyChange;
  b.mgTotal -= undo.mgChange;
  b.egTotal -= undo.egChange;
  b.sideToMove = undo.sideToMove;
  b.castlingRights = undo.castlingRights;
  b.enPassantCell = undo.enPassantCell;
}

// The short way back for a move MakeQuietMove made.
inline void UnmakeQuietMove(Position& b, Move move, const UndoInfo& undo) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
  ShiftOnBoard(b, to, from, toSquare, fromSquare, b.cells[to]);
  RestoreFromRecord(b, undo);
  QUILLMARE_ASSERT_CONSISTENT(b);
}

// The same way back from what MakeQuietMoveKept kept: the same stores, none
// of the reads. Only for the position exactly as that make left it: a search
// in between can leave the lists in another order (a man taken and put back
// goes to the end of its list), and the kept list entry would be stale.
inline void UnmakeQuietMove(Position& b, const QuietMoveMade& made, const UndoInfo& undo) {
  ToggleSquares(b, made.piece, made.squares);
  b.cells[made.to] = kEmpty;
  b.listSlots[made.to] = -1;
  b.cells[made.from] = made.piece;
  b.listSlots[made.from] = made.slot;
  b.pieceLists[made.listEntry] = made.from;
  RestoreFromRecord(b, undo);
  QUILLMARE_ASSERT_CONSISTENT(b);
}

// The short way back for a plain capture (its man stood on the destination).
inline void UnmakeCaptureMove(Position& b, Move move, const UndoInfo& undo) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
  ShiftOnBoard(b, to, from, toSquare, fromSquare, b.cells[to]);
  DropPiece(b, to, undo.capturedPiece, toSquare);
  RestoreFromRecord(b, undo);
  QUILLMARE_ASSERT_CONSISTENT(b);
}

// Which way the move was made is told by the move and the record: without
// castling, en passant or promotion, by whether it took a man.
inline void UnmakeMove(Position& b, Move move, const UndoInfo& undo) {
  if ((move & kMoveClassMask) != 0 || undo.promoted)
    b.UnmakeAnyMove(move, undo);
  else if (undo.captured)
    UnmakeCaptureMove(b, move, undo);
  else
    UnmakeQuietMove(b, move, undo);
}

// Before making a move of a side in check: true when the move certainly
// leaves its king in check (a man other than the king that neither takes a
// lone checker nor steps between it and the king, or any such man in double
// check), so that the caller need not make it to find out. The piece lists
// are then left as making and unmaking the move would have left them: a
// taken man goes back to the end of its list, and so does a promoting pawn.
// False (and the position untouched) when only making the move can tell.
inline bool RuleOutFailedEvasion(Position& b, Move move, const CheckState& check) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
  const int mover = b.cells[from];
  if (KindOf(mover) == kKing || IsEnPassant(move) || check.checkers == 0) return false;
  if (check.checkers == 1) {
    const Cell checker = AsCell(check.checkerCell);
    if (to == checker) return false;
    const int kind = KindOf(b.cells[checker]);
    if (kind == kKing) return false;
    if (kind == kBishop || kind == kRook || kind == kQueen) {
      // Stepping between the checker and the king may answer the check.
      const Cell king = b.KingCell(b.sideToMove);
      const int step = kGeometry.direction[kDiffOffset + checker - king];
      for (Cell at = king + step; at != checker; at = at + step)
        if (at == to) return false;
    }
  }
  if (const int taken = b.cells[to]; taken != kEmpty) {
    LiftPiece(b, to, taken, toSquare);
    DropPiece(b, to, taken, toSquare);
  }
  if (KindOf(mover) == kPawn && RowOfCell(to) == kLastRow[b.sideToMove]) {
    LiftPiece(b, from, mover, fromSquare);
    DropPiece(b, from, mover, fromSquare);
  }
  return true;
}

}  // namespace board_update
