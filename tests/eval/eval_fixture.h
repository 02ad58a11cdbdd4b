// Shared fixture of the evaluation tests: every test starts and ends with the
// built-in weights, level 2 and the tables built from them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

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
