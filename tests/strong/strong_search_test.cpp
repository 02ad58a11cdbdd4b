// The full-width search of Mode strong and its exchange evaluation: exchanges
// with x-rays and kings, mates by distance, draws by repetition, the
// fifty-move rule and bare material, the bare-king mating knowledge, limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/keys.h"
#include "eval/see.h"
#include "strong/strong_search.h"
#include "../search/search_test_support.h"

namespace {

// The move of `position` named by coordinate text (kNoMove when none is).
Move MoveNamed(CPosition& position, const std::string& text) {
  Move found = kNoMove;
  ForEachLegalMove(position, [&](Move m) {
    char buffer[8] = {};
    position.MoveToText(m, buffer);
    if (text == buffer) found = m;
  });
  return found;
}

// A position summed from the built-in weights' table, which the searches of
// these tests evaluate with.
CPosition PositionOf(const char* fen) {
  CPosition position;
  position.UsePieceSquareTable(BuiltInEvalWeights().PieceSquare());
  position.SetupFromFen(fen);
  return position;
}

struct ExchangeRow {
  const char* fen;
  const char* move;
  int threshold;
  bool atLeast;
};

TEST(StrongSearch, ExchangesCountEveryRecapture) {
  const ExchangeRow kRows[] = {
      // A pawn takes an undefended knight: +320.
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4d5", 320, true},
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", "e4d5", 321, false},
      // The queen takes a pawn its king's pawn defends: -850.
      {"4k3/2p5/3p4/8/8/8/8/3QK3 w - -", "d1d6", 0, false},
      {"4k3/2p5/3p4/8/8/8/8/3QK3 w - -", "d1d6", -850, true},
      // Rook takes a rook defended by a rook, with a second rook behind (x-ray): +500.
      {"3rk3/3r4/8/8/8/8/3R4/3RK3 w - -", "d2d7", 0, true},
      {"3rk3/3r4/8/8/8/8/3R4/3RK3 w - -", "d2d7", 1, false},
      // The king takes back only on a square the other side no longer covers.
      {"6k1/8/8/8/6q1/8/6P1/7K b - -", "g4g2", 0, false},
      {"6k1/1b6/8/8/6q1/8/6P1/7K b - -", "g4g2", 100, true},
      {"6k1/1b6/8/8/6q1/8/6P1/7K b - -", "g4g2", 101, false},
      // Castling wins nothing.
      {"4k3/8/8/8/8/8/8/4K2R w K -", "e1g1", 0, true},
  };
  for (const ExchangeRow& row : kRows) {
    SCOPED_TRACE(std::string(row.fen) + " " + row.move + " >= " + std::to_string(row.threshold));
    CPosition position = PositionOf(row.fen);
    const Move move = MoveNamed(position, row.move);
    ASSERT_NE(move, kNoMove);
    EXPECT_EQ(ExchangeAtLeast(position, move, row.threshold), row.atLeast);
  }
}

class StrongSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.Resize(16);
    search_ = std::make_unique<CStrongSearch>(table_);
  }
  StrongIteration Run(const char* fen, int depth, int64_t nodes = 0) {
    const CPosition root = PositionOf(fen);
    StrongLimits limits;
    limits.depth = depth;
    limits.nodes = nodes;
    return search_->Run(root, limits, nullptr, nullptr);
  }
  std::string BestMove(const char* fen, const StrongIteration& iteration) {
    CPosition position = PositionOf(fen);
    char text[8] = {};
    position.MoveToText(iteration.pv[0], text);
    return text;
  }
  CStrongTable table_;
  std::unique_ptr<CStrongSearch> search_;
};

// The search sums its root's piece-square totals from its own weights,
// whatever table the root was set up with (a game position set up before the
// weights changed): the same search either way.
TEST(StrongSearchWeights, TheRootIsSummedFromTheSearchsOwnWeights) {
  const char* fen = "rnbqkb1r/pppppppp/5n2/8/4P3/2N5/PPPP1PPP/R1BQKBNR b KQkq -";
  CEvalWeights strong;
  strong.LoadSet(WeightSet::kStrong);
  CPosition stale;  // summed from the built-in weights' table
  stale.UsePieceSquareTable(BuiltInEvalWeights().PieceSquare());
  stale.SetupFromFen(fen);
  CPosition fresh;
  fresh.UsePieceSquareTable(strong.PieceSquare());
  fresh.SetupFromFen(fen);
  ASSERT_NE(stale.MgTotal(), fresh.MgTotal());
  StrongLimits limits;
  limits.depth = 6;
  CStrongTable firstTable, secondTable;
  firstTable.Resize(16);
  secondTable.Resize(16);
  auto first = std::make_unique<CStrongSearch>(firstTable, strong);
  const StrongIteration fromStale = first->Run(stale, limits, nullptr, nullptr);
  auto second = std::make_unique<CStrongSearch>(secondTable, strong);
  const StrongIteration fromFresh = second->Run(fresh, limits, nullptr, nullptr);
  EXPECT_EQ(fromStale.score, fromFresh.score);
  EXPECT_EQ(first->Nodes(), second->Nodes());
}

TEST_F(StrongSearchTest, FindsMatesByDistanceAndKnowsTheEndOfTheGame) {
  struct Row {
    const char* fen;
    int depth;
    const char* move;  // "" when the root has no move
    int score;
  };
  const Row kRows[] = {
      {search_test::kMateInOneFen, 3, "a1a8", kMateScore - 1},
      {search_test::kMateInTwoFen, 5, "a2a7", kMateScore - 3},
      {"3k4/8/8/8/8/8/1R6/R6K w - -", 7, "", kMateScore - 5},
      {search_test::kCheckmatedFen, 4, "", -kMateScore},
      {search_test::kStalematedFen, 4, "", 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.fen);
    const StrongIteration result = Run(row.fen, row.depth);
    EXPECT_EQ(result.score, row.score);
    if (row.move[0] != '\0') {
      EXPECT_EQ(BestMove(row.fen, result), row.move);
    }
    if (row.score == -kMateScore || row.score == 0) {
      EXPECT_EQ(result.depth, 0);
    }
  }
}

TEST_F(StrongSearchTest, DrawsByBareMaterialTheFiftyMoveRuleAndRepetition) {
  // A lone knight cannot win: every line is a draw.
  EXPECT_EQ(Run("4k3/8/8/8/8/8/3N4/4K3 w - -", 6).score, 0);

  // A queen up, but one reversible move from the fifty-move rule: every
  // quiet move draws, and nothing can be taken.
  search_->rootHalfmoves = 99;
  EXPECT_EQ(Run("4k3/8/8/8/8/8/8/Q3K3 w - -", 4).score, 0);
  search_->rootHalfmoves = 0;
  EXPECT_GT(Run("4k3/8/8/8/8/8/8/Q3K3 w - -", 4).score, 500);

  // White's only move, Kg1, walks into a mate; when the game has already
  // been in the position after it, the move repeats it instead: a draw.
  const char* lost = "7k/8/8/8/8/1q6/r7/7K w - -";
  EXPECT_LE(Run(lost, 4).score, -kMateScore + 10);
  const uint64_t afterKg1 = PositionOf("7k/8/8/8/8/1q6/r7/6K1 b - -").FullKey();
  search_->gameKeys = {afterKg1, 1, 2};
  search_->rootHalfmoves = 3;
  EXPECT_EQ(Run(lost, 4).score, 0);
  // Too far back for the fifty-move counter: a capture came between.
  search_->rootHalfmoves = 2;
  EXPECT_LE(Run(lost, 4).score, -kMateScore + 10);
}

TEST_F(StrongSearchTest, DrivesTheBareKingToTheEdge) {
  CStrongSearch& search = *search_;
  struct Row {
    const char* centre;
    const char* edge;
  };
  const Row kRows[] = {
      {"8/8/8/3k4/8/8/8/KR6 w - -", "3k4/8/8/8/8/8/8/KR6 w - -"},
      {"8/8/8/3k4/8/8/8/KQ6 w - -", "k7/8/8/8/8/8/8/KQ6 w - -"},
      // Bishop and knight: the bishop's corner (light, a8 / h1) beats the other one.
      {"7k/8/8/8/8/8/8/4KBN1 w - -", "k7/8/8/8/8/8/8/4KBN1 w - -"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.edge);
    EXPECT_LT(search.StaticEval(PositionOf(row.centre), 0), search.StaticEval(PositionOf(row.edge), 0));
  }
}

TEST_F(StrongSearchTest, KeepsItsLimits) {
  const char* middleGame = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";
  EXPECT_EQ(Run(middleGame, 5).depth, 5);
  // The node limit cuts the search (the first iteration always completes).
  const StrongIteration cut = Run(middleGame, 0, 5000);
  EXPECT_GE(cut.depth, 1);
  EXPECT_LE(search_->Nodes(), 5000 + 1);
  // Every line the search reports is legal from the root.
  const StrongIteration deep = Run(middleGame, 8);
  CPosition position = PositionOf(middleGame);
  for (int i = 0; i < deep.pvLength; ++i) {
    char text[8] = {};
    position.MoveToText(deep.pv[i], text);
    ASSERT_TRUE(position.ApplyMoveText(text)) << "move " << i << " " << text;
  }
  // The clock's own limit, once passed, cuts even the first iteration: no
  // line, and the caller is told so.
  CSearchStop passed;
  passed.Arm(0);
  search_->firstIterationStop = &passed;
  EXPECT_EQ(Run(middleGame, 5).depth, 0);
  EXPECT_TRUE(search_->FirstIterationCut());
  search_->firstIterationStop = &NeverStop();
  EXPECT_EQ(Run(middleGame, 5).depth, 5);
  EXPECT_FALSE(search_->FirstIterationCut());
}

// MultiPV: every iteration's lines are ranked by score, each begins with a
// root move of its own among those allowed, the first is what Run returns.
TEST_F(StrongSearchTest, LinesRankedEachWithARootMoveOfItsOwn) {
  const struct {
    const char* fen;
    std::vector<std::string> rootMoves;
    int multiPv;
    size_t lines;
    const char* best;  // "" for any
  } kCases[] = {
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -", {}, 3, 3, ""},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -", {"e1g1", "d2d3"}, 3, 2, ""},
      // The mate comes first, whatever else is searched.
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", {}, 4, 4, "a1a8"},
      // More lines asked for than the root has moves.
      {"7k/8/8/8/p7/7p/P6P/7K w - -", {}, 5, 2, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.fen) + " multipv " + std::to_string(c.multiPv));
    CPosition root = PositionOf(c.fen);
    StrongLimits limits;
    limits.depth = 6;
    limits.multiPv = c.multiPv;
    for (const std::string& text : c.rootMoves) limits.rootMoves.push_back(MoveNamed(root, text));
    const StrongIteration best = search_->Run(root, limits, nullptr, nullptr);
    const std::vector<StrongIteration>& lines = search_->Lines();
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_EQ(best.score, lines.front().score);
    EXPECT_EQ(best.pv[0], lines.front().pv[0]);
    if (c.best[0] != '\0') {
      EXPECT_EQ(BestMove(c.fen, best), c.best);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].depth, 6);
      if (i > 0) {
        EXPECT_LE(lines[i].score, lines[i - 1].score) << "line " << i;
      }
      for (size_t j = 0; j < i; ++j) EXPECT_NE(lines[i].pv[0], lines[j].pv[0]) << "lines " << j << " and " << i;
      if (!limits.rootMoves.empty()) {
        EXPECT_NE(std::find(limits.rootMoves.begin(), limits.rootMoves.end(), lines[i].pv[0]), limits.rootMoves.end());
      }
    }
  }
}

}  // namespace
