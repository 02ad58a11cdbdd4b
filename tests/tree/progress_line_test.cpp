// The progress line's fixed format and its clock arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "capture_stdout.h"
#include "core/output.h"
#include "tree/expansion.h"
#include "tree/limits.h"
#include "tree/reporting.h"
#include "tree/worker.h"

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
