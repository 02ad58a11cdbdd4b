// The progress line's fixed format and its clock arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "core/output.h"
#include "tree/expansion.h"
#include "tree/limits.h"
#include "tree/reporting.h"
#include "tree/worker.h"

// Pins the text of the search's progress output, first for lines printed from given values and
// then for lines drawn from a small hand-linked tree. Output is captured from stdout and compared
// whole, with the time and nps figures masked where the clock would make them vary. The tree tests
// share one fixture whose ties and missing value exercise the ranking of root moves, and that same
// ranking decides which lines are printed and in what order.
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

// The negative elapsed time is raised to 1 ms, which also keeps the nps division off zero: 5 nodes
// * 1000 / 1 = 5000.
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
  // The rate is checked against the printed time, not a second clock reading, so a slow run still
  // agrees: at 1501 ms both sides give 1998.
  EXPECT_EQ(FieldValue(line, " nps "), 3000 * 1000 / elapsed);  // 2000 at exactly 1500 ms
  EXPECT_NE(line.find("info score cp -40 depth 1 nodes 3000 "), std::string::npos);
}

// An analysis that runs for days counts past 32 bits: expansions, the
// milliseconds since the start and their rate are printed whole, never wrapped
// (the sanitizer build reports any arithmetic that overflows on the way).
TEST(ProgressLine, CountsBeyondThirtyTwoBits) {
  const struct {
    int64_t expansions;
    int64_t millisAgo;
  } kCases[] = {
      {INT64_C(2150000), 1000},             // expansions x 1000 passes 2^31
      {INT64_C(5000000000), 1500},          // the count itself, and its rate
      {INT64_C(3000000000), INT64_C(2500000000)},  // a month of analysis
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expansions);
    CStdoutCapture capture;
    PrintProgressLine(12, 5, c.expansions, NowMillis() - c.millisAgo, "e2e4 ");
    const std::string line = capture.Finish();
    EXPECT_EQ(FieldValue(line, " nodes "), c.expansions) << line;
    const long elapsed = FieldValue(line, " time ");
    EXPECT_GE(elapsed, c.millisAgo) << line;
    EXPECT_LT(elapsed, c.millisAgo + 100) << line;
    EXPECT_EQ(FieldValue(line, " nps "), c.expansions * 1000 / elapsed) << line;
  }
}

namespace {

// A root with five moves: values 10, 30, 10, none yet and 30; the two moves
// worth 10 differ in their optimistic bounds, the best one has a reply.
struct RankedRoot {
  RankedRoot() {
    root = pool.Acquire();
    const struct {
      const char* move;
      int value;
      int optimistic;
    } kMoves[] = {{"a2a3", 10, 5}, {"b2b3", 30, 40}, {"c2c3", 10, 7}, {"d2d3", kNoValue, 50}, {"e2e3", 30, 40}};
    // Appending at the tail keeps the sibling list in array order, which the earlier-move
    // tie-break and the indices into `children` both rely on.
    CNode* last = nullptr;
    for (const auto& m : kMoves) {
      CNode* child = pool.Acquire();
      child->parent = root;
      child->value = m.value;
      child->optimistic = m.optimistic;
      std::strcpy(child->moveText, m.move);
      (last == nullptr ? root->firstChild : last->nextSibling) = child;
      last = child;
      children.push_back(child);
    }
    CNode* reply = pool.Acquire();
    reply->parent = children[1];
    // The reply carries its parent's 30 with the sign turned.
    reply->value = -30;
    std::strcpy(reply->moveText, "g7g6");
    children[1]->firstChild = reply;
  }
  CNodePool pool;
  CNode* root = nullptr;
  std::vector<CNode*> children;
};

}  // namespace

TEST(MultiPv, RootMovesRankAsBestChildChooses) {
  RankedRoot tree;
  const std::vector<CNode*>& c = tree.children;
  // Left uninitialised, so the count is checked with ASSERT_EQ: a wrong count ends the test before
  // unwritten entries are read.
  const CNode* ranked[8];
  // Value first, then the optimistic bound, then the earlier move; no value, no rank.
  ASSERT_EQ(RankRootMoves(tree.root, nullptr, ranked, 8), 4);
  EXPECT_EQ(std::vector<const CNode*>(ranked, ranked + 4), (std::vector<const CNode*>{c[1], c[4], c[2], c[0]}));
  EXPECT_EQ(ranked[0], BestChild(tree.root));
  // A move put first keeps its place; the others follow in rank; `most` cuts.
  ASSERT_EQ(RankRootMoves(tree.root, c[2], ranked, 3), 3);
  // Unforced, c[2] ranks third; put first, it pushes c[1] and c[4] down one place, and the cut at
  // 3 drops c[0].
  EXPECT_EQ(std::vector<const CNode*>(ranked, ranked + 3), (std::vector<const CNode*>{c[2], c[1], c[4]}));
}

TEST(MultiPv, OneLineForEachOfTheBestMovesWithItsOwnLine) {
  RankedRoot tree;
  CStdoutCapture capture;
  PrintTreeProgress(tree.root, "", tree.children[1], 7, NowMillis(), 3);
  PrintTreeProgress(tree.root, "", tree.children[1], 7, NowMillis(), 1);
  // Asking for 9 gives four lines, since d2d3 has no value and so no rank; asking for 1 drops the
  // multipv field.
  PrintTreeProgress(tree.root, "", tree.children[1], 7, NowMillis(), 9);
  const std::string multi3 =
      "info multipv 1 score cp 30 depth 2 nodes 7 time # nps # seldepth 2 hashfull 0 pv b2b3 g7g6 \n"
      "info multipv 2 score cp 30 depth 1 nodes 7 time # nps # seldepth 1 hashfull 0 pv e2e3 \n"
      "info multipv 3 score cp 10 depth 1 nodes 7 time # nps # seldepth 1 hashfull 0 pv c2c3 \n";
  EXPECT_EQ(MaskClock(capture.Finish()),
            multi3 + "info score cp 30 depth 2 nodes 7 time # nps # seldepth 2 hashfull 0 pv b2b3 g7g6 \n" + multi3 +
                "info multipv 4 score cp 10 depth 1 nodes 7 time # nps # seldepth 1 hashfull 0 pv a2a3 \n");
}
