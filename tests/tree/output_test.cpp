#include "tree/output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "capture_stdout.h"
#include "tree/tree_common.h"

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
      {31996, true, 3},   {31950, true, 26},
      {-31999, true, -1}, {-31998, true, -1},  // the reply mates
      {-31997, true, -2}, {-31996, true, -2}, {-31950, true, -25},
      {-32000, true, 0},  // the root itself is checkmated
      {31949, false, 0},  {-31949, false, 0}, {0, false, 0}, {250, false, 0},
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

// The progress line's fixed format and its clock arithmetic.
TEST(ProgressLine, PrintsEveryFieldInOrder) {
  CStdoutCapture capture;
  PrintProgressLine(250, 2, 40, NowMillis(), "e2e4 e7e5 ");
  PrintProgressLine(31998, 3, 41, NowMillis(), "a1a8 g8h7 h1h8 ");
  PrintProgressLine(-31999, 2, 42, NowMillis(), "e1f1 d8d1 ");
  const std::string lines = capture.Finish();
  EXPECT_EQ(MaskClock(lines),
            "info score cp 250 depth 2 nodes 40 time # nps # seldepth 2 hashfull 0 pv e2e4 e7e5 \n"
            "info score mate 2 depth 3 nodes 41 time # nps # seldepth 3 hashfull 0 pv a1a8 g8h7 h1h8 \n"
            "info score mate -1 depth 2 nodes 42 time # nps # seldepth 2 hashfull 0 pv e1f1 d8d1 \n");
}

TEST(ProgressLine, ReportsAtLeastOneMillisecond) {
  CStdoutCapture capture;
  PrintProgressLine(0, 0, 5, NowMillis() + 100000, "");  // a start in the future gives a negative elapsed time
  EXPECT_EQ(capture.Finish(), "info score cp 0 depth 0 nodes 5 time 1 nps 5000 seldepth 0 hashfull 0 pv \n");
}

TEST(ProgressLine, NodesPerSecondFromElapsedWallTime) {
  CStdoutCapture capture;
  PrintProgressLine(-40, 1, 3000, NowMillis() - 1500, "g1f3 ");
  const std::string line = capture.Finish();
  const long elapsed = FieldValue(line, " time ");
  EXPECT_GE(elapsed, 1500);
  EXPECT_LT(elapsed, 1600);
  EXPECT_EQ(FieldValue(line, " nps "), 3000 * 1000 / elapsed);  // 2000 at exactly 1500 ms
  EXPECT_NE(line.find("info score cp -40 depth 1 nodes 3000 "), std::string::npos);
}
