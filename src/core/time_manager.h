// The time manager: every formula that turns a clock into milliseconds to
// think, for both search families. It reads a plain time control (what `go`
// said of the clocks) and knows nothing of the protocol or of the searches.
#pragma once

#include <climits>
#include <cstdint>

// Milliseconds kept back from every clock budget for the GUI's and the
// network's lag (option Move Overhead), by default, and at most.
constexpr int32_t kDefaultMoveOverhead = 10;
constexpr int32_t kMaxMoveOverhead = 5000;

// Milliseconds a search may take when no clock was given or a depth was given.
constexpr int32_t kDefaultTimeBudget = 59985;

// What `go` said of the clocks, for the side to move; 0 when not given.
struct TimeControl {
  int32_t time = 0;       // the side to move's clock (wtime or btime)
  int32_t increment = 0;  // its increment (winc or binc)
  int32_t movesToGo = 0;
  int32_t moveTime = 0;
  // A clock or time parameter (wtime, btime, winc, binc, movetime) was given:
  // the search is timed even when the budget comes out at nothing.
  bool timed = false;
};

// --- both families ----------------------------------------------------------

// The most a move may take on a timed control: `movetime` when given,
// otherwise what is left on the clock, less Move Overhead (`moveOverhead`).
int32_t ClockLimit(const TimeControl& control, int32_t moveOverhead);
// The limit of a control that is not timed: none.
constexpr int32_t kNoClockLimit = INT32_MAX;

// What the shortest search and its answer need. Move Overhead's one rule, the
// same for both families: a `go` on a clock (no depth, no `infinite`, no
// `ponder`) whose ClockLimit is below this leaves no budget, and the engine
// answers at once with its quickest legal choice.
constexpr int32_t kSmallestSearchMillis = 2;
bool NoBudgetLeft(const TimeControl& control, int32_t moveOverhead);

// What of a clock's limit the search itself may take: all but kOutputReserve,
// or half on a limit of under twice that. The rest holds what the last piece
// of work can overrun (a probe looks at the clock every few thousand
// positions, the clock ticks in whole milliseconds), the quick values of the
// root's moves left unvalued and the answer.
int32_t SearchShareOfLimit(int32_t clockLimit);

// --- the tree (Mode exact) ------------------------------------------------

// Moves the clock is shared over when `movestogo` does not say.
constexpr int32_t kTreeMovesToGo = 30;
// Milliseconds of its own clock a move never leaves the engine below, when
// the clock allows: a margin for what the move costs outside the search
// (reading the command, the output, the pipe to the GUI).
constexpr int32_t kClockFloor = 50;
// Kept back from a given budget for the final output, besides the move
// overhead; with the default overhead 15 ms in all.
constexpr int32_t kOutputReserve = 5;

// Milliseconds the side to move may spend: `movetime` when given, otherwise a
// share of its clock (kept 5 % and 1 ms back) plus the increments to come,
// and never more than leaves kClockFloor on the clock. 0 when nothing is left.
int32_t TreeClockBudget(const TimeControl& control);

// The budget `go` hands to a tree driver: 0 (the drivers' default budget)
// only when no time parameter was given; a clock that ran low gives the
// smallest timed search, one millisecond, which stops after the root's
// expansion.
int32_t TreeDriverBudget(const TimeControl& control);

// The budget a tree search actually uses: a depth limit or no budget at all
// give kDefaultTimeBudget; a budget above the reserve (kOutputReserve and the
// `moveOverhead` milliseconds) loses it; anything else is kept as it is. A
// given budget never reaches past SearchShareOfLimit of the clock's limit
// (`clockLimit`, from ClockLimit), and is at least 1.
int32_t TreeStartBudget(int32_t timeBudget, int32_t depthLimit, int32_t moveOverhead = kDefaultMoveOverhead,
                        int32_t clockLimit = kNoClockLimit);

// --- the full-width search (Mode strong) -----------------------------------

// A full-width search's clock: with `timed` it may start no new iteration
// once `softMillis` (stretched by StrongSoftShare) have gone, and ends at
// `hardMillis` whatever it is doing.
struct StrongClock {
  bool timed = false;
  int32_t softMillis = 0;
  int32_t hardMillis = 0;
};

// The clock of a full-width search: `go infinite` and a count limit without a
// clock (`countLimited`) are not timed; a plain `go` thinks for the default
// time; `movetime` is kept less Move Overhead and 10 ms; a clock gives a soft
// budget of about 0.75 of (what is left, less Move Overhead and 10 ms, over
// the moves to go (20 when not given; 8 with `fewMovesLeft`, a bare king on
// the board) plus three quarters of the increment) and a hard one of four
// times that share, at most half of what is left (0.9 on the last move before
// the control).
StrongClock StrongClockBudget(const TimeControl& control, bool infinite, bool countLimited, bool fewMovesLeft,
                              int32_t moveOverhead);

// The share of the soft budget an iteration of depth `depth` may start
// within: more while the best move keeps changing (`stableIterations` 0,
// `changes` the times it changed), less once it has held.
double StrongSoftShare(int depth, int stableIterations, int changes);
