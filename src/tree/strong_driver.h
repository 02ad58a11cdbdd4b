// The driver of `Mode strong`: the full-width alpha-beta search at the root,
// on the clock, with the progress lines and the answer GUIs expect.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/strong_search.h"

struct CEngine;

// One search request of `Mode strong`. With `timed` the search may start no
// new iteration once `softMillis` (stretched while the best move changes,
// shortened while it holds) have gone, and ends at `hardMillis` whatever it
// is doing; both count from the ponderhit for a search that pondered.
struct CStrongRequest {
  CStrongLimits limits;
  bool timed = false;
  int32_t softMillis = 0;
  int32_t hardMillis = 0;
};

// Searches `root` with the engine's strong search (made on first use, its
// table sized by Hash) and the game keys the command loop keeps; prints a
// progress line per iteration and the best move (with the move to ponder on
// when the option Ponder is set and the line has one).
void StrongSearch(CEngine& engine, const Position& root, const CStrongRequest& request);

// The yardstick the strong search is measured against: the probes' own
// principal-variation search (the one iterative deepening runs over, with its
// table) deepened at the root on the same clock, alone. Prints a progress line
// per completed iteration and the best move the table holds for the root.
void YardstickSearch(CEngine& engine, const Position& root, const CStrongRequest& request);
