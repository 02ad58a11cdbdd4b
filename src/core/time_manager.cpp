// The time manager's formulas; see time_manager.h.
#include "core/time_manager.h"

#include <algorithm>
#include <cmath>

namespace {

// Share of the clock a tree search may use, and the milliseconds kept back besides.
constexpr double kClockShare = 0.95;
constexpr double kClockReserve = 1.0;
// A timed tree search with nothing to spend still expands the root (0 would
// mean "no budget given" to the drivers).
constexpr int32_t kSmallestTimedBudget = 1;

// The full-width search keeps this much of every clock back for its own
// output, beside Move Overhead, and spreads a clock without moves to go over
// this many moves.
constexpr int32_t kStrongOutputReserve = 10;
constexpr int32_t kStrongMovesToGo = 20;
constexpr int32_t kStrongMaxMovesToGo = 50;
// Against a bare king the game ends within fifty moves, and the mates need
// depth: the clock is spread over fewer moves.
constexpr int32_t kStrongMovesToGoAgainstBareKing = 8;

}  // namespace

int32_t ClockLimit(const TimeControl& control, int32_t moveOverhead) {
  if (!control.timed) return kNoClockLimit;
  const int64_t clock = control.moveTime > 0 ? control.moveTime : control.time;
  // A clock below its range (a negative one saturated) stays below zero.
  return static_cast<int32_t>(std::max<int64_t>(clock - std::max(moveOverhead, 0), INT32_MIN));
}

bool NoBudgetLeft(const TimeControl& control, int32_t moveOverhead) {
  return control.timed && ClockLimit(control, moveOverhead) < kSmallestSearchMillis;
}

int32_t SearchShareOfLimit(int32_t clockLimit) { return clockLimit - std::min(clockLimit / 2, kOutputReserve); }

int32_t TreeClockBudget(const TimeControl& control) {
  if (control.moveTime > 0) return control.moveTime;
  const int movesToGo =
      control.movesToGo >= 1 && control.movesToGo <= kTreeMovesToGo ? control.movesToGo : kTreeMovesToGo;
  const double clock = control.time;
  const double increment = control.increment;

  double mine = clock * kClockShare - kClockReserve;
  if (mine < 0) mine = 0;
  // What is left spread over the moves to go, each adding its increment.
  const double share = (increment * (movesToGo - 1) + mine) / movesToGo;
  double budget = share < mine ? share : mine;
  const double aboveFloor = clock - kClockFloor;
  if (budget > aboveFloor) budget = aboveFloor > 0 ? aboveFloor : 0;
  return static_cast<int32_t>(std::trunc(budget));
}

int32_t TreeDriverBudget(const TimeControl& control) {
  if (!control.timed) return 0;
  const int32_t budget = TreeClockBudget(control);
  return budget > kSmallestTimedBudget ? budget : kSmallestTimedBudget;
}

int32_t TreeStartBudget(int32_t timeBudget, int32_t depthLimit, int32_t moveOverhead, int32_t clockLimit) {
  if (depthLimit != 0 || timeBudget == 0) return kDefaultTimeBudget;
  const int32_t reserve = kOutputReserve + moveOverhead;
  const int32_t budget = timeBudget > reserve ? timeBudget - reserve : timeBudget;
  if (clockLimit == kNoClockLimit) return budget;
  return std::max(std::min(budget, SearchShareOfLimit(clockLimit)), kSmallestTimedBudget);
}

StrongClock StrongClockBudget(const TimeControl& control, bool infinite, bool countLimited, bool fewMovesLeft,
                              int32_t moveOverhead) {
  StrongClock clock;
  if (infinite) return clock;
  if (!control.timed) {
    // A plain `go` thinks for the default time; a count alone has no clock.
    if (countLimited) return clock;
    clock.timed = true;
    clock.softMillis = clock.hardMillis = kDefaultTimeBudget;
    return clock;
  }
  clock.timed = true;
  const int32_t kept = kStrongOutputReserve + std::max(moveOverhead, 0);
  if (control.moveTime > 0) {
    clock.softMillis = clock.hardMillis = std::max(control.moveTime - kept, 1);
    return clock;
  }
  const int32_t increment = std::max(control.increment, 0);
  // In 64 bits: a clock saturated at the bottom of the range less what is kept.
  const int32_t left = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(control.time) - kept, 1));
  const int movesToGo = control.movesToGo >= 1 && control.movesToGo <= kStrongMaxMovesToGo ? control.movesToGo
                        : fewMovesLeft                                                    ? kStrongMovesToGoAgainstBareKing
                                                                                          : kStrongMovesToGo;
  const double ideal = static_cast<double>(left) / movesToGo + 0.75 * increment;
  // Never more than a share of what is left, most of it on the last move before the control.
  const double ceiling = movesToGo == 1 ? 0.9 * left : 0.5 * left;
  clock.hardMillis = static_cast<int32_t>(std::max(1.0, std::min(4.0 * ideal, ceiling)));
  clock.softMillis =
      static_cast<int32_t>(std::max(1.0, std::min(0.75 * ideal, static_cast<double>(clock.hardMillis))));
  return clock;
}

double StrongSoftShare(int depth, int stableIterations, int changes) {
  double share = 1.0;
  if (depth >= 4) {
    if (stableIterations == 0) share = 1.4;
    else if (stableIterations >= 6) share = 0.55;
    else if (stableIterations >= 3) share = 0.8;
  }
  return share * (1.0 + 0.1 * std::min(changes, 4));
}
