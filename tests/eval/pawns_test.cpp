// Pawn structure term and the file-pawn flags.
#include <gtest/gtest.h>

#include <memory>

#include "board/position.h"
#include "eval/params.h"
#include "eval_fixture.h"

namespace {

struct PawnRow {
  const char* fen;
  int mg, eg;
};

class PawnStructureTest : public DefaultEvalTest {
 protected:
  void SetUp() override {
    board_ = std::make_unique<EvalBoard>(weights_);
  }
  const EvalBoard& Pawns(const char* fen) {
    board_->position.SetupFromFen(fen);
    board_->evaluator.EvalPawns(board_->position);
    return *board_;
  }
  void ExpectRows(const PawnRow* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(rows[i].fen);
      const EvalBoard& b = Pawns(rows[i].fen);
      EXPECT_EQ(b.evaluator.terms[kPawnTerm].mg, rows[i].mg);
      EXPECT_EQ(b.evaluator.terms[kPawnTerm].eg, rows[i].eg);
    }
  }
  std::unique_ptr<EvalBoard> board_;
};

TEST_F(PawnStructureTest, WorkedExamples) {
  const PawnRow rows[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 0},
      {"4k3/pp3ppp/8/8/8/8/PP3PPP/4K3 w - -", 0, 0},  // mirrored structures
      {"4k3/8/4P3/8/8/8/8/4K3 w - -", 50, 98},         // passed on the sixth plus the wing
      {"4k3/8/8/8/8/4p3/8/4K3 w - -", -50, -98},
      {"4k3/pp6/8/8/8/8/2P5/4K3 w - -", 10 - 6 - 4, -8 - 13 - 6 + 1},
      {"4k3/pp6/8/8/8/2P5/2P5/4K3 w - -", -23, -38},
      {"4k3/p7/8/8/8/8/P1P5/4K3 w - -", -6, 14},
      // Two files with two pawns each: one doubled count of 2, all four passed.
      {"4k3/8/8/8/8/2P2P2/2P2P2/4K3 w - -", -10 - 10 - 23 + 4 + 12 + 4 + 12, 8 + 8 - 20 + 6 + 18 + 6 + 18},
      // d3 is isolated and backward, and so are both black pawns.
      {"4k3/8/8/2p1p3/8/3P4/P7/4K3 w - -", 4 - 5 - 10 + 5 + 5 + 5 + 5, 6 - 9 - 8 + 5 + 9 + 5 + 9},
      // An enemy pawn beside a pawn does not stop it from being passed.
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - -", 40 - 24, 60 - 36},
  };
  ExpectRows(rows, std::size(rows));
}

// With every other pawn weight at 0 the term shows the doubled count alone.
TEST_F(PawnStructureTest, DoubledPawnsCountExtraPawnsOverTheBoard) {
  for (int i = kParamIsolated1; i < kParamDoubled1; ++i) weights_.Set(i, 0);
  for (int i : {kParamPassed, kParamPassedEG, kParamBackPawn, kParamBackPawnEG, kParamMayoria, kParamMayoriaEG})
    weights_.Set(i, 0);
  weights_.Set(kParamDoubled1 + 3, -40);
  weights_.Set(kParamDoubledEG1 + 3, -41);
  weights_.SelectLevel(2);  // the passed-pawn bonus is a built table
  const PawnRow rows[] = {
      {"4k3/8/8/8/8/P7/P7/4K3 w - -", -13, -4},
      {"4k3/8/8/8/8/P1P5/P1P5/4K3 w - -", -23, -20},  // dw = 2, not twice dw = 1
      {"4k3/8/8/8/P7/P7/P7/4K3 w - -", -23, -20},
      {"4k3/8/8/8/P7/P7/P6P/4K2P w - -", -84, -5},
      {"4k3/8/8/8/P1P5/P1P5/P1P5/4K3 w - -", -40, -41},
      {"4k3/8/8/P7/P1P5/P1P5/P1P5/4K3 w - -", 0, 0},  // five and more score nothing
      {"4k3/p7/p7/8/8/8/8/4K3 w - -", 13, 4},
      {"4k3/p7/p7/8/8/8/P7/P3K3 w - -", 0, 0},
  };
  ExpectRows(rows, std::size(rows));
}

// Passed beats isolated, isolated beats connected, each by relative row.
TEST_F(PawnStructureTest, OneBonusPerPawnByRelativeRow) {
  for (int i : {kParamBackPawn, kParamBackPawnEG, kParamMayoria, kParamMayoriaEG}) weights_.Set(i, 0);
  for (int r = 0; r < 8; ++r) {
    weights_.Set(kParamIsolated1 + r, static_cast<int16_t>(100 + r));
    weights_.Set(kParamIsolatedEG1 + r, static_cast<int16_t>(200 + r));
    weights_.Set(kParamConnected1 + r, static_cast<int16_t>(300 + r));
    weights_.Set(kParamConnectedEG1 + r, static_cast<int16_t>(400 + r));
  }
  const PawnRow rows[] = {
      // a4 isolated against a black a5 blocker: neither is passed.
      {"4k3/8/8/p7/P7/8/8/4K3 w - -", 103 - 103, 203 - 203},
      // c3 is connected to b2 behind it; b2 has no pawn beside or behind it.
      {"4k3/p2p4/8/8/8/2P5/1P6/4K3 w - -", 302 - 101 - 101, 402 - 201 - 201},
      // b4 and c4 side by side; the black a- and d-pawns see both.
      {"4k3/p2p4/8/8/1PP5/8/8/4K3 w - -", 303 + 303 - 101 - 101, 403 + 403 - 201 - 201},
      // Black f5 beside g5, g5 beside f5: both connected (relative row 3).
      {"4k3/8/8/5pp1/8/8/4P2P/4K3 w - -", 101 + 101 - 303 - 303, 201 + 201 - 403 - 403},
  };
  ExpectRows(rows, std::size(rows));
}

TEST_F(PawnStructureTest, BackwardOnlyWhenBothSidesHaveTwoPawns) {
  for (int i = kParamIsolated1; i < kParamBackPawn; ++i) weights_.Set(i, 0);
  for (int i : {kParamPassed, kParamPassedEG, kParamMayoria, kParamMayoriaEG}) weights_.Set(i, 0);
  weights_.SelectLevel(2);
  const PawnRow rows[] = {
      {"4k3/8/8/2p5/8/3P4/P7/4K3 w - -", 0, 0},           // Black has one pawn
      {"4k3/8/8/2p1p3/8/3P4/P7/4K3 w - -", 5, 9},          // d3 and both black pawns
      {"4k3/8/8/2p5/8/3P4/2P5/4K3 w - -", 0, 0},           // c2 defends d3 (and black one pawn)
      {"4k3/8/8/2p1p3/8/3P4/2P5/4K3 w - -", 5 + 5, 9 + 9}, // d3 defended by c2; both black pawns
      {"4k3/8/8/2p1p3/8/2PP4/8/4K3 w - -", 5 + 5, 9 + 9},  // c3 and d3 side by side; both black pawns
  };
  ExpectRows(rows, std::size(rows));
}

TEST_F(PawnStructureTest, FilePawnFlags) {
  const EvalBoard& b = Pawns("4k3/1p1p4/8/8/3P4/8/P7/4K3 w - -");
  const int none[8] = {0, 0, 1, 0, 1, 1, 1, 1};
  const int whiteOnly[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  const int blackOnly[8] = {0, 1, 0, 0, 0, 0, 0, 0};
  for (int f = 0; f < 8; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(b.evaluator.filePawnFlags[0][f], none[f]);
    EXPECT_EQ(b.evaluator.filePawnFlags[1][f], whiteOnly[f]);
    EXPECT_EQ(b.evaluator.filePawnFlags[2][f], blackOnly[f]);  // the d-file has both colours: no flag
  }
}

}  // namespace
