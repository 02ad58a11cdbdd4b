// The bench signature guards search behaviour: it must be the same number on
// every machine and with any worker count. A change that alters the searches
// on purpose updates kExpectedSignature and quotes it in its commit message.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../protocol/engine_process.h"

namespace {

constexpr char kExpectedSignature[] = "Bench: 6160052";
// `bench strong`: the fixed-depth searches of Mode strong.
constexpr char kExpectedStrongSignature[] = "Bench: 686342";
// The last line of `bench` counts both families.
constexpr char kExpectedBothFamilies[] = "6846394";

// The "Bench: N" line of `quillmare bench <argument>`, and the count on its
// last line in `lastCount`.
std::string BenchLine(const std::string& workers, std::string* lastCount = nullptr) {
  EngineProcess engine;
  if (!engine.Start(QUILLMARE_ENGINE_PATH, {"bench", workers})) return "engine did not start";
  engine.CloseInput();
  std::string output;
  engine.ReadToEnd(output, 600000);
  EXPECT_EQ(engine.WaitExit(10000), 0);
  const std::size_t at = output.find("Bench: ");
  if (at == std::string::npos) return output;
  const std::string signature = output.substr(at, output.find('\n', at) - at);
  // The last line gives the signature again and the speed, as OpenBench's
  // pattern for "<N> nodes <M> nps" reads them.
  const std::size_t last = output.rfind('\n', output.size() - 2) + 1;
  std::smatch match;
  const std::string lastLine = output.substr(last);
  EXPECT_TRUE(std::regex_match(lastLine, match, std::regex("([0-9]+) nodes ([0-9]+) nps\n"))) << lastLine;
  if (!match.empty() && lastCount != nullptr) *lastCount = match[1].str();
  return signature;
}

TEST(BenchSignatureTest, SameNumbersWithOneAndFourWorkers) {
  for (const char* workers : {"1", "4"}) {
    SCOPED_TRACE(workers);
    std::string last;
    EXPECT_EQ(BenchLine(workers, &last), kExpectedSignature);
    EXPECT_EQ(last, kExpectedBothFamilies);
  }
}

TEST(BenchSignatureTest, StrongModeHasItsOwn) {
  std::string last;
  EXPECT_EQ(BenchLine("strong", &last), kExpectedStrongSignature);
  EXPECT_EQ("Bench: " + last, kExpectedStrongSignature);
}

}  // namespace
