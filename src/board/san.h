// Standard algebraic notation for people reading moves (the tree drawing):
// piece letter, the least disambiguation that makes the move unique, "x" for
// a capture, "=" and the piece of a promotion, "+" for check and "#" for mate.
#pragma once

#include "board/position.h"

// Room for the longest algebraic move, "Qa1xb2+" or "exd8=Q#", and its terminator.
constexpr int kSanBufferSize = 8;

// Writes `move` in algebraic notation into `buffer` (kSanBufferSize
// characters) and returns true, or returns false and writes nothing when the
// move is not a legal move of the board's position. The board holds the same
// position afterwards.
bool MoveToSan(CPosition& board, Move move, char* buffer);
