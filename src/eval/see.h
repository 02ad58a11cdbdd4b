// Static exchange evaluation: what a capture wins or loses on its square when
// both sides go on taking there with their cheapest man, each free to stop.
#pragma once

#include "board/position.h"

// Exchange values by piece kind (pawn 100 ... king above everything).
int ExchangeValue(int kind);

// True when `move`, made by the side to move, wins at least `threshold`
// centipawns once the exchange on its arrival square has run its course.
// Castling counts as winning nothing; promotions and en passant count the
// pawn's worth only. Pins are not looked at.
bool ExchangeAtLeast(const CPosition& position, Move move, int threshold);

