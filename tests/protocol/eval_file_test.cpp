// Option EvalFile over pipes: a network file is loaded and Mode strong plays
// with it; a damaged, truncated or wrong-version file is refused with an info
// string that says why, and the network loaded before stays in use.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_process.h"
#include "nnue/nnue_test_support.h"

namespace {

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::string EngineOutput(const std::string& script) {
  const ScriptResult result = RunEngineScript(script);
  EXPECT_FALSE(result.timedOut) << script;
  EXPECT_EQ(result.exitStatus, 0) << script;
  return MaskTimes(result.output);
}

// The search lines and the answer of a fixed-depth Mode strong search.
constexpr char kSearch[] = "position startpos moves e2e4 c7c5\ngo depth 7\n";

TEST(ProtocolEvalFile, ABadFileIsRefusedWithItsReasonAndThePreviousNetworkPlays) {
  const std::string dir = testing::TempDir();
  const std::vector<uint8_t> good =
      nnue_test::SeededNetwork(nnue::NetworkShape{64, 2, nnue::kActivationSCReLU}, 21).Serialize();
  const std::string goodPath = dir + "eval_file_good.nnue";
  WriteBytes(goodPath, good);
  struct Bad {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  std::vector<uint8_t> flipped = good, truncated = good, versioned = good;
  flipped[5000] ^= 0x40;
  truncated.resize(truncated.size() / 2);
  versioned[4] = 2;
  const Bad bads[] = {{"corrupt", flipped, "checksum"},
                      {"truncated", truncated, "header implies"},
                      {"version", versioned, "version 2"}};

  const std::string setup = "setoption name Mode value strong\nsetoption name Use NNUE value true\n";
  const std::string loadGood = "setoption name EvalFile value " + goodPath + "\n";
  const std::string withGood = EngineOutput(setup + loadGood + kSearch);
  const std::string loaded = "info string EvalFile network " + goodPath + " (768 -> 64 x 2 -> 2, SCReLU)\n";
  const size_t loadedAt = withGood.find(loaded);
  ASSERT_NE(loadedAt, std::string::npos) << withGood;
  const std::string searchLines = withGood.substr(loadedAt + loaded.size());
  ASSERT_NE(searchLines.find("bestmove"), std::string::npos) << withGood;
  // The network decides the search: by hand it goes otherwise.
  EXPECT_NE(EngineOutput(setup + loadGood + "setoption name Use NNUE value false\n" + kSearch), withGood);

  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.name);
    const std::string badPath = dir + "eval_file_" + bad.name + ".nnue";
    WriteBytes(badPath, bad.bytes);
    const std::string output = EngineOutput(setup + loadGood + "setoption name EvalFile value " + badPath + "\n" + kSearch);
    const std::string refusal = "info string EvalFile " + badPath + " refused: ";
    const size_t at = output.find(refusal);
    ASSERT_NE(at, std::string::npos) << output;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    EXPECT_NE(line.find(bad.reason), std::string::npos) << line;
    EXPECT_NE(line.find("keeping " + goodPath), std::string::npos) << line;
    EXPECT_EQ(output.substr(output.find('\n', at) + 1), searchLines);
    std::remove(badPath.c_str());
  }
  std::remove(goodPath.c_str());
}

}  // namespace
