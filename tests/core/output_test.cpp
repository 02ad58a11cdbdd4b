#include "core/output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../tree/capture_stdout.h"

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
