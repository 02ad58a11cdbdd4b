// Probe entry points: iterative deepening, the dispatch by probe depth, the
// estimate for a side in check, the quiet evaluation, and deep probes over
// varied positions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "search/search_stop.h"
#include "search/transtable.h"
#include "search_test_support.h"

namespace {

using search_test::SearchTest;

constexpr int kInf = 32001;
constexpr char kWinningCaptureFen[] = "4k3/8/8/3q4/4P3/8/8/4K3 w - -";
constexpr char kMiddleGameFen[] = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";

class ProbeTest : public SearchTest {
 protected:
  // A second board on the same position, for computing what a probe should give.
  CSearchContext& Reference(const std::string& fen) {
    reference_ = std::make_unique<CSearchContext>();
    EXPECT_TRUE(reference_->position.SetupFromFen(fen.c_str()));
    reference_->ClearKeyHistory();
    reference_->nodes = 0;
    return *reference_;
  }
  int LegalMoves() {
    int legal = 0;
    ForEachLegalMove(board_->position, [&](Move) { ++legal; });
    return legal;
  }
  std::unique_ptr<CSearchContext> reference_;
};

TEST_F(ProbeTest, IterativeDeepeningRunsEveryDepthUpToTheLimit) {
  for (const char* fen : {kMiddleGameFen, search_test::kKiwipeteFen, search_test::kMateInTwoFen}) {
    SCOPED_TRACE(fen);
    board_ = std::make_unique<CSearchContext>();  // no table yet
    CSearchContext& board = Setup(fen);
    board.nodes = 12345;
    const int result = board.IterativeDeepening(4);
    EXPECT_EQ(board.iterationDepth, 5);
    EXPECT_EQ(board.ply, 0);

    // The same iterations by hand on a fresh table of the first generation.
    CSearchContext& manual = Reference(fen);
    manual.transTable = std::make_unique<CTransTable>(CTransTable::kSearchBucketCount);
    manual.transTable->generation = 1;
    int score = 0;
    for (int depth = 1; depth <= 4; ++depth) {
      manual.ClearKeyHistory();
      score = manual.Search(depth, -kNoValue, kNoValue, 0);
    }
    EXPECT_EQ(result, -score);
    EXPECT_EQ(board.nodes, manual.nodes);
  }
}

TEST_F(ProbeTest, IterativeDeepeningKeepsOneTableAndAgesItsEntries) {
  CSearchContext& board = Setup(kMiddleGameFen);
  board.IterativeDeepening(4);
  CTransTable* table = board.transTable.get();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->bucketCount, CTransTable::kSearchBucketCount);
  EXPECT_EQ(table->generation, 1);
  const int expected[] = {2, 3, 4, 5, 6, 1};
  for (int generation : expected) {
    board.IterativeDeepening(4);
    EXPECT_EQ(board.transTable.get(), table);
    EXPECT_EQ(table->generation, generation);
  }
}

TEST_F(ProbeTest, MateScoresThroughIterativeDeepening) {
  const std::pair<const char*, int> rows[] = {
      {search_test::kCheckmatedFen, 31999},
      {search_test::kMateInOneFen, -31998},
      {search_test::kMateInTwoFen, -31996},
      {search_test::kStalematedFen, 0},
  };
  for (const auto& [fen, expected] : rows) {
    SCOPED_TRACE(fen);
    CSearchContext& board = Setup(fen);
    EXPECT_EQ(board.IterativeDeepening(4), expected);
  }
}

// A number is no probe setting by itself: the option value that asks for the
// automatic depth (0) must not be taken for quiescence where a setting is meant.
static_assert(!std::is_convertible_v<int, CProbeSetting>);

// Each setting runs its own probe and returns minus its side-to-move value.
TEST_F(ProbeTest, DispatchBySettingNegatesTheSideToMoveValue) {
  const int settings[] = {-1, 0, 1, 2, 3, 5};
  for (const char* fen : {kWinningCaptureFen, kMiddleGameFen, "4k3/8/8/3q4/4P3/8/8/4K3 b - -"}) {
    for (int setting : settings) {
      SCOPED_TRACE(std::string(fen) + " setting " + std::to_string(setting));
      CSearchContext& board = Setup(fen);
      board.ply = 9;  // the dispatch starts every probe from an empty line
      const int probe = board.ProbeSearch(CProbeSetting(setting));
      EXPECT_EQ(board.ply, 0);

      CSearchContext& direct = Reference(fen);
      int value;
      if (setting == -1) {
        value = direct.QuietEval();
      } else if (setting == 0) {
        value = direct.Quiesce(-kInf, kInf);
      } else if (setting <= 3) {
        value = direct.FixedDepthSearch(setting, -kInf, kInf);
      } else {
        value = -direct.IterativeDeepening(setting);
      }
      EXPECT_EQ(probe, -value);
      EXPECT_NE(value, 0);
    }
  }
}

// Shallow probes add to the node counter; iterative deepening starts it over.
TEST_F(ProbeTest, OnlyDeepProbesResetTheNodeCounter) {
  constexpr int kEarlier = 1000000000;
  for (int setting : {-1, 0, 2}) {
    SCOPED_TRACE(setting);
    CSearchContext& board = Setup(kMiddleGameFen);
    board.nodes = kEarlier;
    board.ProbeSearch(CProbeSetting(setting));
    EXPECT_GE(board.nodes, kEarlier);
  }
  CSearchContext& board = Setup(kMiddleGameFen);
  board.nodes = kEarlier;
  board.ProbeSearch(CProbeSetting(4));
  EXPECT_GT(board.nodes, 0);
  EXPECT_LT(board.nodes, kEarlier / 10);
}

TEST_F(ProbeTest, CheckmatedSideToMoveByEverySetting) {
  const std::pair<int, int> rows[] = {{-1, kMateScore}, {0, kMateScore}, {1, kMateScore},
                                      {2, kMateScore},  {4, 31999},       {6, 31999}};
  for (const auto& [setting, expected] : rows) {
    SCOPED_TRACE(setting);
    CSearchContext& board = Setup(search_test::kCheckmatedFen);
    EXPECT_EQ(board.ProbeSearch(CProbeSetting(setting)), expected);
  }
}

// Once the deadline has passed, the fixed-depth and the main search end at
// their first look at the clock and raise the stop; without a deadline the
// same probe runs on.
TEST_F(ProbeTest, ProbesEndAtTheirFirstLookPastTheDeadline) {
  for (int setting : {3, 5}) {
    SCOPED_TRACE(setting);
    CSearchContext& board = Setup(search_test::kKiwipeteFen);
    board.ProbeSearch(CProbeSetting(setting));
    const int32_t fullNodes = board.nodes;
    ASSERT_GT(fullNodes, 2 * search::kStopPollNodes) << "a probe long enough to be cut";

    Setup(search_test::kKiwipeteFen);
    CSearchStop stop;
    board.stop = &stop;
    stop.Arm(0);  // long past
    board.ProbeSearch(CProbeSetting(setting));
    EXPECT_TRUE(stop.Stopped());
    EXPECT_FALSE(stop.Requested()) << "a passed deadline is no request";
    // The first look comes at node kStopPollNodes; unwinding then calls each
    // remaining move of the line once, and each call returns at once.
    EXPECT_LE(board.nodes, 2 * search::kStopPollNodes);
    EXPECT_EQ(board.ply, 0);
    board.stop = &NeverStop();
  }
}

struct EstimateRow {
  const char* fen;
  int replies;
  int bonus;  // 0: no legal reply, the estimate is a mate
};

TEST_F(ProbeTest, InCheckEstimateFromRepliesAndEvaluation) {
  const EstimateRow rows[] = {
      {search_test::kCheckmatedFen, 0, 0},
      {search_test::kStalematedFen, 0, 0},
      {"k7/8/8/8/8/8/8/R3K3 b - -", 2, 2600},
      {"k7/8/8/8/8/8/2Q1Q3/R3K1Q1 b - -", 2, 2600},  // so far behind that the estimate is 0
      {"4k3/8/8/8/8/8/8/4R1K1 b - -", 4, 2000},
      {"4k3/8/8/8/8/8/3R4/4R1K1 b - -", 2, 2600},
      {"4k3/8/8/8/8/8/8/4r1K1 w - -", 3, 2000},
  };
  for (const EstimateRow& row : rows) {
    SCOPED_TRACE(row.fen);
    CSearchContext& board = Setup(row.fen);
    ASSERT_EQ(LegalMoves(), row.replies);
    int expected = kMateScore;
    if (row.replies > 0) {
      expected = StandPat() + row.bonus;
      if (expected < 0) expected = 0;
    }
    EXPECT_EQ(board.InCheckEstimate(), expected);
  }
  // The row far behind clamps, the others do not.
  Setup("k7/8/8/8/8/8/2Q1Q3/R3K1Q1 b - -");
  EXPECT_LT(StandPat() + 2600, 0);
  EXPECT_EQ(board_->InCheckEstimate(), 0);
}

TEST_F(ProbeTest, QuietEvalAddsExchangesUnlessInCheck) {
  for (const char* fen : {kWinningCaptureFen, kMiddleGameFen, search_test::kKiwipeteFen, search_test::kStartFen}) {
    SCOPED_TRACE(fen);
    CSearchContext& board = Setup(fen);
    const int value = board.QuietEval();
    CSearchContext& direct = Reference(fen);
    const int e = direct.evaluator.Evaluate(direct.position);
    direct.evaluator.BuildAttackMaps(direct.position);
    EXPECT_EQ(value, (direct.position.SideToMove() == kBlack ? -e : e) +
                         direct.evaluator.BestCaptureGain(direct.position) -
                         direct.evaluator.ThreatPenalty(direct.position));
  }
  CSearchContext& board = Setup(kWinningCaptureFen);
  EXPECT_GT(board.QuietEval(), StandPat() + 700) << "the hanging queen counts";

  // In check it searches one ply from an empty line instead.
  for (const char* fen : {search_test::kCheckmatedFen, "4k3/8/8/8/8/8/3R4/4R1K1 b - -"}) {
    SCOPED_TRACE(fen);
    CSearchContext& checked = Setup(fen);
    checked.ply = 12;
    const int value = checked.QuietEval();
    EXPECT_EQ(checked.ply, 0);
    EXPECT_EQ(value, Reference(fen).FixedDepthSearch(1, -kInf, kInf));
  }
}

// Every probe of a varied set of positions ends with the line empty, inside
// the key history, with a score on the mate scale.
void ProbeEveryPosition(CSearchContext& board, int setting) {
  for (const std::string& fen : search_test::PerftSuiteFens()) {
    SCOPED_TRACE(fen);
    ASSERT_TRUE(board.position.SetupFromFen(fen.c_str()));
    CTransTable* table = board.transTable.get();
    const int score = board.ProbeSearch(CProbeSetting(setting));
    EXPECT_EQ(board.ply, 0);
    EXPECT_LE(score, kMateScore);
    EXPECT_GE(score, -kMateScore);
    if (table != nullptr) {
      EXPECT_EQ(board.transTable.get(), table);
    }
    for (int i = 200; i < kKeyHistorySize; ++i) ASSERT_EQ(board.keyHistory[i], 0u) << i;
  }
}

TEST_F(ProbeTest, DepthFiveProbesOfVariedPositions) { ProbeEveryPosition(*board_, 5); }

class ProbeSlow : public ProbeTest {};

TEST_F(ProbeSlow, DepthEightProbesOfVariedPositions) { ProbeEveryPosition(*board_, 8); }

}  // namespace
