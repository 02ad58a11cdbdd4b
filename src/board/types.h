// Basic chess types shared by every layer: cells, squares, piece codes, moves.
#pragma once

#include <cstdint>

#include "core/score.h"  // the mate and "no value" markers

// ---------------------------------------------------------------------------
// Board geometry. The board is a 16 x 12 mailbox; the 64 playing cells sit at
// cell = 36 + 16 * row + column, so every king or knight step from a playing
// cell stays inside the array. Off-board cells hold -1.
constexpr int kCellCount = 192;
constexpr int kOffBoard = -1;
constexpr int kEmpty = 0;

// A cell of the mailbox and a square number (8 x row + column, a1 = 0) are
// distinct types so that one cannot be passed where the other is meant: each
// converts to int (arrays indexed by cells or squares keep working), but
// neither converts to the other, and an int becomes one only through a named
// conversion (CellOfSquare, SquareOfCell, CellAt, SquareAt, AsCell, AsSquare).
// Both are plain 32-bit integers underneath, so they cost nothing at run time.
enum Cell : int32_t {};
enum Square : int32_t {};

// Cells kept as plain integers (piece lists, the en-passant cell, undo
// records) and square numbers counted in loops become typed here, by name.
constexpr Cell AsCell(int value) { return static_cast<Cell>(value); }
constexpr Square AsSquare(int value) { return static_cast<Square>(value); }

// A step along the mailbox stays a cell; the difference of two cells is an int.
constexpr Cell operator+(Cell c, int step) { return static_cast<Cell>(static_cast<int>(c) + step); }
constexpr Cell operator-(Cell c, int step) { return static_cast<Cell>(static_cast<int>(c) - step); }
constexpr int operator-(Cell a, Cell b) { return static_cast<int>(a) - static_cast<int>(b); }

// Squares in number order, a1 to h8, for loops over the board.
constexpr Square kSquareA1 = static_cast<Square>(0);
constexpr Square kSquareH8 = static_cast<Square>(63);
constexpr Square& operator++(Square& s) { return s = static_cast<Square>(s + 1); }

constexpr Cell CellOfSquare(Square s) { return static_cast<Cell>(36 + s + 8 * (s >> 3)); }
constexpr Square SquareOfCell(Cell c) { return static_cast<Square>(((c - 36) & 7) | (((c - 36) >> 4) << 3)); }
constexpr Cell CellAt(int row, int column) { return static_cast<Cell>(36 + 16 * row + column); }
constexpr Square SquareAt(int row, int column) { return static_cast<Square>(8 * row + column); }
constexpr int RowOfCell(int c) { return (c - 36) >> 4; }
constexpr int ColumnOfCell(int c) { return (c - 36) & 7; }

// Named cells used by castling, development and king-safety rules.
constexpr Cell kCellA1 = CellAt(0, 0), kCellB1 = CellAt(0, 1), kCellC1 = CellAt(0, 2), kCellD1 = CellAt(0, 3);
constexpr Cell kCellE1 = CellAt(0, 4), kCellF1 = CellAt(0, 5), kCellG1 = CellAt(0, 6), kCellH1 = CellAt(0, 7);
constexpr Cell kCellA8 = CellAt(7, 0), kCellB8 = CellAt(7, 1), kCellC8 = CellAt(7, 2), kCellD8 = CellAt(7, 3);
constexpr Cell kCellE8 = CellAt(7, 4), kCellF8 = CellAt(7, 5), kCellG8 = CellAt(7, 6), kCellH8 = CellAt(7, 7);

// ---------------------------------------------------------------------------
// Colours and pieces. A piece code is kind | colour. A colour is its own type,
// so that a piece code (an int) is not taken for one; it converts to int for
// the arithmetic of piece codes and for arrays indexed by colour.
enum Colour : int32_t { kWhite = 1, kBlack = 2 };
constexpr Colour Opponent(Colour side) { return static_cast<Colour>(side ^ 3); }
constexpr Colour& operator++(Colour& c) { return c = static_cast<Colour>(c + 1); }  // kWhite, then kBlack

constexpr int kPawn = 4;
constexpr int kKnight = 8;
constexpr int kBishop = 16;
constexpr int kRook = 32;
constexpr int kQueen = 64;
constexpr int kKing = 128;
constexpr int kKindMask = 0xFC;
constexpr int kColourMask = 3;

constexpr int kWhitePawn = kPawn | kWhite, kBlackPawn = kPawn | kBlack;
constexpr int kWhiteKnight = kKnight | kWhite, kBlackKnight = kKnight | kBlack;
constexpr int kWhiteBishop = kBishop | kWhite, kBlackBishop = kBishop | kBlack;
constexpr int kWhiteRook = kRook | kWhite, kBlackRook = kRook | kBlack;
constexpr int kWhiteQueen = kQueen | kWhite, kBlackQueen = kQueen | kBlack;
constexpr int kWhiteKing = kKing | kWhite, kBlackKing = kKing | kBlack;

constexpr Colour ColourOf(int code) { return static_cast<Colour>(code & kColourMask); }  // empty gives 0, off-board (-1) 3
constexpr int KindOf(int code) { return code & kKindMask; }

// Piece-list kind index: 0 pawn, 1 knight, 2 bishop, 3 rook, 4 queen.
constexpr int kListPawn = 0, kListKnight = 1, kListBishop = 2, kListRook = 3, kListQueen = 4;
constexpr int kListKinds = 5;
// Offsets of each kind inside a colour's 48-entry list block; the king cell is last.
constexpr int kListOffset[kListKinds] = {0, 8, 18, 28, 38};
constexpr int kListCapacity[kListKinds] = {8, 10, 10, 10, 9};
constexpr int kKingListIndex = 47;
constexpr int kListBlockSize = 48;

// Piece ordinal of the piece-square tables: 2 * kind index + (black ? 1 : 0),
// kind index 0 pawn ... 5 king.
constexpr int KindIndex(int kind) {
  return kind == kPawn ? 0 : kind == kKnight ? 1 : kind == kBishop ? 2 : kind == kRook ? 3 : kind == kQueen ? 4 : 5;
}
constexpr int PieceOrdinal(int code) { return 2 * KindIndex(KindOf(code)) + (ColourOf(code) == kBlack ? 1 : 0); }

// ---------------------------------------------------------------------------
// Moves: bits 0-5 destination square, 6-11 origin square, 12-15 kind.
using Move = uint16_t;

constexpr Move kNoMove = 0;
constexpr int kMoveDoubleStep = 0x1000;
constexpr int kMoveCastle = 0x4000;
constexpr int kMovePromotion = 0x8000;
constexpr int kMoveEnPassant = 0xC000;
constexpr int kMoveClassMask = 0xC000;
constexpr int kPromoteQueen = 0xB000;
constexpr int kPromoteKnight = 0x8000;
constexpr int kPromoteRook = 0xA000;
constexpr int kPromoteBishop = 0x9000;

// Castling rights: one bit each for White's king side and queen side, then
// Black's; a castling move is written as the king's move to the g- or c-file.
constexpr int kCastlingRights = 4;
constexpr int kCastlingRightSets = 16;
constexpr int kWhiteKingSideRight = 1, kWhiteQueenSideRight = 2, kBlackKingSideRight = 4, kBlackQueenSideRight = 8;
constexpr int kKingSideKingColumn = 6, kKingSideRookColumn = 5;    // g and f
constexpr int kQueenSideKingColumn = 2, kQueenSideRookColumn = 3;  // c and d
constexpr int kCastlingRookStartColumn[kCastlingRights] = {7, 0, 7, 0};  // the corners of standard chess
constexpr int kStandardKingColumn = 4;                                    // e
constexpr int CastlingRightIndex(Colour side, bool kingSide) { return (side == kWhite ? 0 : 2) + (kingSide ? 0 : 1); }
constexpr int BackRow(Colour side) { return side == kWhite ? 0 : 7; }
constexpr Colour ColourOfRight(int right) { return right < 2 ? kWhite : kBlack; }
constexpr bool IsKingSideRight(int right) { return (right & 1) == 0; }

constexpr Cell kStandardKingCells[2] = {kCellE8, kCellE1};  // [colour & 1]

// Where the rook of a castling move starts and ends.
struct CastlingRookJourney {
  Cell from;
  Cell to;
};

constexpr Move kCastleWhiteShort = 0x4106;  // e1g1
constexpr Move kCastleWhiteLong = 0x4102;   // e1c1
constexpr Move kCastleBlackShort = 0x4F3E;  // e8g8
constexpr Move kCastleBlackLong = 0x4F3A;   // e8c8

constexpr Move MakeMoveValue(Square fromSquare, Square toSquare, int kind) {
  return static_cast<Move>(toSquare | (fromSquare << 6) | kind);
}
constexpr Square ToSquare(Move m) { return static_cast<Square>(m & 63); }
constexpr Square FromSquare(Move m) { return static_cast<Square>((m >> 6) & 63); }
constexpr Cell ToCell(Move m) { return CellOfSquare(ToSquare(m)); }
constexpr Cell FromCell(Move m) { return CellOfSquare(FromSquare(m)); }
constexpr int MoveKind(Move m) { return m >> 12; }
constexpr bool IsDoubleStep(Move m) { return MoveKind(m) == 1; }
constexpr bool IsCastling(Move m) { return (m & kMoveClassMask) == kMoveCastle; }
constexpr bool IsPromotion(Move m) { return (m & kMoveClassMask) == kMovePromotion; }
constexpr bool IsEnPassant(Move m) { return (m & kMoveClassMask) == kMoveEnPassant; }
constexpr int PromotionBits(Move m) { return (m >> 12) & 3; }          // 0 N, 1 B, 2 R, 3 Q
constexpr int PromotionKind(Move m) { return 8 << PromotionBits(m); }  // 8, 16, 32, 64

// A list of moves with one ordering score each. Its capacity holds every
// pseudo-legal list of any position that set-up accepts (16 men a side).
constexpr int kMoveListCapacity = 384;
struct MoveList {
  int32_t count = 0;
  Move moves[kMoveListCapacity];
  int32_t scores[kMoveListCapacity];
};

// What MakeMove changed, kept by the caller and handed back to UnmakeMove.
struct UndoInfo {
  uint8_t captured;
  int32_t capturedCell;
  int32_t capturedPiece;
  Colour sideToMove;
  int32_t castlingRights;
  int32_t enPassantCell;
  uint8_t promoted;
  // What the move did to the position key (XOR) and to the two piece-square
  // totals (added), so that unmaking it takes exactly that back.
  uint64_t keyChange;
  int32_t mgChange;
  int32_t egChange;
};

// What attacks the side to move's king, counted once per node (as the attack
// test counts attackers) so that the legality of each of its moves is cheap.
struct CheckState {
  int32_t checkers = 0;     // 0: not in check
  int32_t checkerCell = 0;  // the attacker when there is exactly one
  void Add(int attacker) {
    ++checkers;
    checkerCell = attacker;
  }
};

// The same, with the side to move's pinned men found once per node as well:
// a man between its king and an enemy slider on that line, alone on it. Only
// a pinned man can uncover its king, so the legality of every other move
// needs no ray walked at all (perft visits every move of a node).
struct PinnedCheckState : CheckState {
  uint64_t pinned = 0;  // a set of squares (bit s = square s)
};

// Length of a FEN text buffer (WriteFen writes at most 82 characters + NUL).
constexpr int kFenBufferSize = 100;
