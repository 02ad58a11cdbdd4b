// The time manager's formulas, read from plain time controls: Mode exact's
// budgets (pinned: the tree's searches depend on them) and Mode strong's
// soft and hard limits.
#include <gtest/gtest.h>

#include <climits>

#include "core/time_manager.h"

namespace {

TimeControl Clock(int32_t time, int32_t increment, int32_t movesToGo) {
  TimeControl control;
  control.time = time;
  control.increment = increment;
  control.movesToGo = movesToGo;
  control.timed = true;
  return control;
}

TEST(TreeClockBudget, WorkedExamples) {
  const struct {
    int32_t wtime, winc, movestogo, budget;
  } kCases[] = {
      {60000, 0, 0, 1899},        // 56999 over 30 moves
      {60000, 1000, 0, 2866},     // increments of the 29 later moves count
      {60000, 0, 1, 56999},       // the last move before the control may use it all
      {60000, 0, 40, 1899},       // more than 30 moves to go counts as 30
      {10000, 30000, 0, 9499},    // never more than what is on the clock
      {0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "wtime " << c.wtime << " winc " << c.winc << " movestogo " << c.movestogo);
    EXPECT_EQ(TreeClockBudget(Clock(c.wtime, c.winc, c.movestogo)), c.budget);
  }
}

TEST(TreeClockBudget, MovesToGoOutsideOneToThirtyCountsAsThirty) {
  for (int32_t movestogo : {0, -1, -30, 31, 1000}) {
    SCOPED_TRACE(movestogo);
    EXPECT_EQ(TreeClockBudget(Clock(60000, 0, movestogo)), 1899);
  }
  EXPECT_EQ(TreeClockBudget(Clock(60000, 0, 30)), 1899);
  EXPECT_EQ(TreeClockBudget(Clock(60000, 0, 2)), 28499);
}

TEST(TreeClockBudget, MoveTimeWinsWhenPositive) {
  TimeControl p = Clock(100000, 0, 0);
  p.moveTime = 500;
  EXPECT_EQ(TreeClockBudget(p), 500);
  p.moveTime = 0;
  EXPECT_EQ(TreeClockBudget(p), 3166);  // 94999 / 30
  p.moveTime = -20;
  EXPECT_EQ(TreeClockBudget(p), 3166);
}

TEST(TreeClockBudget, NegativeClockGivesNothing) {
  EXPECT_EQ(TreeClockBudget(Clock(-5000, 0, 0)), 0);
  // Under a millisecond and a bit left: nothing to spend.
  EXPECT_EQ(TreeClockBudget(Clock(1, 0, 0)), 0);
  EXPECT_EQ(TreeClockBudget(Clock(2, 0, 0)), 0);
}

TEST(TreeClockBudget, NeverLeavesLessThanTheFloorOnTheClock) {
  const struct {
    int32_t wtime, winc, movestogo, budget;
  } kCases[] = {
      {100, 1000, 0, 50},   // the increments would allow 94: the floor of 50 stays on the clock
      {60, 0, 1, 10},
      {3000, 0, 1, 2849},   // the floor is far below what the formula keeps back
      {50, 1000, 0, 0},
      {30, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "wtime " << c.wtime << " winc " << c.winc << " movestogo " << c.movestogo);
    EXPECT_EQ(TreeClockBudget(Clock(c.wtime, c.winc, c.movestogo)), c.budget);
  }
}

// The budget a tree search starts with: the reserve (5 ms and Move
// Overhead) comes off a budget above it; a depth or no budget take the default.
TEST(TreeStartBudget, ReserveAndDefaults) {
  const struct {
    int32_t budget, depth, overhead, used;
  } kCases[] = {
      {1899, 0, 10, 1884}, {16, 0, 10, 1}, {15, 0, 10, 15}, {1, 0, 10, 1},  {0, 0, 10, kDefaultTimeBudget},
      {500, 4, 10, kDefaultTimeBudget},    {500, 0, 0, 495}, {500, 0, 600, 500},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.budget << " depth " << c.depth << " overhead " << c.overhead);
    EXPECT_EQ(TreeStartBudget(c.budget, c.depth, c.overhead), c.used);
  }
}

// A tree search on a short clock: its budget never reaches past the search's
// share of the clock's limit; an ordinary budget is left as it was.
TEST(TreeStartBudget, HeldWithinTheClocksLimit) {
  const struct {
    int32_t budget, overhead, limit, used;
  } kCases[] = {
      {300, 10, 290, 285},   // go movetime 300: the reserve already keeps it within
      {1899, 10, 59990, 1884},
      {15, 10, 5, 3},        // go movetime 15: 15 ms would overrun the 5 ms the clock allows
      {12, 10, 2, 1},
      {1, 10, 10, 1},        // go wtime 20: the smallest timed budget
      {5, 0, 5, 3},          // go movetime 5 with no overhead
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.budget << " limit " << c.limit);
    EXPECT_EQ(TreeStartBudget(c.budget, 0, c.overhead, c.limit), c.used);
  }
  EXPECT_EQ(TreeStartBudget(500, 4, 10, 3), kDefaultTimeBudget) << "a depth keeps the default";
}

// The clock's limit and Move Overhead's rule, one for both families: less
// than 2 ms after the overhead is no budget.
TEST(ClockLimit, WhatTheOverheadLeavesAndWhenItLeavesNoBudget) {
  TimeControl moveTime{0, 0, 0, 500, true};
  const struct {
    const char* name;
    TimeControl control;
    int32_t overhead, limit;
    bool atOnce;
    int32_t share;  // SearchShareOfLimit of the limit
  } kCases[] = {
      {"movetime", moveTime, 10, 490, false, 485},
      {"movetime under the overhead", moveTime, 5000, -4500, true, 0},
      {"movetime at the overhead", moveTime, 500, 0, true, 0},
      {"movetime 2 ms above it", moveTime, 498, 2, false, 1},
      {"clock", Clock(60000, 1000, 0), 10, 59990, false, 59985},
      {"5 ms clock", Clock(5, 0, 0), 10, -5, true, 0},
      {"5 ms clock without overhead", Clock(5, 0, 0), 0, 5, false, 3},
      {"1 ms movetime", TimeControl{0, 0, 0, 1, true}, 10, -9, true, 0},
      {"1 ms movetime without overhead", TimeControl{0, 0, 0, 1, true}, 0, 1, true, 1},
      {"20 ms clock", Clock(20, 0, 0), 10, 10, false, 5},
      {"clock saturated below", Clock(INT32_MIN, 0, 0), 10, INT32_MIN, true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClockLimit(c.control, c.overhead), c.limit);
    EXPECT_EQ(NoBudgetLeft(c.control, c.overhead), c.atOnce);
    if (c.limit > 0) {
      EXPECT_EQ(SearchShareOfLimit(c.limit), c.share);
    }
  }
  EXPECT_EQ(ClockLimit(TimeControl{}, 10), kNoClockLimit);
  EXPECT_FALSE(NoBudgetLeft(TimeControl{}, 5000)) << "a plain go has no clock";
}

// The full-width search's soft and hard limits.
TEST(StrongClockBudget, SoftAndHardLimits) {
  const struct {
    const char* name;
    TimeControl control;
    bool infinite, countLimited, fewMovesLeft;
    int32_t overhead;
    StrongClock expected;
  } kCases[] = {
      // 60000 - 20 kept over 20 moves: ideal 2999, soft 0.75 of it, hard 4 times.
      {"clock", Clock(60000, 0, 0), false, false, false, 10, {true, 2249, 11996}},
      // Three quarters of the increment join the share.
      {"increment", Clock(60000, 1000, 0), false, false, false, 10, {true, 2811, 14996}},
      // The last move before the control may take 0.9 of what is left.
      {"last move", Clock(10000, 0, 1), false, false, false, 10, {true, 7485, 8982}},
      // A bare king on the board spreads the clock over 8 moves.
      {"bare king", Clock(60000, 0, 0), false, false, true, 10, {true, 5623, 29990}},
      // Half of what is left at most.
      {"short clock", Clock(1000, 5000, 0), false, false, false, 10, {true, 490, 490}},
      {"nothing left", Clock(5, 0, 0), false, false, false, 10, {true, 1, 1}},
      {"movetime", TimeControl{0, 0, 0, 500, true}, false, false, false, 10, {true, 480, 480}},
      {"movetime under overhead", TimeControl{0, 0, 0, 500, true}, false, false, false, 5000, {true, 1, 1}},
      {"plain go", TimeControl{}, false, false, false, 10, {true, kDefaultTimeBudget, kDefaultTimeBudget}},
      {"count alone", TimeControl{}, false, true, false, 10, {false, 0, 0}},
      {"infinite", Clock(60000, 0, 0), true, false, false, 10, {false, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const StrongClock clock = StrongClockBudget(c.control, c.infinite, c.countLimited, c.fewMovesLeft, c.overhead);
    EXPECT_EQ(clock.timed, c.expected.timed);
    EXPECT_EQ(clock.softMillis, c.expected.softMillis);
    EXPECT_EQ(clock.hardMillis, c.expected.hardMillis);
  }
}

// More of the soft budget while the best move changes, less once it holds.
TEST(StrongSoftShare, StretchesWithChangesAndShrinksWithStability) {
  EXPECT_DOUBLE_EQ(StrongSoftShare(3, 0, 0), 1.0);  // too shallow to judge
  EXPECT_DOUBLE_EQ(StrongSoftShare(8, 0, 0), 1.4);
  EXPECT_DOUBLE_EQ(StrongSoftShare(8, 3, 0), 0.8);
  EXPECT_DOUBLE_EQ(StrongSoftShare(8, 6, 0), 0.55);
  EXPECT_DOUBLE_EQ(StrongSoftShare(8, 1, 2), 1.2);
  EXPECT_DOUBLE_EQ(StrongSoftShare(8, 1, 9), 1.4);  // changes count up to four
}

}  // namespace
