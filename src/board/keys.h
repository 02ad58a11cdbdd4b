// KeyTable: the fixed pseudo-random 64-bit keys from which position keys are formed.
#pragma once

#include <cstdint>

constexpr int kKeyCount = 1500;
constexpr int kEnPassantKeyBase = 1024;  // + en-passant cell (0 = none)
constexpr int kCastlingKeyBase = 1090;   // + castling rights 0..15
constexpr int kSideKeyBase = 1099;       // + side to move 1..2

extern const uint64_t KeyTable[kKeyCount];

// Key of piece code `code` on square number `square`: kind and colour enter separately.
inline uint64_t PieceKey(int code, int square) { return KeyTable[16 * square + 2 * (code & 0xFC) + (code & 3)]; }
