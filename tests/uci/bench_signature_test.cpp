// The bench signature guards search behaviour: it must be the same number on
// every machine and with any worker count. A change that alters the searches
// on purpose updates kExpectedSignature and quotes it in its commit message.
#include <gtest/gtest.h>

#include <string>

#include "../protocol/engine_process.h"

namespace {

constexpr char kExpectedSignature[] = "Bench: 6160052";
// `bench strong`: the fixed-depth searches of Mode strong.
constexpr char kExpectedStrongSignature[] = "Bench: 521763";

std::string BenchLine(const std::string& workers) {
  EngineProcess engine;
  if (!engine.Start(QUILLMARE_ENGINE_PATH, {"bench", workers})) return "engine did not start";
  engine.CloseInput();
  std::string output;
  engine.ReadToEnd(output, 600000);
  EXPECT_EQ(engine.WaitExit(10000), 0);
  const std::size_t at = output.find("Bench: ");
  if (at == std::string::npos) return output;
  return output.substr(at, output.find('\n', at) - at);
}

TEST(BenchSignatureTest, SameNumberWithOneAndFourWorkers) {
  EXPECT_EQ(BenchLine("1"), kExpectedSignature);
  EXPECT_EQ(BenchLine("4"), kExpectedSignature);
}

TEST(BenchSignatureTest, StrongModeHasItsOwn) { EXPECT_EQ(BenchLine("strong"), kExpectedStrongSignature); }

}  // namespace
