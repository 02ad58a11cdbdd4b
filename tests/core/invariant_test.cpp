// A broken invariant in a checked build says where and what before it aborts.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/invariant.h"

namespace {

// The check writes to standard output, the engine's only stream; the dying
// child sends that to standard error, where the death test reads.
void FailACheck() {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  const int pieces = 2;
  QUILLMARE_ASSERT(pieces + 1 == 2);
}

TEST(InvariantDeathTest, NamesFileLineAndCondition) {
  if (!kCheckInvariants) GTEST_SKIP() << "checks are compiled out of this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(FailACheck(), "info string assertion failed: .*invariant_test\\.cpp:[0-9]+: pieces \\+ 1 == 2");
}

TEST(Invariant, AHoldingCheckCostsNothingAndSaysNothing) {
  testing::internal::CaptureStdout();
  QUILLMARE_ASSERT(1 + 1 == 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
