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

constexpr int CellOfSquare(int s) { return 36 + s + 8 * (s >> 3); }
constexpr int SquareOfCell(int c) { return ((c - 36) & 7) | (((c - 36) >> 4) << 3); }
constexpr int CellAt(int row, int column) { return 36 + 16 * row + column; }
constexpr int RowOfCell(int c) { return (c - 36) >> 4; }
constexpr int ColumnOfCell(int c) { return (c - 36) & 7; }

// Named cells used by castling, development and king-safety rules.
constexpr int kCellA1 = CellAt(0, 0), kCellB1 = CellAt(0, 1), kCellC1 = CellAt(0, 2), kCellD1 = CellAt(0, 3);
constexpr int kCellE1 = CellAt(0, 4), kCellF1 = CellAt(0, 5), kCellG1 = CellAt(0, 6), kCellH1 = CellAt(0, 7);
constexpr int kCellA8 = CellAt(7, 0), kCellB8 = CellAt(7, 1), kCellC8 = CellAt(7, 2), kCellD8 = CellAt(7, 3);
constexpr int kCellE8 = CellAt(7, 4), kCellF8 = CellAt(7, 5), kCellG8 = CellAt(7, 6), kCellH8 = CellAt(7, 7);

// ---------------------------------------------------------------------------
// Colours and pieces. A piece code is kind | colour.
constexpr int kWhite = 1;
constexpr int kBlack = 2;
constexpr int Opponent(int side) { return side ^ 3; }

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

constexpr int ColourOf(int code) { return code & kColourMask; }  // off-board (-1) gives 3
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

constexpr Move kCastleWhiteShort = 0x4106;  // e1g1
constexpr Move kCastleWhiteLong = 0x4102;   // e1c1
constexpr Move kCastleBlackShort = 0x4F3E;  // e8g8
constexpr Move kCastleBlackLong = 0x4F3A;   // e8c8

constexpr Move MakeMoveValue(int fromSquare, int toSquare, int kind) {
  return static_cast<Move>(toSquare | (fromSquare << 6) | kind);
}
constexpr int ToSquare(Move m) { return m & 63; }
constexpr int FromSquare(Move m) { return (m >> 6) & 63; }
constexpr int ToCell(Move m) { return CellOfSquare(ToSquare(m)); }
constexpr int FromCell(Move m) { return CellOfSquare(FromSquare(m)); }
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
  int32_t sideToMove;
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
};

// Length of a FEN text buffer (WriteFen writes at most 82 characters + NUL).
constexpr int kFenBufferSize = 100;
