// The worker pool as a GUI exercises it: eight workers under both drivers,
// the worker count changed between searches, and input ending while the pool
// is idle. Built with ThreadSanitizer (`make tsan`), any data race makes the
// engine exit with a non-zero status, which fails these tests.
#include <gtest/gtest.h>

#include <string>

#include "engine_process.h"

namespace {

constexpr int kTimeoutMs = 240000;

int CountLines(const std::string& output, const std::string& prefix) {
  int count = 0;
  size_t at = 0;
  while (at < output.size()) {
    if (output.compare(at, prefix.size(), prefix) == 0) ++count;
    const size_t end = output.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return count;
}

TEST(ProtocolThreads, EightWorkersBothDriversAndCountChanges) {
  const std::string script =
      "setoption name threads value 8\n"
      "position startpos moves e2e4 e7e5\n"
      "go depth 2\n"
      "setoption name MCTS_AB value false\n"
      "go depth 1\n"
      "setoption name threads value 3\n"
      "position startpos moves d2d4\n"
      "go depth 1\n"
      "setoption name MCTS_AB value true\n"
      "setoption name probedepth value 4\n"
      "go depth 2\n"
      "setoption name cpus value 8\n"
      "setoption name probedepth value -1\n"
      "go movetime 200\n"
      "setoption name threads value 0\n"
      "go depth 2\n"
      "setoption name threads value 8\n"
      "isready\n";
  const ScriptResult result = RunEngineScript(script, kTimeoutMs);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(CountLines(result.output, "bestmove "), 6) << result.output;
  EXPECT_EQ(CountLines(result.output, "readyok"), 1);
}

TEST(ProtocolThreads, InputEndsWhileThePoolIsIdle) {
  for (const char* count : {"1", "2", "8", "256"}) {
    SCOPED_TRACE(count);
    const ScriptResult result = RunEngineScript(std::string("setoption name threads value ") + count + "\n", kTimeoutMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "");
  }
}

}  // namespace
