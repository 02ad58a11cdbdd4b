#include "tree/default_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "core/output.h"
#include "tree/engine.h"
#include "tree/expansion.h"
#include "tree/game_history.h"
#include "tree/limits.h"
#include "tree/reporting.h"
#include "tree/worker.h"
#include "tree_builder.h"

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
// Two plies before the start position: both king's knights out.
constexpr char kKnightsOutFen[] = "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - ";

class DefaultDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_->Workers().Start(1);
    engine_->NodePool().ForgetTree();
    engine_->History().Clear();
  }
  void TearDown() override {
    engine_->Workers().Start(1);
    engine_->NodePool().ForgetTree();
    engine_->History().Clear();
  }

  // Runs one search and returns what it printed.
  std::string Search(const char* fen, int depthLimit, int probeDepth = 1, int timeBudget = 0) {
    engine_->Workers().probeDepth = ProbeDepth::FromOption(probeDepth);
    SearchRequest request;
    request.rootFen = fen;
    request.depthLimit = depthLimit;
    request.timeBudget = timeBudget;
    CStdoutCapture capture;
    engine_->SearchTree(request);
    return capture.Finish();
  }

  // The FEN text after playing `moves` from `fen`, each position recorded in
  // the game history as the command loop records it.
  std::string PlayMoves(const char* fen, const std::vector<const char*>& moves) {
    CPosition board;
    board.SetupFromFen(fen);
    char text[kFenBufferSize];
    board.WriteFen(text);
    for (const char* move : moves) {
      board.ApplyMoveText(move);
      board.WriteFen(text);
      engine_->History().Add(board.FullKey(), text, false);
    }
    return text;
  }

  static CNode* ChildWithMove(CNode* node, const char* moveText) {
    for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      if (std::string(child->moveText) == moveText) return child;
    }
    return nullptr;
  }

  std::unique_ptr<CEngine> engine_ = std::make_unique<CEngine>();
  // The engine's default driver, whose state each test reads after a search.
  CDefaultDriver* const searcher_ = &engine_->DefaultDriver();
};

// Heavier searches for the slow suite.
class DefaultDriverSlowTest : public DefaultDriverTest {};
// The driver's rules on hand-made trees.
class DefaultDriverTreeRules : public DefaultDriverTest {};

}  // namespace

// --- rules on hand-made trees -------------------------------------------------

TEST(DefaultDriverRules, ExplorationScoreTruncatesTheSumTowardZero) {
  struct Row {
    int value;
    int64_t parentVisits;
    int64_t childVisits;
    int score;
  };
  const Row rows[] = {
      {35, 1, 0, 35},    // visited once: value alone
      {10, 100, 50, 23},  // 10 + 13.44
      {-100, 100, 0, -4},  // -100 + 95.97 = -4.03, truncated toward zero
      {-50, 100, 0, 45},
      {-32000, 2, 0, -31962},
      {0, 8001, 8000, 1},  // 1.499
      // Counts of an analysis that ran for days: no wrap in the sum or the bonus.
      {7, INT64_C(1) << 40, INT32_MAX, 7},
      {-20, INT64_C(1) << 33, 0, 193},  // -20 + 213.89
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(ExplorationScore(row.value, row.parentVisits, row.childVisits), row.score);
  }
}

TEST(DefaultDriverRules, DepthLimitsGiveExpansionBudgetsByExclusiveOr) {
  const int64_t budgets[] = {36, 18, 0, 126, 108, 90, 72, 198, 180, 162};
  for (int depth = 1; depth <= 10; ++depth) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(DepthExpansionBudget(depth), budgets[depth - 1]);
  }
  EXPECT_EQ(DepthExpansionBudget(2147483647), 18LL * (2147483647 ^ 3)) << "no 32-bit wrap";
}

TEST(DefaultDriverRules, TimeBudgetAtTheStart) {
  struct Row {
    int budget;
    int depthLimit;
    int used;
  };
  const Row rows[] = {{10, 0, 10}, {16, 0, 1}, {15, 0, 15}, {1, 0, 1}, {0, 0, 59985},
                      {-20, 0, -20}, {5000, 0, 4985}, {5000, 4, 59985}, {0, 2, 59985}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.budget * 100 + row.depthLimit);
    EXPECT_EQ(TreeStartBudget(row.budget, row.depthLimit), row.used);
  }
  // The move overhead is kept back with the output's 5 ms; the default, 10,
  // gives the rows above.
  struct OverheadRow {
    int budget;
    int overhead;
    int used;
  };
  const OverheadRow overheadRows[] = {{5000, 10, 4985}, {5000, 0, 4995}, {5000, 300, 4695}, {6, 0, 1},
                                      {5, 0, 5},        {305, 300, 305}, {306, 300, 1},    {0, 300, 59985}};
  for (const OverheadRow& row : overheadRows) {
    SCOPED_TRACE(std::to_string(row.budget) + " ms, overhead " + std::to_string(row.overhead));
    EXPECT_EQ(TreeStartBudget(row.budget, 0, row.overhead), row.used);
  }
}

TEST_F(DefaultDriverTreeRules, SelectionFollowsScoresAndClosesExhaustedNodes) {
  engine_->NodePool().ForgetTree();
  CNode* root = AddNode(engine_->NodePool(), nullptr, "root");
  engine_->NodePool().currentRoot = root;
  root->visits = 1;
  CNode* a = AddNode(engine_->NodePool(), root, "a", 20);
  CNode* b = AddNode(engine_->NodePool(), root, "b", 40);
  CNode* c = AddNode(engine_->NodePool(), root, "c", 40);
  // Visited once, the root chooses by value; the earlier of equal scores wins.
  EXPECT_EQ(SelectLeaf(root), b);
  EXPECT_EQ(root->visits, 2);
  EXPECT_EQ(b->visits, 0) << "the leaf itself is not counted";

  // Deeper: b has children, one of them closed.
  root->visits = 1;
  b->visits = 1;
  CNode* b1 = AddNode(engine_->NodePool(), b, "b1", 90);
  CNode* b2 = AddNode(engine_->NodePool(), b, "b2", 10);
  b1->status = -1;
  EXPECT_EQ(SelectLeaf(root), b2);
  EXPECT_EQ(b->visits, 2);

  // With b's only open child closed too, the walk stops at b and closes it.
  b2->status = -1;
  root->visits = 1;
  c->value = 39;
  EXPECT_EQ(SelectLeaf(root), b);
  EXPECT_EQ(b->status, -1);

  // Every root child closed: the root itself is returned, closed, unvisited.
  a->status = -1;
  c->status = -1;
  const int visits = root->visits;
  EXPECT_EQ(SelectLeaf(root), root);
  EXPECT_EQ(root->status, -1);
  EXPECT_EQ(root->visits, visits);
  engine_->NodePool().ForgetTree();
}

TEST_F(DefaultDriverTreeRules, BackUpShortensMateScoresAndSkipsRepetitionParents) {
  engine_->NodePool().ForgetTree();
  CNode* root = AddNode(engine_->NodePool(), nullptr, "root", 0);
  engine_->NodePool().currentRoot = root;
  CNode* a = AddNode(engine_->NodePool(), root, "a", 0);
  CNode* b = AddNode(engine_->NodePool(), root, "b", -100);
  CNode* leaf = AddNode(engine_->NodePool(), a, "leaf", -32000);
  CNode* other = AddNode(engine_->NodePool(), a, "other", -500);
  BackUpValues(leaf);
  EXPECT_EQ(leaf->value, -32000) << "the expanded node keeps its own value";
  EXPECT_EQ(a->value, 500);
  EXPECT_EQ(root->value, -500);

  // The leaf has mated: its parent is mated, and each ply up costs a point.
  leaf->value = 32000;
  other->value = 31990;
  b->value = -32000;
  BackUpValues(leaf);
  EXPECT_EQ(a->value, -31999);
  EXPECT_EQ(root->value, 31998);

  // A repetition leaf starts the back-up at its grandparent.
  leaf->value = 0;
  leaf->status = -1;
  a->value = 7;
  BackUpValues(leaf);
  EXPECT_EQ(a->value, 7);
  EXPECT_EQ(root->value, -7);

  // A repetition among the root's children changes nothing.
  b->value = 0;
  b->status = -1;
  BackUpValues(b);
  EXPECT_EQ(root->value, -7);
  engine_->NodePool().ForgetTree();
}

TEST(DefaultDriverRules, LimitsAfterEachExpansion) {
  auto engine = std::make_unique<CEngine>();
  CDefaultDriver* searcher = &engine->DefaultDriver();
  struct Row {
    const char* name;
    int expansions;
    int depthLimit;
    int timeBudget;
    int64_t startedAgo;
    bool stop;
  };
  const Row rows[] = {
      {"within every limit", 8000, 0, 59985, 0, false},
      {"expansion cap", 8001, 0, 59985, 0, true},
      {"depth 1 budget not passed", 36, 1, 59985, 0, false},
      {"depth 1 budget passed", 37, 1, 59985, 0, true},
      {"depth 3 has no budget", 1, 3, 59985, 0, true},
      {"time reached", 2, 0, 50, 100, true},
      {"time not reached", 2, 0, 5000, 100, false},
      {"go nodes 50 reached", 50, 0, 59985, 0, true},
      {"go nodes 50 not reached", 49, 0, 59985, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    searcher->expansionCount = row.expansions;
    searcher->depthLimit = row.depthLimit;
    searcher->timeBudget = row.timeBudget;
    searcher->startTime = NowMillis() - row.startedAgo;
    searcher->limits = SearchLimits{};
    if (std::string(row.name).rfind("go nodes", 0) == 0) searcher->limits.expansionLimit = 50;
    EXPECT_EQ(SearchLimitReached(*engine, *searcher), row.stop);
  }
}

TEST_F(DefaultDriverTreeRules, ProgressLineFromTheTree) {
  engine_->NodePool().ForgetTree();
  auto searcher = std::make_unique<CDefaultDriver>();
  CNode* root = AddNode(engine_->NodePool(), nullptr, "root", 0);
  engine_->NodePool().currentRoot = root;
  CNode* node = root;
  for (int i = 0; i < 30; ++i) {  // a line longer than the variation shows
    CNode* weak = AddNode(engine_->NodePool(), node, "weak", -10);
    std::strcpy(weak->moveText, "a2a3");
    node = AddNode(engine_->NodePool(), node, "best", 31995);
    std::strcpy(node->moveText, i % 2 == 0 ? "e2e4" : "e7e5");
  }
  searcher->bestRootChild = BestChild(root);
  searcher->expansionCount = 12;
  searcher->startTime = NowMillis();
  std::string pv;
  for (int i = 0; i < 21; ++i) pv += i % 2 == 0 ? "e2e4 " : "e7e5 ";
  CStdoutCapture capture;
  searcher->PrintProgress(engine_->NodePool());
  EXPECT_EQ(MaskClock(capture.Finish()),
            "info score mate 3 depth 21 nodes 12 time # nps # seldepth 21 hashfull 0 pv " + pv + "\n");
  engine_->NodePool().ForgetTree();
}

// --- whole searches -------------------------------------------------------------

TEST_F(DefaultDriverTest, MateInOneEndsAfterTheRootExpansion) {
  const std::string output = Search("6k1/5ppp/8/8/8/8/8/R5K1 w - - ", 0);
  const std::vector<std::string> lines = SplitLines(MaskClock(output));
  ASSERT_EQ(lines.size(), 3u) << output;
  EXPECT_EQ(lines[0], "info score mate 1 depth 1 nodes 1 time # nps # seldepth 1 hashfull 0 pv a1a8 ");
  EXPECT_EQ(lines[1], lines[0]);
  EXPECT_EQ(lines[2], "bestmove a1a8");
  EXPECT_STREQ(searcher_->bestMoveText, "a1a8");
  EXPECT_EQ(searcher_->expansionCount, 1);
  EXPECT_EQ(engine_->NodePool().currentRoot->value, -31999) << "the root's mover is mated one ply further away";
}

TEST_F(DefaultDriverTest, DepthLimitCapsTheExpansions) {
  struct Row {
    int depthLimit;
    int expansions;  // the root's expansion plus the main loop's
  };
  const Row rows[] = {{3, 2}, {1, 37}, {2, 19}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.depthLimit);
    engine_->NodePool().ForgetTree();
    const std::string output = Search(kStartFen, row.depthLimit);
    EXPECT_EQ(searcher_->expansionCount, row.expansions);
    EXPECT_EQ(searcher_->timeBudget, 59985);
    const std::vector<std::string> lines = SplitLines(output);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[lines.size() - 2].find(" nodes " + std::to_string(row.expansions) + " "), std::string::npos);
    EXPECT_EQ(lines.back(), std::string("bestmove ") + searcher_->bestMoveText);
    EXPECT_NE(ChildWithMove(engine_->NodePool().currentRoot, searcher_->bestMoveText), nullptr);
  }
}

TEST_F(DefaultDriverTest, GivenBudgetKeepsAReserve) {
  struct Row {
    int given;
    int used;
  };
  const Row rows[] = {{10, 10}, {16, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.given);
    Search(kStartFen, 0, 1, row.given);
    EXPECT_EQ(searcher_->timeBudget, row.used);
    EXPECT_NE(ChildWithMove(engine_->NodePool().currentRoot, searcher_->bestMoveText), nullptr);
  }
}

namespace {

// Clocks for the engine: one that never moves, and one that is past any budget
// from its second reading on (the first is the search's start).
int64_t FrozenClock() { return 0; }
int clockReadings = 0;
int64_t ClockPastTheBudgetAfterTheStart() { return clockReadings++ == 0 ? 0 : INT64_C(1000000000); }

}  // namespace

// The driver's budget runs on the engine's clock, not on the wall: with the
// clock past the budget the search ends after the root's expansion and still
// answers with a root move; with the clock frozen it runs to its
// `go nodes` count. The budget is far beyond what the test takes on the wall,
// so that the probes' own deadline never cuts.
TEST_F(DefaultDriverTest, BudgetRunsOnTheEnginesClock) {
  struct Row {
    const char* name;
    int64_t (*clock)();
    int expansions;
  };
  const Row rows[] = {{"frozen", FrozenClock, 20}, {"past the budget", ClockPastTheBudgetAfterTheStart, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine_->NodePool().ForgetTree();
    clockReadings = 0;
    engine_->SetClock(row.clock);
    SearchRequest request;
    request.rootFen = kStartFen;
    request.timeBudget = 1000000;
    request.limits.expansionLimit = 20;
    CStdoutCapture capture;
    const SearchResult result = engine_->SearchTree(request);
    const std::vector<std::string> lines = SplitLines(capture.Finish());
    engine_->SetClock(NowMillis);
    EXPECT_EQ(result.expansions, row.expansions);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("bestmove ") + result.bestMoveText);
    EXPECT_NE(ChildWithMove(engine_->NodePool().currentRoot, result.bestMoveText), nullptr);
  }
}

TEST_F(DefaultDriverTest, TreeTwoPliesDownIsReusedWithItsVisits) {
  Search(kStartFen, 4);
  CNode* oldRoot = engine_->NodePool().currentRoot;
  CNode* reply = nullptr;
  CNode* kept = nullptr;
  // Two plies down, a node that was expanded in the first search.
  for (CNode* first = oldRoot->firstChild; first != nullptr && kept == nullptr; first = first->nextSibling) {
    for (CNode* second = first->firstChild; second != nullptr; second = second->nextSibling) {
      if (second->visits > 1 && second->firstChild != nullptr) {
        reply = first;
        kept = second;
        break;
      }
    }
  }
  ASSERT_NE(kept, nullptr);
  std::vector<int> childVisits;
  for (CNode* child = kept->firstChild; child != nullptr; child = child->nextSibling) {
    childVisits.push_back(child->visits);
  }
  const int keptVisits = kept->visits;
  char replyText[kFenBufferSize];
  char keptText[kFenBufferSize];
  WriteNodeText(engine_->NodePool(), reply, replyText);
  WriteNodeText(engine_->NodePool(), kept, keptText);
  engine_->History().Add(reply->key, replyText, false);
  engine_->History().Add(kept->key, keptText, false);

  // Depth 3 allows a single expansion in the main loop; reuse means the root
  // is not expanded again.
  const std::string output = Search(keptText, 3);
  EXPECT_EQ(engine_->NodePool().currentRoot, kept);
  EXPECT_EQ(kept->parent, nullptr);
  EXPECT_EQ(searcher_->expansionCount, 1);
  EXPECT_EQ(kept->visits, keptVisits + 1);
  int index = 0;
  int grown = 0;
  for (CNode* child = kept->firstChild; child != nullptr; child = child->nextSibling, ++index) {
    EXPECT_GE(child->visits, childVisits[index]);
    grown += child->visits - childVisits[index];
  }
  EXPECT_LE(grown, 1);
  EXPECT_NE(SplitLines(output).front().find(" nodes 0 "), std::string::npos) << output;
}

TEST_F(DefaultDriverTest, ClosedLeafWithACountIsNotReused) {
  // The bound-based driver counts a repetition leaf in its subtree sizes; such
  // a node was never expanded and must not become a root without children.
  CNode* oldRoot = AddRootAt(engine_->NodePool(), kKnightsOutFen);
  CNode* repeated = AddMoveNode(engine_->NodePool(), AddMoveNode(engine_->NodePool(), oldRoot, "f3g1"), "f6g8", 0);
  repeated->visits = 1;
  repeated->status = -1;
  const std::string output = Search(kStartFen, 3);
  EXPECT_EQ(searcher_->expansionCount, 2) << "a new root, expanded";
  EXPECT_EQ(engine_->NodePool().currentRoot->status, 20);
  EXPECT_EQ(output.find("bestmove 0000"), std::string::npos) << output;
}

TEST_F(DefaultDriverTest, SamePositionTwiceBuildsANewTree) {
  Search(kStartFen, 3);
  EXPECT_EQ(searcher_->expansionCount, 2);
  Search(kStartFen, 3);
  EXPECT_EQ(searcher_->expansionCount, 2) << "the root is expanded again";
  EXPECT_EQ(engine_->NodePool().currentRoot->parent, nullptr);
}

TEST_F(DefaultDriverTest, RootChildRepeatingTheGameIsClosedAsADraw) {
  const std::string fen = PlayMoves(kStartFen, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"});
  Search(fen.c_str(), 1);
  CNode* back = ChildWithMove(engine_->NodePool().currentRoot, "g8f6");  // back to the position after the second move
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->value, 0);
  EXPECT_EQ(back->status, -1);
  EXPECT_EQ(back->visits, 0);
  EXPECT_EQ(back->firstChild, nullptr);
  CNode* other = ChildWithMove(engine_->NodePool().currentRoot, "e7e5");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->status, -1);
}

TEST_F(DefaultDriverTest, RootWithoutLegalMoveAnswersTheNullMove) {
  struct Row {
    const char* name;
    const char* fen;
    const char* score;
  };
  const Row rows[] = {
      {"checkmated", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - ", "mate 0"},
      {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - - ", "cp 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine_->NodePool().ForgetTree();
    const std::string output = Search(row.fen, 0);
    EXPECT_EQ(MaskClock(output), std::string("info score ") + row.score +
                                     " depth 0 nodes 1 time # nps # seldepth 0 hashfull 0 pv \nbestmove 0000\n");
    EXPECT_STREQ(searcher_->bestMoveText, "0000");
    EXPECT_EQ(engine_->NodePool().currentRoot->firstChild, nullptr);
  }
}

TEST_F(DefaultDriverTest, EveryRootChildClosedEndsWithTheBestClosedChild) {
  // A tree left by an earlier search: the start position two plies down,
  // expanded, with both of its children closed.
  CNode* oldRoot = AddRootAt(engine_->NodePool(), kKnightsOutFen);
  CNode* reply = AddMoveNode(engine_->NodePool(), oldRoot, "f3g1");
  CNode* start = AddMoveNode(engine_->NodePool(), reply, "f6g8", 0);
  start->visits = 3;
  reply->visits = 1;
  CPosition board;
  board.SetupFromFen(kStartFen);
  MoveList list;
  board.GenerateAllMoves(list);
  for (int i = 0; i < list.count; ++i) {
    char text[kNodeMoveTextSize];
    board.MoveToText(list.moves[i], text);
    const std::string move = text;
    if (move != "e2e4" && move != "d2d4") continue;
    CNode* child = AddNode(engine_->NodePool(), start, "closed", move == "d2d4" ? 20 : 10);
    child->move = list.moves[i];
    std::strcpy(child->moveText, text);
    child->status = -1;
  }
  ASSERT_EQ(start->status, 2);

  const std::string output = MaskClock(Search(kStartFen, 0));
  EXPECT_EQ(engine_->NodePool().currentRoot, start);
  EXPECT_EQ(start->status, -1);
  EXPECT_EQ(searcher_->expansionCount, 0);
  const std::string line = "info score cp 20 depth 1 nodes 0 time # nps # seldepth 1 hashfull 0 pv d2d4 \n";
  EXPECT_EQ(output, line + line + "bestmove d2d4\n");
}

namespace {

struct SameOutputRow {
  const char* fen;
  int depthLimit;
  int probeDepth;
};

// Searches each row with one, four and eight workers and compares the lines,
// clock figures aside.
void ExpectSameOutputForAnyWorkerCount(CEngine& engine, const std::vector<SameOutputRow>& rows) {
  for (const SameOutputRow& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " depth " + std::to_string(row.depthLimit) + " probe " +
                 std::to_string(row.probeDepth));
    constexpr int kRuns = 3;
    std::string outputs[kRuns];
    const int counts[kRuns] = {1, 4, 8};
    for (int i = 0; i < kRuns; ++i) {
      engine.Workers().Start(counts[i]);
      engine.NodePool().ForgetTree();
      engine.Workers().probeDepth = ProbeDepth::FromOption(row.probeDepth);
      SearchRequest request;
      request.rootFen = row.fen;
      request.depthLimit = row.depthLimit;
      CStdoutCapture capture;
      engine.SearchTree(request);
      outputs[i] = MaskClock(capture.Finish());
    }
    EXPECT_EQ(outputs[1], outputs[0]) << "four workers";
    EXPECT_EQ(outputs[2], outputs[0]) << "eight workers";
    EXPECT_NE(outputs[0].find("bestmove "), std::string::npos);
  }
  engine.Workers().Start(1);
}

}  // namespace

TEST_F(DefaultDriverTest, OutputIsTheSameForOneFourAndEightWorkers) {
  ExpectSameOutputForAnyWorkerCount(*engine_, {
                                                       {kStartFen, 4, 1},
                                                       {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ", 2, 2},
                                                       {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ", 2, 3},
                                                       {"4k3/8/8/8/8/8/4P3/4K2R w K - ", 5, 1},
                                                   });
}

TEST_F(DefaultDriverSlowTest, OutputIsTheSameForOneFourAndEightWorkersOnBusyPositions) {
  const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ";
  const char* italian = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - ";
  ExpectSameOutputForAnyWorkerCount(*engine_, {
                                                       {kiwipete, 4, 1},
                                                       {kiwipete, 2, 2},
                                                       {italian, 8, 1},
                                                       {italian, 2, 3},
                                                       {kStartFen, 8, 2},
                                                       {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ", 8, 3},
                                                   });
}

// --- several expansions in flight (a clock and several workers) ------------------

namespace {

// Checks a tree that a search left behind: no expansion still marked in
// flight, every child of an expanded node probed or closed, and every
// expanded node valued by negamax over its children (mate scores aside,
// which lose a point per ply above the node expanded).
void ExpectCompleteTree(const CNode* node, int* expanded) {
  EXPECT_EQ(node->inFlight, 0) << node->moveText;
  EXPECT_EQ(node->expanding, 0) << node->moveText;
  if (node->firstChild == nullptr) return;
  ++*expanded;
  for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->status != -1) {
      EXPECT_NE(child->probedValue, kNoValue) << child->moveText;
    }
    ExpectCompleteTree(child, expanded);
  }
  const int best = BestChild(node)->value;
  if (!IsTreeMateValue(best)) {
    EXPECT_EQ(node->value, -best) << node->moveText;
  }
}

}  // namespace

TEST_F(DefaultDriverTest, OnAClockSeveralWorkersGrowAWholeTree) {
  // The count changes between searches, as the options allow.
  const int counts[] = {4, 2, 8, 1, 3};
  const char* fens[] = {kStartFen, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - "};
  for (const int count : counts) {
    for (const char* fen : fens) {
      SCOPED_TRACE(std::to_string(count) + " workers, " + fen);
      engine_->Workers().Start(count);
      engine_->NodePool().ForgetTree();
      const std::vector<std::string> lines = SplitLines(Search(fen, 0, 1, 300));
      ASSERT_GE(lines.size(), 2u);
      const CNode* best = BestChild(engine_->NodePool().currentRoot);
      ASSERT_NE(best, nullptr);
      EXPECT_EQ(lines.back(), std::string("bestmove ") + best->moveText);
      EXPECT_EQ(lines[lines.size() - 2].rfind("info score cp ", 0), 0u);
      int expanded = 0;
      // How far the tree grows depends on the machine; what it holds must be whole.
      ExpectCompleteTree(engine_->NodePool().currentRoot, &expanded);
      EXPECT_GE(searcher_->expansionCount, expanded);
    }
  }
}

TEST_F(DefaultDriverTest, OnAClockFourWorkersStopAtTheMateInOne) {
  const char* mateInOne = "6k1/5ppp/8/8/8/8/8/R5K1 w - - ";
  const std::string alone = MaskClock(Search(mateInOne, 0, 1, 5000));
  engine_->Workers().Start(4);
  engine_->NodePool().ForgetTree();
  EXPECT_EQ(MaskClock(Search(mateInOne, 0, 1, 5000)), alone);
  EXPECT_STREQ(searcher_->bestMoveText, "a1a8");
}
