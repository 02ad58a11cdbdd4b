// KeyTable: the fixed pseudo-random 64-bit keys from which position keys are formed.
#pragma once

#include <cstdint>

#include "board/piece_index.h"

// Entries in use, none shared: a piece of kind index i (pawn 0 ... king 5) and
// colour c on square s at 16 s + 2 i + c (1 ... 1020), then the en-passant
// cell, the castling rights, the side to move, the stand-in for a position
// key of 0, and the files of castling rooks outside the corners.
constexpr int kKeyCount = 1500;
constexpr int kPieceKeysPerSquare = 16;
constexpr int kEnPassantKeyBase = 1024;      // + en-passant cell (0 = none)
constexpr int kCastlingKeyBase = 1200;       // + castling rights 0..15
constexpr int kSideKeyBase = 1220;           // + side to move 1..2
constexpr int kEmptyPositionKeyBase = 1230;  // + side to move 1..2
// + 8 x right index + rook file, for a castling right whose rook is not in its corner.
constexpr int kCastlingFileKeyBase = 1240;

namespace key_values {

constexpr uint64_t kKeySeed = 0x2545F4914F6CDD1DULL;
constexpr uint64_t kKeyIncrement = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t kKeyByteMask = 0x7F7F7F7F7F7F7F7FULL;

// Key number i: the (i + 1)-th output of splitmix64 started from kKeySeed.
constexpr uint64_t KeyAt(uint64_t i) {
  uint64_t z = kKeySeed + (i + 1) * kKeyIncrement;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return z & kKeyByteMask;
}

}  // namespace key_values

extern const uint64_t KeyTable[kKeyCount];

// The piece keys again by piece-square ordinal and square, the layout of
// PieceSquareTable: make/unmake find a man's key and its piece-square values
// from the same ordinal, with no second lookup by piece code.
struct PieceKeysByOrdinal {
  uint64_t key[12][64];
};
constexpr PieceKeysByOrdinal BuildPieceKeysByOrdinal() {
  PieceKeysByOrdinal t{};
  for (int code = 0; code < kPieceCodeLimit; ++code) {
    if (kPieceIndex.keyOffset[code] == 0) continue;
    for (int s = 0; s < 64; ++s)
      t.key[kPieceIndex.ordinal[code]][s] = key_values::KeyAt(16 * s + kPieceIndex.keyOffset[code]);
  }
  return t;
}
inline constexpr PieceKeysByOrdinal kPieceKeysByOrdinal = BuildPieceKeysByOrdinal();

// Key of piece code `code` on square number `square`.
inline uint64_t PieceKey(int code, Square square) {
  return KeyTable[kPieceKeysPerSquare * square + kPieceIndex.keyOffset[code]];
}
