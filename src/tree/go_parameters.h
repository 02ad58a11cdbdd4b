// The parameters of one `go` command, and what each search family makes of
// them: the tree's limits, the full-width search's limits, the clock.
#pragma once

#include <cstdint>

#include "core/time_manager.h"
#include "strong/strong_search.h"
#include "tree/searchers.h"

// The parameters of one `go` command; 0 when not given.
struct GoParameters {
  int32_t wtime = 0;
  int32_t btime = 0;
  int32_t winc = 0;
  int32_t binc = 0;
  int32_t movestogo = 0;
  int32_t depth = 0;
  int32_t movetime = 0;
  // `nodes N`: expansions (Mode strong: searched positions), read in 64 bits;
  // `mate N`: moves.
  int64_t nodes = 0;
  int32_t mate = 0;
  bool infinite = false;
  bool ponder = false;
  // `searchmoves`: the legal moves listed after it; none for every move.
  RootMoves searchMoves = {};
  // A clock or time parameter (wtime, btime, winc, binc, movetime) was given:
  // the search is timed even when the budget comes out at nothing.
  bool timed = false;
};

// The clock of the side to move as `go` gave it, for the time manager.
TimeControl ClockOf(const GoParameters& parameters, int sideToMove);

// True when the clock is what ends the search: a timed `go` without a depth,
// `infinite` or `ponder`. Such a search answers within the clock's limit
// (ClockLimit), and at once when Move Overhead leaves no budget (NoBudgetLeft).
bool ClockDecides(const GoParameters& parameters);

// The limits of a search from its `go` parameters: a depth keeps the
// expansion cap of 8000; a clock, `infinite` or `ponder` lift it to
// `nodeCapacity`, as do `nodes` and `mate` given alone, which also take the
// clock away. A plain `go` keeps every default. The searches that lift the
// cap free subtrees once the pool is full (`recycle`: what the driver's visit
// counts mean) instead of ending there.
SearchLimits GoSearchLimits(const GoParameters& parameters, int64_t nodeCapacity,
                             RecycleCounts recycle = RecycleCounts::kNone);

// The limits of a `Mode strong` search from its `go` parameters: depth, nodes
// (searched positions), mate and the root moves as given.
StrongLimits StrongGoLimits(const GoParameters& parameters);
