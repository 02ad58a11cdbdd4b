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
  uint64_t key = 0;
  int32_t mg = 0;
  int32_t eg = 0;
  void Add(int code, Square square) {
    key ^= PieceKey(code, square);
    const int32_t* values = PieceSquareTable[kPieceIndex.ordinal[code]][square];
    mg += values[0];
    eg += values[1];
  }
  void Remove(int code, Square square) {
    key ^= PieceKey(code, square);
    const int32_t* values = PieceSquareTable[kPieceIndex.ordinal[code]][square];
    mg -= values[0];
    eg -= values[1];
  }
  void Shift(int code, Square fromSquare, Square toSquare) {
    key ^= PieceKey(code, fromSquare) ^ PieceKey(code, toSquare);
    const int32_t(*values)[2] = PieceSquareTable[kPieceIndex.ordinal[code]];
    mg += values[toSquare][0] - values[fromSquare][0];
    eg += values[toSquare][1] - values[fromSquare][1];
  }
  void ApplyTo(Position& b) const {
    b.positionKey ^= key;
    b.mgTotal += mg;
    b.egTotal += eg;
  }
};

// The rook's journey for a castling king arriving on `kingTo`.
struct RookJourney {
  Cell from;
  Cell to;
};
inline RookJourney CastlingRook(Cell kingTo) {
  switch (kingTo) {
    case kCellG1: return {kCellH1, kCellF1};
    case kCellC1: return {kCellA1, kCellD1};
    case kCellG8: return {kCellH8, kCellF8};
    default: return {kCellA8, kCellD8};
  }
}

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
  (&b.pieceLists[0][0])[kPieceIndex.listStart[code] + slot] = toCell;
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
  int32_t* list = &b.pieceLists[0][0] + kPieceIndex.listStart[code];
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
  (&b.pieceLists[0][0])[kPieceIndex.listStart[code] + count] = cell;
  b.listSlots[cell] = count;
  ++count;
}

// A quiet move (a double step included) takes the short way; captures,
// castling, en passant and promotions (a pawn arriving on its last row,
// whatever the move says) the general one. Both leave the same position and
// the same record.
inline void MakeMove(Position& b, Move move, UndoInfo& undo) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
  const int piece = b.cells[from];
  if ((move & kMoveClassMask) != 0 || b.cells[to] != kEmpty ||
      (KindOf(piece) == kPawn && RowOfCell(to) == kLastRow[b.sideToMove])) {
    b.MakeAnyMove(move, undo);
    return;
  }
  const Colour mover = b.sideToMove;
  undo.captured = 0;
  undo.capturedCell = 0;
  undo.capturedPiece = 0;
  undo.sideToMove = mover;
  undo.castlingRights = b.castlingRights;
  undo.enPassantCell = b.enPassantCell;
  undo.promoted = 0;
  b.sideToMove = Opponent(mover);
  b.castlingRights &= b.CastleMask[from] & b.CastleMask[to];
  b.enPassantCell = 0;
  if (IsDoubleStep(move)) {
    const int enemyPawn = kPawn | Opponent(mover);
    if (b.cells[to - 1] == enemyPawn || b.cells[to + 1] == enemyPawn) b.enPassantCell = (from + to) / 2;
  }
  ShiftOnBoard(b, from, to, fromSquare, toSquare, piece);
  KeyAndTotals change;
  change.Shift(piece, fromSquare, toSquare);
  change.ApplyTo(b);
  undo.keyChange = change.key;
  undo.mgChange = change.mg;
  undo.egChange = change.eg;
  QUILLMARE_ASSERT_CONSISTENT(b);
}

// The pieces go back by the same moves, removals and placements as before (so
// the lists come out in the same order), while the key and the totals take
// back the change recorded by MakeMove: XOR and addition undo exactly what the
// move did, even when a search replaced a key of 0 by a side key in between.
inline void UnmakeMove(Position& b, Move move, const UndoInfo& undo) {
  if ((move & kMoveClassMask) != 0 || undo.captured || undo.promoted) {
    b.UnmakeAnyMove(move, undo);
    return;
  }
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
  ShiftOnBoard(b, to, from, toSquare, fromSquare, b.cells[to]);
  b.positionKey ^= undo.keyChange;
  b.mgTotal -= undo.mgChange;
  b.egTotal -= undo.egChange;
  b.sideToMove = undo.sideToMove;
  b.castlingRights = undo.castlingRights;
  b.enPassantCell = undo.enPassantCell;
  QUILLMARE_ASSERT_CONSISTENT(b);
}

}  // namespace board_update
