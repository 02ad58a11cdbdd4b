// Whether outside FEN text describes a position the searches can run on.
#pragma once

// True when the text sets up cleanly and gives exactly one king a side, at
// most 8 pawns and 16 men a side, no pawn on the first or eighth rank, no kind
// beyond its list capacity, and the side not to move is not in check (its king
// could be taken).
bool IsSearchablePosition(const char* fen);
