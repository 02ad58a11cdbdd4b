// Shared fixture of the evaluation tests: every test starts and ends with the
// built-in weights, level 2 and the tables built from them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "board/board.h"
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

// A board whose attack maps are built for each position a test sets up.
class AttackMapsFixture : public DefaultEvalTest {
 protected:
  void SetUp() override {
    DefaultEvalTest::SetUp();
    board_ = std::make_unique<CBoard>();
  }
  const CBoard& Build(const char* fen) {
    board_->SetupFromFen(fen);
    board_->BuildAttackMaps();
    return *board_;
  }
  std::unique_ptr<CBoard> board_;
};
