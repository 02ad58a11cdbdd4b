// Shared fixture of the evaluation tests: every test starts and ends with the
// built-in weights, level 2 and the tables built from them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "board/position.h"
#include "eval/evaluator.h"
#include "eval/params.h"

// The weights as the program starts with them, taken before any test runs.
inline std::array<int16_t, kParamCount> SnapshotWeights() {
  std::array<int16_t, kParamCount> values{};
  for (int i = 0; i < kParamCount; ++i) values[i] = ParamTable[i].value;
  return values;
}
inline const std::array<int16_t, kParamCount> kStartUpWeights = SnapshotWeights();

inline void RestoreDefaultEvaluation() {
  for (int i = 0; i < kParamCount; ++i) ParamTable[i].value = kStartUpWeights[i];
  SelectEvalLevel(2);
}

class DefaultEvalTest : public ::testing::Test {
 protected:
  void SetUp() override { RestoreDefaultEvaluation(); }
  void TearDown() override { RestoreDefaultEvaluation(); }
};

// A position with an evaluator beside it, as a search context holds them.
struct EvalBoard {
  Position position;
  Evaluator evaluator;
};

// A board whose attack maps are built for each position a test sets up.
class AttackMapsFixture : public DefaultEvalTest {
 protected:
  void SetUp() override {
    DefaultEvalTest::SetUp();
    board_ = std::make_unique<EvalBoard>();
  }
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
