// Quiescence and fixed-depth search: stand pat, evasions, mates, stalemate,
// repetition, king captures, depth guards and the key history of the line.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "search/search_internal.h"
#include "search_test_support.h"

namespace {

using search_test::SearchTest;

constexpr int kInf = 32001;
// Black in check from a knight; the only evasion, Rxb6, loses the rook to Qxb6.
constexpr char kLosingEvasionFen[] = "k7/2Q5/1N6/8/8/8/1r6/7K b - -";
// White to move can take the black king: the last move left it in check.
constexpr char kKingEnPriseFen[] = "4k3/8/8/8/8/8/8/4RK2 w - -";
// White wins a queen for a pawn with exd5.
constexpr char kWinningCaptureFen[] = "4k3/8/8/3q4/4P3/8/8/4K3 w - -";

using QuiesceTest = SearchTest;

TEST_F(QuiesceTest, EmptyWindowReturnsAlphaWithoutCountingANode) {
  const std::pair<int, int> windows[] = {{5, 5}, {10, -3}, {-kInf, -kInf}};
  CSearchContext& board = Setup(kWinningCaptureFen);
  for (const auto& [alpha, beta] : windows) {
    SCOPED_TRACE(std::to_string(alpha) + " " + std::to_string(beta));
    EXPECT_EQ(board.Quiesce(alpha, beta), alpha);
    EXPECT_EQ(board.nodes, 0);
    EXPECT_EQ(board.ply, 0);
  }
}

TEST_F(QuiesceTest, QuietPositionReturnsTheLargerOfAlphaAndStandPat) {
  for (const char* fen : {search_test::kStartFen, "4k3/8/8/8/8/8/4P3/4K3 b - -", search_test::kStalematedFen}) {
    SCOPED_TRACE(fen);
    CSearchContext& board = Setup(fen);
    const int standPat = StandPat();
    EXPECT_EQ(board.Quiesce(-kInf, kInf), standPat);
    EXPECT_EQ(board.Quiesce(standPat + 5, kInf), standPat + 5);
    // Stand pat at or above beta fails high with the stand-pat itself.
    EXPECT_EQ(board.Quiesce(standPat - 20, standPat - 10), standPat);
    EXPECT_EQ(board.nodes, 3);
    EXPECT_EQ(board.ply, 0);
  }
}

TEST_F(QuiesceTest, StalemateIsNotRecognised) {
  CSearchContext& board = Setup(search_test::kStalematedFen);
  const int standPat = StandPat();
  ASSERT_LT(standPat, -500);
  EXPECT_EQ(board.Quiesce(-kInf, kInf), standPat);
}

TEST_F(QuiesceTest, ResolvesCaptures) {
  CSearchContext& board = Setup(kWinningCaptureFen);
  const int standPat = StandPat();
  const int score = board.Quiesce(-kInf, kInf);
  EXPECT_GT(score, standPat + 700);
  EXPECT_EQ(board.ply, 0);
}

TEST_F(QuiesceTest, CheckmatedSideScoresMinusMateLessItsDistance) {
  CSearchContext& board = Setup(search_test::kCheckmatedFen);
  EXPECT_EQ(board.Quiesce(-kInf, kInf), -kMateScore);
  EXPECT_EQ(board.ply, 0);
  // Mated three plies below the probe's root: a farther mate, a higher score.
  board.ClearKeyHistory();
  board.ply = 3;
  EXPECT_EQ(board.Quiesce(-kInf, kInf), 3 - kMateScore);
  EXPECT_EQ(board.ply, 3);
}

TEST_F(QuiesceTest, InCheckTheStandPatStillBoundsTheResult) {
  CSearchContext& board = Setup(kLosingEvasionFen);
  ASSERT_TRUE(board.position.InCheck());
  const int standPat = StandPat();
  EXPECT_EQ(board.Quiesce(-kInf, kInf), standPat);
  // In check a stand pat above beta does not cut, yet it bounds the result.
  EXPECT_EQ(board.Quiesce(standPat - 20, standPat - 10), standPat);
  EXPECT_EQ(board.ply, 0);
}

TEST_F(QuiesceTest, KeyRecordedOnTheLineScoresZero) {
  CSearchContext& board = Setup(kWinningCaptureFen);
  const int unrepeated = board.Quiesce(-kInf, kInf);
  ASSERT_NE(unrepeated, 0);
  board.nodes = 0;
  board.keyHistory[0] = board.NodeKey();
  board.ply = 1;
  EXPECT_EQ(board.Quiesce(-kInf, kInf), 0);
  EXPECT_EQ(board.nodes, 1);
  EXPECT_EQ(board.ply, 1);
  // Keys beyond the recorded ones do not count.
  board.ply = 0;
  EXPECT_EQ(board.Quiesce(-kInf, kInf), unrepeated);
}

TEST_F(QuiesceTest, KingLeftEnPriseScoresPlusMate) {
  CSearchContext& board = Setup(kKingEnPriseFen);
  EXPECT_EQ(board.Quiesce(-kInf, kInf), kMateScore);
  EXPECT_EQ(board.ply, 0);
  EXPECT_EQ(board.FixedDepthSearch(2, -kInf, kInf), kMateScore);
  EXPECT_EQ(board.ply, 0);
  // In check as well: the king is taken before any evasion is tried.
  CSearchContext& inCheck = Setup("4k2R/8/8/8/8/8/4r3/4K3 w - -");
  EXPECT_EQ(inCheck.Quiesce(-kInf, kInf), kMateScore);
  EXPECT_EQ(inCheck.ply, 0);
}

TEST_F(QuiesceTest, DeepLineStopsAtStandPat) {
  CSearchContext& board = Setup(kWinningCaptureFen);
  const int standPat = StandPat();
  board.ply = 200;
  EXPECT_EQ(board.Quiesce(standPat + 50, kInf), standPat);
  EXPECT_EQ(board.nodes, 1);
  EXPECT_EQ(board.ply, 200);
  board.ply = 199;
  EXPECT_GT(board.Quiesce(-kInf, kInf), standPat + 700);
  EXPECT_EQ(board.ply, 199);
}

using FixedDepthTest = SearchTest;

struct FixedRow {
  const char* fen;
  int depth;
  int expected;
};

TEST_F(FixedDepthTest, MatesStalemateAndKingCaptures) {
  const FixedRow rows[] = {
      // The mating check is searched again at depth 1; the mate is one ply away.
      {search_test::kMateInOneFen, 1, kMateScore - 1},
      {search_test::kCheckmatedFen, 1, -kMateScore},
      {search_test::kCheckmatedFen, 3, -kMateScore},
      {search_test::kStalematedFen, 1, 0},
      {search_test::kStalematedFen, 2, 0},
      {search_test::kMateInTwoFen, 3, kMateScore - 3},
      // A king left en prise is no mate with a distance: exactly +32000.
      {kKingEnPriseFen, 1, kMateScore},
  };
  for (const FixedRow& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " depth " + std::to_string(row.depth));
    CSearchContext& board = Setup(row.fen);
    EXPECT_EQ(board.FixedDepthSearch(row.depth, -kInf, kInf), row.expected);
    EXPECT_EQ(board.ply, 0);
  }
}

// The fixed-depth search over legal moves only, each made and its legality
// checked before it is searched (so no king is ever taken), with the same
// check extension, the same leaves and the same line of keys; the full window
// makes every value exact, so ordering and cutoffs cannot change it.
int LegalMovesFixedDepth(CSearchContext& board, int depth) {
  search::EnterNode(board, board.NodeKey());
  int best = -kInf, legal = 0;
  ForEachLegalMove(board.position, [&](Move) {
    ++legal;
    int score;
    if (board.position.InCheck())
      score = -LegalMovesFixedDepth(board, depth);
    else if (depth <= 1)
      score = -board.Quiesce(-kInf, kInf);
    else
      score = -LegalMovesFixedDepth(board, depth - 1);
    if (score > best) best = score;
  });
  search::LeaveNode(board);
  if (legal > 0) return best;
  return board.position.InCheck() ? board.ply - kMateScore : 0;
}

TEST_F(FixedDepthTest, ChessNineSixtyCastlingTakesNothing) {
  // Castling positions where the king keeps its cell (its move ends on the
  // king itself) or lands on its rook's cell; none holds a mate in reach.
  const char* const fens[] = {
      // Short castling becomes possible for both sides once their f-rooks move.
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
      // White castles short at once with the king staying on g1.
      "bq1b1rkr/pp3ppp/1n1pp3/2p5/4PP2/P4R2/NPP1P1PP/BQ1BN1KR w Hhf - 1 11",
      // Long castling keeps the king on c1 (or c8); short takes it to the g-file.
      "r1k4r/pppq1ppp/2n5/8/8/2N5/PPPQ1PPP/R1K4R w AHah - 0 1",
      // King and rook change places.
      "5kr1/pppppppp/8/8/8/8/PPPPPPPP/5KR1 w Gg - 0 1",
  };
  for (const char* fen : fens)
    for (int depth = 1; depth <= 3; ++depth) {
      SCOPED_TRACE(std::string(fen) + " depth " + std::to_string(depth));
      CSearchContext& board = Setup(fen);
      const int expected = LegalMovesFixedDepth(board, depth);
      ASSERT_EQ(board.ply, 0);
      EXPECT_LT(expected, kMateScore - 100);
      EXPECT_GT(expected, 100 - kMateScore);
      EXPECT_EQ(board.FixedDepthSearch(depth, -kInf, kInf), expected);
      EXPECT_EQ(board.ply, 0);
    }
}

TEST_F(FixedDepthTest, QuietMateInTwoNeedsThreePlies) {
  CSearchContext& board = Setup(search_test::kMateInTwoFen);
  EXPECT_LT(board.FixedDepthSearch(2, -kInf, kInf), 5000);
  EXPECT_EQ(board.FixedDepthSearch(3, -kInf, kInf), kMateScore - 3);
}

TEST_F(FixedDepthTest, CountsOneNodePerCall) {
  // Twenty replies, each a quiescence node without captures.
  CSearchContext& board = Setup(search_test::kStartFen);
  board.FixedDepthSearch(1, -kInf, kInf);
  EXPECT_EQ(board.nodes, 21);
}

TEST_F(FixedDepthTest, CutOffReturnsTheCuttingScore) {
  // The first reply already fails low against the window, and its bound
  // comes back as the cutting score: the mate is never reached.
  CSearchContext& board = Setup(search_test::kMateInOneFen);
  EXPECT_EQ(board.FixedDepthSearch(1, -kInf, 100), 100);
  EXPECT_EQ(board.ply, 0);
}

TEST_F(FixedDepthTest, DeepLineHandsOverToQuiescence) {
  for (const char* fen : {kWinningCaptureFen, search_test::kMateInOneFen, search_test::kCheckmatedFen}) {
    SCOPED_TRACE(fen);
    CSearchContext& board = Setup(fen);
    board.ply = 64;
    const int fixed = board.FixedDepthSearch(3, -kInf, kInf);
    const int fixedNodes = board.nodes;
    EXPECT_EQ(board.ply, 64);
    board.nodes = 0;
    EXPECT_EQ(fixed, board.Quiesce(-kInf, kInf));
    EXPECT_EQ(fixedNodes, board.nodes);
  }
}

}  // namespace
