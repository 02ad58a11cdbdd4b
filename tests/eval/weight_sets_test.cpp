// The built-in weight sets: the strong set is exactly the shipped fitted file,
// and going back to the defaults undoes it (and a file loaded before).
#include <gtest/gtest.h>

#include <string>

#include "core/silenced_stdout.h"
#include "eval/eval_weights.h"

namespace {

TEST(WeightSets, StrongIsTheFittedFileAndBuiltInTheDefaults) {
  CEvalWeights weights;
  auto Weights = [&weights] { return weights.Values(); };
  weights.LoadSet(WeightSet::kBuiltIn);
  EXPECT_EQ(Weights(), kBuiltInParamValues);
  {
    CSilencedStdout quiet;
    weights.LoadFile((std::string(QUILLMARE_SOURCE_DIR) + "/params/tuned.txt").c_str());
  }
  const std::array<int16_t, kParamCount> fitted = Weights();
  EXPECT_NE(fitted, kBuiltInParamValues);

  weights.LoadSet(WeightSet::kBuiltIn);
  EXPECT_EQ(Weights(), kBuiltInParamValues);
  weights.LoadSet(WeightSet::kStrong);
  EXPECT_EQ(Weights(), fitted);
  weights.LoadSet(WeightSet::kBuiltIn);
  EXPECT_EQ(Weights(), kBuiltInParamValues);
}

}  // namespace
