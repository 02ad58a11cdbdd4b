// Shared fixture of the evaluation tests: every test has weights of its own,
// the built-in ones at level 2 with the tables built from them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "board/position.h"
#include "eval/eval_weights.h"
#include "eval/evaluator.h"
#include "eval/params.h"

// A position with an evaluator beside it, as a search context holds them,
// both reading `weights`.
struct EvalBoard {
  explicit EvalBoard(const CEvalWeights& weights) : evaluator(weights) {
    position.UsePieceSquareTable(weights.PieceSquare());
  }
  CPosition position;
  CEvaluator evaluator;
};

class DefaultEvalTest : public ::testing::Test {
 protected:
  CEvalWeights weights_;
};

// A board whose attack maps are built for each position a test sets up.
class AttackMapsFixture : public DefaultEvalTest {
 protected:
  void SetUp() override { board_ = std::make_unique<EvalBoard>(weights_); }
  const EvalBoard& Build(const char* fen) {
    board_->position.SetupFromFen(fen);
    board_->evaluator.BuildAttackMaps(board_->position);
    return *board_;
  }
  int ThreatOf(const char* fen) {
    const EvalBoard& b = Build(fen);
    return b.evaluator.ThreatPenalty(b.position);
  }
  std::unique_ptr<EvalBoard> board_;
};
