// Material counts and what the evaluation does not know of the endings: the
// draws of too little material and the mates of a bare king.
#pragma once

#include "board/position.h"

// Knights, bishops, rooks and queens of `side`.
inline int PieceCount(const CPosition& board, Colour side) {
  return board.ListCount(side, kListKnight) + board.ListCount(side, kListBishop) +
         board.ListCount(side, kListRook) + board.ListCount(side, kListQueen);
}

// The White-minus-Black `score` of the evaluation with the endings' knowledge
// applied: a side that cannot mate, or is ahead by a minor at most without
// pawns, gets a fraction of it; against a bare king a mating force gets the
// drive to the edge (to the bishop's corner with bishop and knight) and the
// approach of its own king in place of the evaluation's placement terms.
int AdjustForEndgame(const CPosition& position, int score);

// True when `side` has its king alone, and when either side has.
bool IsBareKing(const CPosition& position, Colour side);
bool BareKingOnBoard(const CPosition& position);
