// KeyTable: the fixed pseudo-random 64-bit keys from which position keys are formed.
#pragma once

#include <cstdint>

#include "board/piece_index.h"

// Entries in use, none shared: a piece of kind index i (pawn 0 ... king 5) and
// colour c on square s at 16 s + 2 i + c (1 ... 1020), then the en-passant
// cell, the castling rights, the side to move, and the stand-in for a
// position key of 0.
constexpr int kKeyCount = 1500;
constexpr int kPieceKeysPerSquare = 16;
constexpr int kEnPassantKeyBase = 1024;      // + en-passant cell (0 = none)
constexpr int kCastlingKeyBase = 1200;       // + castling rights 0..15
constexpr int kSideKeyBase = 1220;           // + side to move 1..2
constexpr int kEmptyPositionKeyBase = 1230;  // + side to move 1..2

extern const uint64_t KeyTable[kKeyCount];

// Key of piece code `code` on square number `square`.
inline uint64_t PieceKey(int code, int square) {
  return KeyTable[kPieceKeysPerSquare * square + kPieceIndex.keyOffset[code]];
}
