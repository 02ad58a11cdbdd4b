#include "core/output.h"
#include "core/score.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../tree/capture_stdout.h"

// A root move's value is 32000 - k for a mate k plies after the move (the tree's
// count); a main-search probe counts one ply more. Both give the same moves.
TEST(MateScore, MovesToMateAsUciCountsThem) {
  struct Row {
    int score;
    bool mate;
    int moves;
  };
  const Row rows[] = {
      {32000, true, 1},   {31999, true, 1},   // the move mates (tree, main-search probe)
      {31998, true, 2},   {31997, true, 2},   // mates with its second move
      {31996, true, 3},   {31951, true, 25},
      {-31999, true, -1}, {-31998, true, -1},  // the reply mates
      {-31997, true, -2}, {-31996, true, -2}, {-31951, true, -25},
      {-32000, true, 0},  // the root itself is checkmated
      // The mate bound itself is no mate, for the display as for the tree.
      {31950, false, 0},  {-31950, false, 0}, {0, false, 0}, {250, false, 0},
      {999999, false, 0}, {-999999, false, 0},  // the "no value" marks
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.score);
    EXPECT_EQ(IsMateScore(row.score), row.mate);
    if (row.mate) {
      EXPECT_EQ(MateInMoves(row.score), row.moves);
    }
  }
}

TEST(LogMessage, FormatsOneLineAndFlushesIt) {
  CStdoutCapture capture;
  LogMessage("bestmove %s\n", "e2e4");
  LogMessage("info string token <%s> %d\n", "x", -7);
  // Both lines have left the process without any flush by the caller; plain
  // output to a file stays buffered.
  EXPECT_EQ(capture.WrittenSoFar(), "bestmove e2e4\ninfo string token <x> -7\n");
  std::printf("unflushed\n");
  EXPECT_EQ(capture.WrittenSoFar(), "bestmove e2e4\ninfo string token <x> -7\n");
  EXPECT_EQ(capture.Finish(), "bestmove e2e4\ninfo string token <x> -7\nunflushed\n");
}

// The search clock runs while the process sleeps, as a GUI's clock does.
TEST(NowMillis, CountsWallTimeWhileTheProcessSleeps) {
  const int64_t cpuStart = CpuMillis();
  const int64_t start = NowMillis();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_GE(NowMillis() - start, 60);
  EXPECT_LT(CpuMillis() - cpuStart, 30);
}

TEST(CpuMillis, CountsProcessorTimeOfThisProcess) {
  const int64_t start = CpuMillis();
  volatile double sink = 0;
  while (CpuMillis() - start < 20) sink = sink + 1.0;
  EXPECT_GE(CpuMillis() - start, 20);
  EXPECT_GE(start, 0);
}

namespace {

struct CollectedLines {
  std::vector<std::string> lines;
};

void Collect(void* context, const char* text, int length) {
  static_cast<CollectedLines*>(context)->lines.emplace_back(text, static_cast<size_t>(length));
}

}  // namespace

// With a sink the lines reach it whole, one call each, even from several
// threads at once and beyond the sink's line buffer, and nothing reaches
// standard output; without one, standard output gets them as before.
TEST(OutputSink, TakesEveryLineWholeAndStandardOutputGetsThemBackWithout) {
  constexpr int kThreads = 4;
  constexpr int kLinesEach = 200;
  CollectedLines collected;
  CStdoutCapture capture;
  SetOutputSink(&Collect, &collected);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLinesEach; ++i) LogMessage("info string thread %d line %d of many words\n", t, i);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string longWord(10000, 'x');
  LogMessage("info string %s\n", longWord.c_str());
  SetOutputSink(nullptr, nullptr);
  LogMessage("bestmove e2e4\n");
  EXPECT_EQ(capture.Finish(), "bestmove e2e4\n");
  ASSERT_EQ(collected.lines.size(), static_cast<size_t>(kThreads * kLinesEach + 1));
  int next[kThreads] = {};
  for (size_t k = 0; k + 1 < collected.lines.size(); ++k) {
    int t = -1;
    int i = -1;
    ASSERT_EQ(std::sscanf(collected.lines[k].c_str(), "info string thread %d line %d of many words\n", &t, &i), 2);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(i, next[t]++) << "a thread's lines in the order it printed them";
    EXPECT_EQ(collected.lines[k].back(), '\n');
  }
  EXPECT_EQ(collected.lines.back(), "info string " + longWord + "\n");
}
