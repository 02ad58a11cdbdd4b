// The built-in weight sets: the strong set is exactly the shipped fitted file,
// and going back to the defaults undoes it (and a file loaded before).
#include <gtest/gtest.h>

#include <string>

#include "core/silenced_stdout.h"
#include "eval/params.h"
#include "eval/weight_sets.h"

namespace {

std::array<int16_t, kParamCount> Weights() {
  std::array<int16_t, kParamCount> values{};
  for (int i = 0; i < kParamCount; ++i) values[i] = ParamTable[i].value;
  return values;
}

TEST(WeightSets, StrongIsTheFittedFileAndBuiltInTheDefaults) {
  LoadWeightSet(WeightSet::kBuiltIn);
  EXPECT_EQ(Weights(), kBuiltInParamValues);
  {
    CSilencedStdout quiet;
    LoadParamFile((std::string(QUILLMARE_SOURCE_DIR) + "/params/tuned.txt").c_str());
  }
  const std::array<int16_t, kParamCount> fitted = Weights();
  EXPECT_NE(fitted, kBuiltInParamValues);

  LoadWeightSet(WeightSet::kBuiltIn);
  EXPECT_EQ(Weights(), kBuiltInParamValues);
  LoadWeightSet(WeightSet::kStrong);
  EXPECT_EQ(Weights(), fitted);
  LoadWeightSet(WeightSet::kBuiltIn);
  EXPECT_EQ(Weights(), kBuiltInParamValues);
}

}  // namespace
