// The board updates of make/unmake, inline so that a loop over moves (perft)
// can take them into itself; CPosition::MakeMove and UnmakeMove are these
// same functions for every other caller. Cells, list slots, piece lists,
// square sets, the position key and both piece-square totals are all kept
// exact incrementally.
#pragma once

#include <array>

#include "board/keys.h"
#include "board/piece_index.h"
#include "board/position.h"

// A struct of static functions rather than a namespace, so that CPosition can
// name it a friend: these are the board's own writes. Callers write
// board_update::MakeMove(...) as they would for a namespace.
struct board_update {
  static constexpr int kLastRow[3] = {0, 7, 0};  // [colour]: the row where a pawn promotes

  // Cells by square number, one lookup in place of the arithmetic of CellOfSquare.
  static constexpr std::array<Cell, 64> kCellOfSquare = [] {
    std::array<Cell, 64> t{};
    for (Square s = kSquareA1; s <= kSquareH8; ++s) t[s] = CellOfSquare(s);
    return t;
  }();

  // What a move does to the position key and to the two piece-square totals,
  // summed while its pieces move and written to the board once.
  struct KeyAndTotals {
    explicit KeyAndTotals(const CPosition& b) : table(b.pieceSquareTable_->values) {}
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
    void ApplyTo(CPosition& b) const {
      b.positionKey_ ^= key;
      b.mgTotal_ += mg;
      b.egTotal_ += eg;
    }
  };

  // The square sets follow every piece that moves, leaves or arrives.
  static void ToggleSquares(CPosition& b, int code, SquareSet squares) {
    b.occupiedSquares_ ^= squares;
    b.colourSquares_[code & 1] ^= squares;
    if (KindOf(code) == kPawn) b.pawnSquares_[code & 1] ^= squares;
  }

  // The board part of moving a piece (cells, slots, list entry, sets); the
  // piece keeps its list slot.
  static void ShiftOnBoard(CPosition& b, Cell fromCell, Cell toCell, Square fromSquare, Square toSquare, int code) {
    ToggleSquares(b, code, SquareBit(fromSquare) | SquareBit(toSquare));
    const int slot = b.listSlots_[fromCell];
    b.cells_[fromCell] = kEmpty;
    b.listSlots_[fromCell] = -1;
    b.cells_[toCell] = code;
    b.listSlots_[toCell] = slot;
    // A king's list entry is its king cell, so one store serves every kind.
    b.pieceLists_[kPieceIndex.listStart[code] + slot] = toCell;
  }

  // The board part of taking a piece off: the gap in its list is closed so the
  // others keep their order.
  static void LiftPiece(CPosition& b, Cell cell, int code, Square square) {
    ToggleSquares(b, code, SquareBit(square));
    const int slot = b.listSlots_[cell];
    b.cells_[cell] = kEmpty;
    b.listSlots_[cell] = -1;
    int32_t& count = b.listCounts_[kPieceIndex.countIndex[code]];
    --count;
    int32_t* list = &b.pieceLists_[kPieceIndex.listStart[code]];
    for (int i = slot; i < count; ++i) {
      list[i] = list[i + 1];
      b.listSlots_[list[i]] = i;
    }
    list[count] = 0;
  }

  // The board part of putting a piece on: it goes to the end of its list.
  static void DropPiece(CPosition& b, Cell cell, int code, Square square) {
    ToggleSquares(b, code, SquareBit(square));
    b.cells_[cell] = code;
    int32_t& count = b.listCounts_[kPieceIndex.countIndex[code]];
    b.pieceLists_[kPieceIndex.listStart[code] + count] = cell;
    b.listSlots_[cell] = count;
    ++count;
  }

  // A plain move takes a short way: a quiet one (a double step included) the
  // shortest, a capture its own; castling, en passant and promotions (a pawn
  // arriving on its last row, whatever the move says) the general one. All
  // leave the same position and the same record.
  static bool IsPlainMove(const CPosition& b, Move move) {
    const Cell from = kCellOfSquare[FromSquare(move)], to = kCellOfSquare[ToSquare(move)];
    return (move & kMoveClassMask) == 0 && !(KindOf(b.cells_[from]) == kPawn && RowOfCell(to) == kLastRow[b.sideToMove_]);
  }
  static bool IsQuietMove(const CPosition& b, Move move) {
    return IsPlainMove(b, move) && b.cells_[kCellOfSquare[ToSquare(move)]] == kEmpty;
  }
  // The side, the rights and the en-passant cell go to the record; the side
  // turns and the rights lose what the move's two cells take.
  static void PassTheTurn(CPosition& b, Cell from, Cell to, UndoInfo& undo) {
    undo.sideToMove = b.sideToMove_;
    undo.castlingRights = b.castlingRights_;
    undo.enPassantCell = b.enPassantCell_;
    undo.promoted = 0;
    b.sideToMove_ = Opponent(b.sideToMove_);
    b.castlingRights_ &= b.castleMask_[from] & b.castleMask_[to];
    b.enPassantCell_ = 0;
  }

  static void Record(const KeyAndTotals& change, UndoInfo& undo) {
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
    int listEntry;  // the piece's index in pieceLists_
    int slot;
  };

  // The short way of MakeMove for a quiet move.
  static QuietMoveMade MakeQuietMoveKept(CPosition& b, Move move, UndoInfo& undo) {
    const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
    const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
    const int piece = b.cells_[from];
    const Colour mover = b.sideToMove_;
    undo.captured = 0;
    undo.capturedCell = 0;
    undo.capturedPiece = 0;
    PassTheTurn(b, from, to, undo);
    // A double step opens en passant only when an enemy pawn stands beside its arrival.
    if (IsDoubleStep(move)) {
      const int enemyPawn = kPawn | Opponent(mover);
      if (b.cells_[to - 1] == enemyPawn || b.cells_[to + 1] == enemyPawn) b.enPassantCell_ = (from + to) / 2;
    }
    // The board part as ShiftOnBoard, keeping what the way back needs.
    const SquareSet squares = SquareBit(fromSquare) | SquareBit(toSquare);
    ToggleSquares(b, piece, squares);
    const int slot = b.listSlots_[from];
    b.cells_[from] = kEmpty;
    b.listSlots_[from] = -1;
    b.cells_[to] = piece;
    b.listSlots_[to] = slot;
    const int listEntry = kPieceIndex.listStart[piece] + slot;
    b.pieceLists_[listEntry] = to;
    KeyAndTotals change(b);
    change.Shift(piece, fromSquare, toSquare);
    change.ApplyTo(b);
    Record(change, undo);
    QUILLMARE_ASSERT_CONSISTENT(b);
    return {squares, from, to, piece, listEntry, slot};
  }

  static void MakeQuietMove(CPosition& b, Move move, UndoInfo& undo) { MakeQuietMoveKept(b, move, undo); }

  // The short way of MakeMove for a plain capture: the taken man leaves its
  // list first, as in the general way.
  static void MakeCaptureMove(CPosition& b, Move move, UndoInfo& undo) {
    const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
    const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
    const int piece = b.cells_[from], captured = b.cells_[to];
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

  static void MakeMove(CPosition& b, Move move, UndoInfo& undo) {
    if (!IsPlainMove(b, move))
      b.MakeAnyMove(move, undo);
    else if (b.cells_[kCellOfSquare[ToSquare(move)]] == kEmpty)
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
  static void RestoreFromRecord(CPosition& b, const UndoInfo& undo) {
    b.positionKey_ ^= undo.keyChange;
    b.mgTotal_ -= undo.mgChange;
    b.egTotal_ -= undo.egChange;
    b.sideToMove_ = undo.sideToMove;
    b.castlingRights_ = undo.castlingRights;
    b.enPassantCell_ = undo.enPassantCell;
  }

  // The short way back for a move MakeQuietMove made.
  static void UnmakeQuietMove(CPosition& b, Move move, const UndoInfo& undo) {
    const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
    const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
    ShiftOnBoard(b, to, from, toSquare, fromSquare, b.cells_[to]);
    RestoreFromRecord(b, undo);
    QUILLMARE_ASSERT_CONSISTENT(b);
  }

  // The same way back from what MakeQuietMoveKept kept: the same stores, none
  // of the reads. Only for the position exactly as that make left it: a search
  // in between can leave the lists in another order (a man taken and put back
  // goes to the end of its list), and the kept list entry would be stale.
  static void UnmakeQuietMove(CPosition& b, const QuietMoveMade& made, const UndoInfo& undo) {
    ToggleSquares(b, made.piece, made.squares);
    b.cells_[made.to] = kEmpty;
    b.listSlots_[made.to] = -1;
    b.cells_[made.from] = made.piece;
    b.listSlots_[made.from] = made.slot;
    b.pieceLists_[made.listEntry] = made.from;
    RestoreFromRecord(b, undo);
    QUILLMARE_ASSERT_CONSISTENT(b);
  }

  // The short way back for a plain capture (its man stood on the destination).
  static void UnmakeCaptureMove(CPosition& b, Move move, const UndoInfo& undo) {
    const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
    const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
    ShiftOnBoard(b, to, from, toSquare, fromSquare, b.cells_[to]);
    DropPiece(b, to, undo.capturedPiece, toSquare);
    RestoreFromRecord(b, undo);
    QUILLMARE_ASSERT_CONSISTENT(b);
  }

  // Which way the move was made is told by the move and the record: without
  // castling, en passant or promotion, by whether it took a man.
  static void UnmakeMove(CPosition& b, Move move, const UndoInfo& undo) {
    if ((move & kMoveClassMask) != 0 || undo.promoted)
      b.UnmakeAnyMove(move, undo);
    else if (undo.captured)
      UnmakeCaptureMove(b, move, undo);
    else
      UnmakeQuietMove(b, move, undo);
  }

  // King and castling rook leave their cells and take their new ones together
  // (makemove.cpp, for the general make and unmake).
  static void MoveKingAndRook(CPosition& b, Colour side, Cell kingFrom, Cell kingTo, Cell rookFrom, Cell rookTo,
                              KeyAndTotals* change);

  // Before making a move of a side in check: true when the move certainly
  // leaves its king in check (a man other than the king that neither takes a
  // lone checker nor steps between it and the king, or any such man in double
  // check), so that the caller need not make it to find out. The piece lists
  // are then left as making and unmaking the move would have left them: a
  // taken man goes back to the end of its list, and so does a promoting pawn.
  // False (and the position untouched) when only making the move can tell.
  static bool RuleOutFailedEvasion(CPosition& b, Move move, const CheckState& check) {
    const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
    const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
    const int mover = b.cells_[from];
    if (KindOf(mover) == kKing || IsEnPassant(move) || check.checkers == 0) return false;
    if (check.checkers == 1) {
      const Cell checker = AsCell(check.checkerCell);
      if (to == checker) return false;
      const int kind = KindOf(b.cells_[checker]);
      if (kind == kKing) return false;
      if (kind == kBishop || kind == kRook || kind == kQueen) {
        // Stepping between the checker and the king may answer the check.
        const Cell king = b.KingCell(b.sideToMove_);
        const int step = kGeometry.direction[kDiffOffset + checker - king];
        for (Cell at = king + step; at != checker; at = at + step)
          if (at == to) return false;
      }
    }
    RelistRuledOutMove(b, move);
    return true;
  }

  // What a ruled-out move leaves behind: its taken man at the end of its list,
  // then its pawn too when it promotes, as making and unmaking it would.
  static void RelistRuledOutMove(CPosition& b, Move move) {
    const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
    const Cell from = kCellOfSquare[fromSquare], to = kCellOfSquare[toSquare];
    const int mover = b.cells_[from];
    if (const int taken = b.cells_[to]; taken != kEmpty) {
      LiftPiece(b, to, taken, toSquare);
      DropPiece(b, to, taken, toSquare);
    }
    if (KindOf(mover) == kPawn && RowOfCell(to) == kLastRow[b.sideToMove_]) {
      LiftPiece(b, from, mover, fromSquare);
      DropPiece(b, from, mover, fromSquare);
    }
  }
};
