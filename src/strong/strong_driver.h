// The driver of `Mode strong`: the full-width alpha-beta search at the root,
// on the clock, with the progress lines and the answer GUIs expect; and the
// yardstick it is measured against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"
#include "core/time_manager.h"
#include "search/search_context.h"
#include "search/search_control.h"
#include "strong/strong_search.h"
#include "strong/strong_threads.h"

// The strong search's table never takes more than this of Hash.
constexpr int32_t kStrongTableMaxMegabytes = 1024;

// The last completed iteration of a Mode strong search: what its progress
// line showed. `depth` 0 before the first.
struct StrongProgress {
  int32_t depth = 0;
  int32_t selDepth = 0;
  int32_t score = 0;
  int64_t nodes = 0;
  int64_t nodesPerSecond = 0;
  int64_t elapsedMs = 0;
  int32_t hashfull = 0;
  std::string line;
};

// One search request of `Mode strong`: the root, the game before it, the
// limits and the clock (counted from the ponderhit for a search that
// pondered), and the options the answer reads.
struct StrongRequest {
  const CPosition* root = nullptr;
  // The keys of the game's positions before the root since its last capture
  // or pawn move (oldest first), and the root's fifty-move counter in plies.
  const std::vector<uint64_t>* gameKeys = nullptr;
  int32_t halfmoves = 0;
  StrongLimits limits;
  StrongClock clock;
  // Option Ponder: the answer names the move to ponder on when the line has one.
  bool ponderMove = false;
  // Option UCI_ShowWDL: every line with a score gives its chances.
  bool showWdl = false;
  // Where each iteration's line and figures are kept for `debug savetree`; may be null.
  StrongProgress* progress = nullptr;
  // Move Overhead leaves the clock no budget (NoBudgetLeft): no search, the
  // quickest legal choice (search/quick_choice.h) at once.
  bool answerAtOnce = false;
  // A `go` on a clock: the most the move may take (ClockLimit); a first
  // iteration that would run past the search's share of it gives way to the
  // quickest legal choice. kNoClockLimit otherwise.
  int32_t clockLimit = kNoClockLimit;
};

// Searches the request's root on every thread of `threads` (their table sized
// by the caller) until the limits, the clock or the control end it; prints a
// progress line per iteration of the calling thread's search, with the nodes
// of all of them, and that search's best move once every helper has stopped.
// `now` is the clock the lines and the budget read.
void RunStrongSearch(CStrongThreads& threads, CSearchControl& control, const StrongRequest& request,
                     int64_t (*now)());

// The yardstick the strong search is measured against: the probes' own
// principal-variation search (the one iterative deepening runs over, with its
// table) deepened at the root on the same clock, alone. Prints a progress line
// per completed iteration and the best move the table holds for the root.
void RunYardstickSearch(CSearchContext& context, CSearchControl& control, const StrongRequest& request,
                        int64_t (*now)());

// The range of UCI_Elo and its default. The top is what the strong search with
// the built-in network plays on one thread at 10+0.1 with no budget.
constexpr int32_t kMinLimitedElo = 1350;
constexpr int32_t kMaxLimitedElo = 2200;
constexpr int32_t kDefaultLimitedElo = 1700;

// The node budget per move of the strong search at the limited strength `elo`
// (options UCI_LimitStrength and UCI_Elo).
int64_t LimitedStrengthNodes(int32_t elo);
