// Making and unmaking moves. Cells, list slots, piece lists, the position key
// and both piece-square totals are all kept exact incrementally.
#include <array>

#include "board/position.h"
#include "board/keys.h"
#include "board/piece_index.h"

namespace {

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

}  // namespace

void Position::RemovePiece(Cell cell) {
  const int code = cells[cell];
  const Square square = SquareOfCell(cell);
  LiftPiece(*this, cell, code, square);
  KeyAndTotals change;
  change.Remove(code, square);
  change.ApplyTo(*this);
}

void Position::PlacePiece(Cell cell, int code) {
  const Square square = SquareOfCell(cell);
  DropPiece(*this, cell, code, square);
  KeyAndTotals change;
  change.Add(code, square);
  change.ApplyTo(*this);
}

void Position::MovePiece(Cell fromCell, Cell toCell, int code) {
  const Square fromSquare = SquareOfCell(fromCell), toSquare = SquareOfCell(toCell);
  ShiftOnBoard(*this, fromCell, toCell, fromSquare, toSquare, code);
  KeyAndTotals change;
  change.Shift(code, fromSquare, toSquare);
  change.ApplyTo(*this);
}

// A quiet move (a double step included) takes the short way; captures,
// castling, en passant and promotions (a pawn arriving on its last row,
// whatever the move says) the general one. Both leave the same position and
// the same record.
void Position::MakeMove(Move move, UndoInfo& undo) {
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
  const int piece = cells[from];
  if ((move & kMoveClassMask) != 0 || cells[to] != kEmpty ||
      (KindOf(piece) == kPawn && RowOfCell(to) == kLastRow[sideToMove])) {
    MakeAnyMove(move, undo);
    return;
  }
  const Colour mover = sideToMove;
  undo.captured = 0;
  undo.capturedCell = 0;
  undo.capturedPiece = 0;
  undo.sideToMove = mover;
  undo.castlingRights = castlingRights;
  undo.enPassantCell = enPassantCell;
  undo.promoted = 0;
  sideToMove = Opponent(mover);
  castlingRights &= CastleMask[from] & CastleMask[to];
  enPassantCell = 0;
  if (IsDoubleStep(move)) {
    const int enemyPawn = kPawn | Opponent(mover);
    if (cells[to - 1] == enemyPawn || cells[to + 1] == enemyPawn) enPassantCell = (from + to) / 2;
  }
  ShiftOnBoard(*this, from, to, fromSquare, toSquare, piece);
  KeyAndTotals change;
  change.Shift(piece, fromSquare, toSquare);
  change.ApplyTo(*this);
  undo.keyChange = change.key;
  undo.mgChange = change.mg;
  undo.egChange = change.eg;
  QUILLMARE_ASSERT_CONSISTENT(*this);
}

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

  KeyAndTotals change;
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

// The pieces go back by the same moves, removals and placements as before (so
// the lists come out in the same order), while the key and the totals take
// back the change recorded by MakeMove: XOR and addition undo exactly what the
// move did, even when a search replaced a key of 0 by a side key in between.
void Position::UnmakeMove(Move move, const UndoInfo& undo) {
  if ((move & kMoveClassMask) != 0 || undo.captured || undo.promoted) {
    UnmakeAnyMove(move, undo);
    return;
  }
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
  ShiftOnBoard(*this, to, from, toSquare, fromSquare, cells[to]);
  positionKey ^= undo.keyChange;
  mgTotal -= undo.mgChange;
  egTotal -= undo.egChange;
  sideToMove = undo.sideToMove;
  castlingRights = undo.castlingRights;
  enPassantCell = undo.enPassantCell;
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
