// The clock as a GUI sees it: a move never runs much past its budget at any
// probe depth, a clock that ran low is answered at once, and every search
// says at least one progress line before its move. The bounds are loose so
// that a loaded machine cannot fail them; the tight figures are measured
// outside the test suite.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

constexpr int kSetUpTimeoutMs = 10000;
// A busy middlegame: 48 moves, captures and checks everywhere, so a single
// expansion at probe depth 5 takes far longer than the budget.
constexpr char kBusyPosition[] =
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// Far above any overrun the engine shows, far below what a search that
// ignores its budget takes. The sanitizer build runs its searches several
// times slower and checks the position after every move, so it gets far more
// room; the normal build holds the real bound.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long long kGenerousOverrunMs = 3000;
#else
constexpr long long kGenerousOverrunMs = 400;
#endif

long long WallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct TimedSearch {
  long long elapsedMs = -1;
  std::vector<std::string> lines;  // the bestmove line last
};

// Starts an engine with `options`, then times one `go` from the moment it is
// written until the bestmove line arrives.
TimedSearch TimeSearch(const std::vector<std::string>& options, const std::string& position, const std::string& go) {
  TimedSearch result;
  EngineProcess engine;
  EXPECT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  for (const std::string& option : options) engine.Send(option);
  engine.Send(position);
  engine.Send("isready");
  EXPECT_TRUE(engine.ReadUntil("readyok", nullptr, kSetUpTimeoutMs));
  const long long start = WallMs();
  engine.Send(go);
  EXPECT_TRUE(engine.ReadUntil("bestmove ", &result.lines, 120000)) << go;
  result.elapsedMs = WallMs() - start;
  engine.Send("quit");
  engine.WaitExit(kSetUpTimeoutMs);
  return result;
}

void ExpectProgressBeforeTheMove(const TimedSearch& search) {
  ASSERT_GE(search.lines.size(), 2u) << "bestmove without a progress line";
  EXPECT_EQ(search.lines[search.lines.size() - 2].rfind("info score ", 0), 0u);
  EXPECT_EQ(search.lines.back().rfind("bestmove ", 0), 0u);
  EXPECT_NE(search.lines.back(), "bestmove 0000");
}

TEST(Clock, MoveTimeHoldsAtEveryProbeDepth) {
  constexpr int kMoveTimeMs = 200;
  for (const char* driver : {"true", "false"}) {
    for (const char* probeDepth : {"1", "3", "5"}) {
      SCOPED_TRACE(std::string("mcts_ab ") + driver + ", probe depth " + probeDepth);
      const TimedSearch search = TimeSearch(
          {std::string("setoption name mcts_ab value ") + driver, std::string("setoption name probedepth value ") + probeDepth},
          kBusyPosition, "go movetime " + std::to_string(kMoveTimeMs));
      EXPECT_LT(search.elapsedMs, kMoveTimeMs + kGenerousOverrunMs);
      ExpectProgressBeforeTheMove(search);
    }
  }
}

TEST(Clock, ClockThatRanLowIsAnsweredAtOnce) {
  // 30 ms left and no increment: the budget comes out at nothing, which used
  // to mean "no limit" (half a minute of thinking).
  for (const char* probeDepth : {"1", "5"}) {
    SCOPED_TRACE(std::string("probe depth ") + probeDepth);
    const TimedSearch search = TimeSearch({std::string("setoption name probedepth value ") + probeDepth},
                                          kBusyPosition, "go wtime 30 btime 30");
    EXPECT_LT(search.elapsedMs, kGenerousOverrunMs);
    ExpectProgressBeforeTheMove(search);
  }
}

// Move Overhead's one rule: a clock it leaves no budget is answered at once,
// in both modes, with a legal move and a line for it. A clock of several
// seconds all taken by the overhead tells "at once" from "thinks the clock"
// with room to spare on any machine; the short clocks are the issue's own.
TEST(Clock, OverheadThatLeavesNoBudgetIsAnsweredAtOnceInBothModes) {
  constexpr int kClockMs = 4000;
  const std::string all = std::to_string(kClockMs);
  const struct {
    const char* overhead;
    std::string go;
  } kCases[] = {
      {"5000", "go movetime " + all},
      {"5000", "go wtime " + all + " btime " + all},
      {"10", "go wtime 5 btime 5"},
      {"10", "go movetime 1"},
  };
  // The position where a single root expansion of Mode exact takes longer than 5 ms.
  const std::string captures = "position fen 1nbq1b1r/1B1rp2p/1p1p2k1/1P2Ppp1/ppP2PPP/P5RN/4P3/R1B2K2 w - - 0 33";
  for (const char* mode : {"exact", "strong"}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(mode) + ", Move Overhead " + c.overhead + ", " + c.go);
      const TimedSearch search = TimeSearch({std::string("setoption name Mode value ") + mode,
                                             std::string("setoption name Move Overhead value ") + c.overhead},
                                            captures, c.go);
      EXPECT_LT(search.elapsedMs, kClockMs / 2) << "the search thought instead of answering";
      ASSERT_GE(search.lines.size(), 2u);
      EXPECT_EQ(search.lines[search.lines.size() - 2].rfind("info ", 0), 0u);
      EXPECT_EQ(search.lines.back().rfind("bestmove ", 0), 0u);
      EXPECT_NE(search.lines.back(), "bestmove 0000");
    }
  }
}

}  // namespace
