#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/types.h"
#include "uci/uci.h"

namespace {

TEST(GoTimeBudget, UsesTheClockOfTheSideToMove) {
  GoParameters p;
  p.wtime = 1000;
  p.btime = 90000;
  p.winc = 5000;
  p.binc = 0;
  EXPECT_EQ(TreeClockBudget(ClockOf(p, kBlack)), 2849);  // 85499 / 30
  EXPECT_EQ(TreeClockBudget(ClockOf(p, kWhite)), 949);   // capped by 949 on the clock
}

// What `go` hands to the driver: 0 (the drivers' default) only without any
// clock or time parameter; a clock with nothing left still gives a timed search.
TEST(DriverTimeBudget, OnlyAGoWithoutTimeParametersGetsTheDefault) {
  const struct {
    const char* line;
    int32_t budget;
  } kCases[] = {
      {"", 0},
      {"infinite", 0},
      {"ponder", 0},
      {"depth 4", 0},
      {"movestogo 5", 0},
      // The clock after the moves of searchmoves counts.
      {"searchmoves e2e4 wtime 60000", 1899},
      {"wtime 30 btime 30", 1},
      {"wtime 0 btime 0 winc 0 binc 0", 1},
      {"btime 5000", 1},  // White to move with no clock of its own
      {"movetime 0", 1},
      {"movetime 300", 300},
      {"wtime 60000 btime 60000", 1899},
  };
  auto uci = std::make_unique<CUci>();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    uci->SetLine(c.line);
    EXPECT_EQ(TreeDriverBudget(ClockOf(uci->ReadGoParameters(), kWhite)), c.budget);
  }
}

// Reading the parameters from the rest of a `go` line.
TEST(GoParametersRead, KeywordsValuesAndWhatIsIgnored) {
  const struct {
    const char* line;
    GoParameters expected;
    // The root moves `searchmoves` lists, in the order given.
    std::vector<std::string> searchMoves = {};
  } kCases[] = {
      {"", {}},
      {"infinite", {.infinite = true}},
      {"ponder wtime 900", {.wtime = 900, .ponder = true, .timed = true}},
      {"wtime 60000 btime 50000 winc 100 binc 200 movestogo 12", {60000, 50000, 100, 200, 12, 0, 0}},
      {"depth 4", {0, 0, 0, 0, 0, 4, 0}},
      {"movetime 500 wtime 100000", {100000, 0, 0, 0, 0, 0, 500}},
      // "nodes" and "mate" take their value along.
      {"nodes 5000 movetime 300", {0, 0, 0, 0, 0, 0, 300, 5000}},
      {"mate 3 depth 2", {0, 0, 0, 0, 0, 2, 0, 0, 3}},
      // A count of positions is read in 64 bits: a long analysis passes 2^31.
      {"nodes 5000000000", {.nodes = INT64_C(5000000000)}},
      // The legal moves after searchmoves restrict the root; the first token
      // that is none is read as a parameter again.
      {"searchmoves e2e4 wtime 60000", {.wtime = 60000, .timed = true}, {"e2e4"}},
      {"wtime 700 searchmoves e2e4 d2d4 depth 9", {700, 0, 0, 0, 0, 9, 0}, {"e2e4", "d2d4"}},
      {"searchmoves g1f3  b1c3 g1f3 infinite", {.infinite = true}, {"g1f3", "b1c3"}},
      {"searchmoves e2e5 e2e4 depth 2", {0, 0, 0, 0, 0, 2, 0}},
      {"searchmoves", {}},
      // The last of a repeated keyword counts.
      {"depth 3 depth 5", {0, 0, 0, 0, 0, 5, 0}},
      // Keywords are exact; unknown tokens are skipped.
      {"Depth 3 foo wtime 10", {10, 0, 0, 0, 0, 0, 0}},
      // A keyword at the end of the line has no value.
      {"wtime 1000 btime", {1000, 0, 0, 0, 0, 0, 0}},
      {"depth", {}},
      // A value is whatever token follows, read as a number.
      {"wtime depth 4", {0, 0, 0, 0, 0, 0, 0}},
      {"wtime -300 binc 12abc", {-300, 0, 0, 12, 0, 0, 0}},
  };
  auto uci = std::make_unique<CUci>();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    uci->SetLine(c.line);
    const GoParameters p = uci->ReadGoParameters();
    EXPECT_EQ(p.wtime, c.expected.wtime);
    EXPECT_EQ(p.btime, c.expected.btime);
    EXPECT_EQ(p.winc, c.expected.winc);
    EXPECT_EQ(p.binc, c.expected.binc);
    EXPECT_EQ(p.movestogo, c.expected.movestogo);
    EXPECT_EQ(p.depth, c.expected.depth);
    EXPECT_EQ(p.movetime, c.expected.movetime);
    EXPECT_EQ(p.nodes, c.expected.nodes);
    EXPECT_EQ(p.mate, c.expected.mate);
    EXPECT_EQ(p.infinite, c.expected.infinite);
    EXPECT_EQ(p.ponder, c.expected.ponder);
    std::vector<std::string> moves;
    for (int i = 0; i < p.searchMoves.count; ++i) {
      char text[8];
      uci->frontEndBoard.MoveToText(p.searchMoves.moves[i], text);
      moves.push_back(text);
    }
    EXPECT_EQ(moves, c.searchMoves);
    EXPECT_EQ(uci->NextToken(), nullptr) << "go reads its whole line";
  }
}

// Which searches keep the 8000-expansion cap and the clock.
TEST(GoSearchLimits, CapClockAndCounts) {
  constexpr int64_t kCapacity = 123456;
  const struct {
    const char* line;
    int64_t cap;
    bool timed;
    int64_t expansionLimit;
    int32_t mateLimit;
  } kCases[] = {
      {"", 8000, true, 0, 0},  // a plain go keeps every default
      {"depth 3", 8000, true, 0, 0},
      {"depth 3 nodes 50 mate 2 wtime 100", 8000, true, 50, 2},
      {"wtime 60000 btime 60000", kCapacity, true, 0, 0},
      {"movetime 300 nodes 5000", kCapacity, true, 5000, 0},
      {"infinite", kCapacity, false, 0, 0},
      {"infinite wtime 1000", kCapacity, false, 0, 0},
      {"ponder wtime 1000", kCapacity, true, 0, 0},
      {"nodes 777", kCapacity, false, 777, 0},
      {"nodes 5000000000", kCapacity, false, INT64_C(5000000000), 0},
      {"mate 2", kCapacity, false, 0, 2},
      {"nodes -4", 8000, true, 0, 0},
      // The limits after the moves of searchmoves count.
      {"searchmoves e2e4 nodes 5", kCapacity, false, 5, 0},
  };
  auto uci = std::make_unique<CUci>();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    uci->SetLine(c.line);
    const SearchLimits limits = GoSearchLimits(uci->ReadGoParameters(), kCapacity);
    EXPECT_EQ(limits.expansionCap, c.cap);
    EXPECT_EQ(limits.timed, c.timed);
    EXPECT_EQ(limits.expansionLimit, c.expansionLimit);
    EXPECT_EQ(limits.mateLimit, c.mateLimit);
  }
}

}  // namespace
