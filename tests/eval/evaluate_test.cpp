// The evaluation levels and the terms of the tapered evaluation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/position.h"
#include "eval/params.h"
#include "eval_fixture.h"
#include "eval_positions.h"

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

struct PairRow {
  const char* fen;
  int mg, eg;
};

class EvaluationTest : public DefaultEvalTest {
 protected:
  void SetUp() override { board_ = std::make_unique<EvalBoard>(weights_); }
  EvalBoard& Setup(const char* fen) {
    board_->position.SetupFromFen(fen);
    return *board_;
  }
  // Runs the tapered evaluation, which leaves every term in the board.
  EvalBoard& EvaluateTerms(const char* fen) {
    Setup(fen);
    board_->evaluator.EvaluateTapered(board_->position);
    return *board_;
  }
  int Score(const char* fen) {
    Setup(fen);
    return board_->evaluator.Evaluate(board_->position);
  }
  void Set(int index, int value) { weights_.Set(index, static_cast<int16_t>(value)); }

  std::unique_ptr<EvalBoard> board_;
};

TEST_F(EvaluationTest, StartPositionAtEveryLevel) {
  struct Row {
    int level;
    const char* side;
    int expected;
  };
  const Row rows[] = {{1, "w", 11}, {1, "b", -11}, {2, "w", 11}, {2, "b", -11}, {0, "w", 0}, {0, "b", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE("level " + std::to_string(row.level) + " side " + row.side);
    weights_.SelectLevel(row.level);
    const std::string fen = std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ") + row.side + " KQkq -";
    EXPECT_EQ(Score(fen.c_str()), row.expected);
  }
}

TEST_F(EvaluationTest, StartPositionTerms) {
  const EvalBoard& b = EvaluateTerms(kStartFen);
  EXPECT_EQ(b.evaluator.phase, 64);
  EXPECT_EQ(b.evaluator.endGame, 0);
  for (int term = 0; term < kEvalTermCount; ++term) {
    if (term == kDevelopmentTerm) continue;
    EXPECT_EQ(b.evaluator.terms[term].mg, 0) << term;
    EXPECT_EQ(b.evaluator.terms[term].eg, 0) << term;
  }
  EXPECT_EQ(b.evaluator.terms[kDevelopmentTerm].mg, 11);
  EXPECT_EQ(b.evaluator.terms[kDevelopmentTerm].eg, 18);
}

TEST_F(EvaluationTest, Level0MaterialAndTotalByEndGameFlag) {
  weights_.SelectLevel(0);
  struct Row {
    const char* fen;
    bool endGame;
    int material;
  };
  const Row rows[] = {
      {"4kbn1/8/8/8/8/8/8/RNB3K1 w - -", true, 500},      // White 3 pieces, Black 2
      {"3qkbn1/8/8/8/8/8/8/RNB3K1 w - -", false, -400},   // both 3
      {"3qkbn1/pp6/8/8/8/8/8/RN4K1 b - -", true, -930},  // White 2
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    EvalBoard& b = Setup(row.fen);
    ASSERT_NE(b.position.MgTotal(), b.position.EgTotal());
    EXPECT_EQ(b.evaluator.EvaluateLevel0(b.position),
              (row.endGame ? b.position.EgTotal() : b.position.MgTotal()) + row.material);
    EXPECT_EQ(b.evaluator.endGame, row.endGame ? 1 : 0);
    EXPECT_EQ(b.evaluator.Evaluate(b.position), b.evaluator.EvaluateLevel0(b.position));
  }
}

// Levels 1 and 2 are two settings of one evaluation: each is kept as the
// level chosen and scores exactly as the other; level 0 scores otherwise.
TEST_F(EvaluationTest, EvaluateRunsTheSelectedLevel) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
  int scores[3] = {};
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    weights_.SelectLevel(level);
    EXPECT_EQ(weights_.Level(), level);
    EvalBoard& b = Setup(fen);
    const int expected = level == 0 ? b.evaluator.EvaluateLevel0(b.position) : b.evaluator.EvaluateTapered(b.position);
    scores[level] = b.evaluator.Evaluate(b.position);
    EXPECT_EQ(scores[level], expected);
  }
  EXPECT_EQ(scores[1], scores[2]);
  EXPECT_NE(scores[0], scores[1]);
}

TEST_F(EvaluationTest, PhaseAndEndGameFlag) {
  struct Row {
    const char* fen;
    int phase, endGame;
  };
  const Row rows[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 1},
      {"4k3/8/8/8/8/8/8/4KN2 w - -", 3, 1},
      {"rnbqkbnr/8/8/8/8/8/8/RNBQK3 w - -", 53, 0},
      {"qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - -", 64, 0},
      {"rn2k3/8/8/8/8/8/8/RNB1K3 w - -", 19, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    const EvalBoard& b = EvaluateTerms(row.fen);
    EXPECT_EQ(b.evaluator.phase, row.phase);
    EXPECT_EQ(b.evaluator.endGame, row.endGame);
  }
}

TEST_F(EvaluationTest, BareKingsScoreTheEndGameTotal) {
  EvalBoard& b = Setup("8/8/3k4/8/8/8/1K6/8 w - -");
  ASSERT_NE(b.position.EgTotal(), 0);
  EXPECT_EQ(b.evaluator.EvaluateTapered(b.position), b.position.EgTotal());
}

TEST_F(EvaluationTest, MaterialTerm) {
  Set(kParamQRR, 7);
  Set(kParamQRREG, 9);
  Set(kParamRM, 5);
  Set(kParamRMEG, 3);
  Set(kParamBishopWO, 4);
  Set(kParamBishopWOEG, 6);
  const PairRow rows[] = {
      {"4k3/8/8/8/8/8/8/2B1KB2 w - -", 2 * 295 + 34, 2 * 298 + 51},                 // bishop pair
      {"2b1kb2/8/8/8/8/8/8/2B1K3 w - -", -295 - 34, -298 - 51},                    // 1 - 2 bishops
      {"r3k2r/8/8/8/8/8/8/3QK3 w - -", 937 - 1000 + 7, 844 - 938 + 9},             // queen against rooks
      {"2b1kn2/8/8/8/8/8/8/3RK3 w - -", 500 - 295 - 301 + 5, 469 - 298 - 287 + 3},  // rook against minors
      {"rn1qkbnr/pp3ppp/8/8/8/8/PP3PPP/RNBQKBNR w KQkq -", 295 + 34 + 4, 298 + 51 + 6},  // open position
      {"rn1qkbnr/pp3ppp/8/4p3/4P3/8/PP3PPP/RNBQKBNR w KQkq -", 295 + 34, 298 + 51},    // locked e-pawns
      {"rn1qkbnr/pp1ppppp/8/8/8/8/PP1PPPPP/RNBQKBNR w KQkq -", 295 + 34, 298 + 51},      // seven pawns each
      {"4k3/8/8/8/8/8/8/4KN2 w - -", 0, 0},                                           // lone knight
      {"4k3/8/8/8/8/8/4P3/4KN2 w - -", 100 + 301, 100 + 287},
  };
  for (const PairRow& row : rows) {
    SCOPED_TRACE(row.fen);
    const EvalBoard& b = EvaluateTerms(row.fen);
    EXPECT_EQ(b.evaluator.terms[kMaterialTerm].mg, row.mg);
    EXPECT_EQ(b.evaluator.terms[kMaterialTerm].eg, row.eg);
  }
}

TEST_F(EvaluationTest, DevelopmentTerm) {
  const PairRow rows[] = {
      {kStartFen, 11, 18},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", -11, -18},
      // A bishop in front of the e2 pawn holds it back.
      {"rnbqkbnr/pppppppp/8/8/8/4B3/PPPPPPPP/RN1QKBNR b KQkq -", -11, -18},
      // Castled behind g2 and h2, e-pawn moved, against an uncastled side.
      {"rnbqk2r/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w kq -", 22, 36},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/RN2K3 w - -", 0, 0},  // end game
  };
  for (const PairRow& row : rows) {
    SCOPED_TRACE(row.fen);
    const EvalBoard& b = EvaluateTerms(row.fen);
    EXPECT_EQ(b.evaluator.terms[kDevelopmentTerm].mg, row.mg);
    EXPECT_EQ(b.evaluator.terms[kDevelopmentTerm].eg, row.eg);
  }
}

// The factor moves with the better side's score and counts only while positive.
TEST_F(EvaluationTest, DevelopmentAdvanceScalesTheFactor) {
  struct Row {
    int advance, mg;
  };
  const Row rows[] = {{0, 11}, {1, 11 - 9}, {2, 0}, {-1, 11 + 9}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.advance);
    Set(kParamDevelopAdvance, row.advance);
    EXPECT_EQ(EvaluateTerms(kStartFen).evaluator.terms[kDevelopmentTerm].mg, row.mg);
  }
}

TEST_F(EvaluationTest, MobilityTerms) {
  struct Row {
    const char* fen;
    EvalTerm term;
    int mg, eg;
  };
  const Row rows[] = {
      {"k7/8/8/8/3B4/8/8/4K3 w - -", kBishopMobilityTerm, 65, 65},
      {"k7/8/8/8/8/8/1n6/B3K3 w - -", kBishopMobilityTerm, 0, 0},  // a capture is not counted
      {"k7/8/8/8/8/8/n7/Q3K3 w - -", kQueenMobilityTerm, 11, 22},
      {"k7/8/8/8/8/8/N7/Q3K3 w - -", kQueenMobilityTerm, 10, 20},
      {"q3k3/8/8/8/8/8/8/4K3 w - -", kQueenMobilityTerm, -17, -34},
      {"k7/8/8/8/8/8/n7/R3K3 w - -", kRookTerm, 19 + 4, 3 + 12},
      {"k7/8/8/8/8/8/N7/R3K3 w - -", kRookTerm, 19 + 3, 3 + 9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    const EvalBoard& b = EvaluateTerms(row.fen);
    EXPECT_EQ(b.evaluator.terms[row.term].mg, row.mg);
    EXPECT_EQ(b.evaluator.terms[row.term].eg, row.eg);
  }
}

TEST_F(EvaluationTest, RookTerm) {
  const PairRow rows[] = {
      {"4k3/8/8/8/8/8/P7/RK6 w - -", -51, -39},                  // shut in by its king
      {"4k3/8/8/8/8/8/1P6/RK6 w - -", 19 + 7, 3 + 21},           // open a-file: no trap
      {"4k3/8/8/8/8/8/6PP/5K1R w - -", -51 + 1, -39 + 3},        // h1 with the king on f1
      {"4k3/8/8/8/8/8/6PP/6KR w - -", -51, -39},                 // and on g1
      {"4k3/R7/8/8/8/8/8/4K3 w - -", 19 + 16 + 14, 3 - 1 + 42},  // seventh rank
      {"4k3/8/8/8/8/8/P7/r3K3 w - -", -10 - 5, -8 - 15},         // black rook on a half-open file
      {"1kr5/1pp5/8/8/8/8/8/4K3 w - -", -5, -15},               // no trap away from the corner
      {"rk6/p7/8/8/8/8/8/4K3 w - -", 51, 39},                    // black rook shut in on a8
      {"4k3/8/8/8/8/8/r7/4K3 w - -", -19 - 16 - 14, -3 + 1 - 42},
  };
  for (const PairRow& row : rows) {
    SCOPED_TRACE(row.fen);
    const EvalBoard& b = EvaluateTerms(row.fen);
    EXPECT_EQ(b.evaluator.terms[kRookTerm].mg, row.mg);
    EXPECT_EQ(b.evaluator.terms[kRookTerm].eg, row.eg);
  }
}

TEST_F(EvaluationTest, KingSafetyTerm) {
  Set(kParamPawnCov, 1);
  Set(kParamPawnCovEG, 2);
  const PairRow rows[] = {
      // Shields g1: g2 f2 h3 = 7 points; e8: e7 d7 f7 = 8.
      {"1nb1k1n1/3ppp2/8/8/8/7P/5PP1/1NB1N1K1 w - -", -1, -2},
      // a1: a2 b2 = 8; h8: h7 g6 = 6.
      {"1nb3nk/7p/6p1/8/8/8/PP6/K1BNN3 w - -", 2, 4},
      // A king on the fourth rank has no shield at all.
      {"1nb1k1n1/3ppp2/8/8/6K1/8/5PP1/1NB1N3 w - -", -8, -16},
      // The white king's file has no pawn and Black has a rook; f2 h2 = 4 points.
      {"1nb1k1r1/3ppp2/8/8/8/8/5P1P/1NB1N1K1 w - -", -4, -8 - 20},
      // The black king's file holds only a white pawn and White has a queen.
      {"1nbk2n1/4pp2/8/8/8/8/3PPP2/1NBQ1NK1 w - -", 0, 20},
      {"4k3/3ppp2/8/8/8/8/8/4K3 w - -", 0, 0},  // end game
  };
  for (const PairRow& row : rows) {
    SCOPED_TRACE(row.fen);
    const EvalBoard& b = EvaluateTerms(row.fen);
    EXPECT_EQ(b.evaluator.terms[kKingSafetyTerm].mg, row.mg);
    EXPECT_EQ(b.evaluator.terms[kKingSafetyTerm].eg, row.eg);
  }
}

// The blend divides with truncation toward zero, which keeps a position and
// its colour-swapped twin exactly opposite.
TEST_F(EvaluationTest, BlendTruncatesTowardZero) {
  for (const char* fen : {"4k3/8/8/8/8/8/3P4/4KN2 b - -", "4k1n1/3p4/8/8/8/8/8/4K3 w - -"}) {
    SCOPED_TRACE(fen);
    EvalBoard& b = Setup(fen);
    const int score = b.evaluator.EvaluateTapered(b.position);
    int mg = b.position.MgTotal(), eg = b.position.EgTotal();
    for (const ScorePair& term : b.evaluator.terms) {
      mg += term.mg;
      eg += term.eg;
    }
    const int numerator = mg * b.evaluator.phase + eg * (64 - b.evaluator.phase);
    ASSERT_NE(numerator % 64, 0);
    const int magnitude = (numerator < 0 ? -numerator : numerator) / 64;
    EXPECT_EQ(score, numerator < 0 ? -magnitude : magnitude);
  }
}

// A position and its colour-mirrored twin score exactly opposite at every level.
class EvaluationMirrorTest : public DefaultEvalTest {
 protected:
  void ExpectOpposite(const std::vector<std::string>& fens) {
    auto board = std::make_unique<EvalBoard>(weights_);
    auto twin = std::make_unique<EvalBoard>(weights_);
    for (int level : {0, 1, 2}) {
      weights_.SelectLevel(level);
      for (const std::string& fen : fens) {
        board->position.SetupFromFen(fen.c_str());
        twin->position.SetupMirroredFromFen(fen.c_str());
        ASSERT_EQ(board->evaluator.Evaluate(board->position), -twin->evaluator.Evaluate(twin->position))
            << "level " << level << ": " << fen;
      }
    }
  }
};

TEST_F(EvaluationMirrorTest, SuitePositions) {
  const std::vector<std::string> fens = eval_test::SuiteFens();
  ASSERT_FALSE(fens.empty());
  ExpectOpposite(fens);
}

TEST_F(EvaluationMirrorTest, RandomPlayoutPositions) { ExpectOpposite(eval_test::PlayoutFens(400, 20240601)); }

}  // namespace
