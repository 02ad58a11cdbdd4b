// What limits a search of the tree besides its clock and depth: the root
// moves it may choose among and its counts.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "core/output.h"
#include "core/time_manager.h"
#include "tree/node.h"

// `go searchmoves`: the root moves a search may choose among; with none
// listed, every legal move.
struct RootMoves {
  int32_t count = 0;
  Move moves[kMaxChildren] = {};
  bool Allows(Move move) const {
    if (count == 0) return true;
    for (int32_t i = 0; i < count; ++i) {
      if (moves[i] == move) return true;
    }
    return false;
  }
  // Adds a move once; false when it was there already or there is no room.
  bool Add(Move move) {
    if (count >= kMaxChildren || (count > 0 && Allows(move))) return false;
    moves[count++] = move;
    return true;
  }
};

// Limits of one search besides its clock and depth, set by `go`; the defaults
// are those of a plain `go` (and of the EPD runs and the bench).
struct SearchLimits {
  // The search ends once its expansion count passes this: 8000, or as many
  // nodes as the memory cap allows for searches on a clock and analysis.
  int64_t expansionCap = 8000;
  // `go nodes`: the search ends after this many expansions; 0 = no such limit.
  int64_t expansionLimit = 0;
  // `go mate`: the search ends once it knows a mate in this many moves or
  // fewer; 0 = no such limit.
  int32_t mateLimit = 0;
  // False when no clock limits the search (`go infinite`, `go nodes` or
  // `go mate` alone). A pondering search has its clock only from ponderhit.
  bool timed = true;
  // Option Move Overhead: kept back from the budget with the output's reserve.
  int32_t moveOverhead = kDefaultMoveOverhead;
  // A `go` on a clock: the most the move may take (ClockLimit); kNoClockLimit otherwise.
  int32_t clockLimit = kNoClockLimit;
  // A search without a depth frees subtrees once the pool is full (what the
  // driver's visit counts mean); kNone stops growing the tree instead.
  RecycleCounts recycle = RecycleCounts::kNone;
};
