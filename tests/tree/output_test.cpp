#include "tree/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "capture_stdout.h"
#include "tree/tree_common.h"

TEST(MateDisplay, ShowsHalfTheRemainingDistanceOfMateScores) {
  struct Row {
    int score;
    int shown;
  };
  const Row rows[] = {
      {31995, 2},  {31999, 0},   {32000, 32000}, {-31996, -2}, {-32000, -32000}, {250, 250},
      {31950, 25}, {31949, 31949}, {-31949, -31949}, {-31950, -25}, {31998, 1},   {-31999, 0},
      {0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.score);
    EXPECT_EQ(MateDisplay(row.score), row.shown);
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
  PrintProgressLine(31995, 2, 40, CpuMillis(), "e2e4 e7e5 ");
  const std::string line = capture.Finish();
  EXPECT_EQ(MaskClock(line), "info score cp 2 depth 2 nodes 40 time # nps # seldepth 2 hashfull 0 pv e2e4 e7e5 \n");
}

TEST(ProgressLine, ReportsAtLeastOneMillisecond) {
  CStdoutCapture capture;
  PrintProgressLine(0, 0, 5, CpuMillis() + 100000, "");  // a start in the future gives a negative elapsed time
  EXPECT_EQ(capture.Finish(), "info score cp 0 depth 0 nodes 5 time 1 nps 5000 seldepth 0 hashfull 0 pv \n");
}

TEST(ProgressLine, NodesPerSecondFromElapsedProcessorTime) {
  CStdoutCapture capture;
  PrintProgressLine(-40, 1, 3000, CpuMillis() - 1500, "g1f3 ");
  const std::string line = capture.Finish();
  const long elapsed = FieldValue(line, " time ");
  EXPECT_GE(elapsed, 1500);
  EXPECT_LT(elapsed, 1600);
  EXPECT_EQ(FieldValue(line, " nps "), 3000 * 1000 / elapsed);  // 2000 at exactly 1500 ms
  EXPECT_NE(line.find("info score cp -40 depth 1 nodes 3000 "), std::string::npos);
}
