// Mode strong on several threads as a GUI drives it: Threads and cpus, a node
// limit over all the threads, stop, ponderhit, resizing Threads and Hash,
// Clear Hash and ucinewgame between searches, quit during a search, and
// threads that use no processor time while the engine waits. Built with
// ThreadSanitizer (`make tsan`), a data race makes the engine exit with a
// non-zero status, which fails these tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "referee.h"

namespace {

constexpr int kSetUpTimeoutMs = 10000;
// Loose enough for the sanitizer builds on a loaded machine; the tight
// figures (stop within 10 ms) are measured by the bench program.
constexpr int kAnswerTimeoutMs = 60000;

std::string BestMoveOf(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("bestmove ", 0) == 0) return it->substr(9, it->find(' ', 9) - 9);
  return "";
}

// The figure after `field` in the last line that has one, -1 when none has.
long long LastFigure(const std::vector<std::string>& lines, const std::string& field) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::size_t at = it->find(" " + field + " ");
    if (at != std::string::npos) return std::stoll(it->substr(at + field.size() + 2));
  }
  return -1;
}

void Start(EngineProcess& engine, const std::string& setUp) {
  ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  ASSERT_TRUE(engine.Send("setoption name Mode value strong\n" + setUp + "isready"));
  ASSERT_TRUE(engine.ReadUntil("readyok", nullptr, kSetUpTimeoutMs));
}

// The processor time the engine has used so far, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command name (which ends with the last ')'): utime is the 12th, stime the 13th.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long long ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i)
    if (i >= 12) ticks += std::stoll(field);
  return ticks;
}

TEST(ProtocolStrongThreads, ANodeLimitCountsEveryThreadAndTheMoveIsLegal) {
  for (const char* option : {"threads", "cpus", "Threads"}) {
    SCOPED_TRACE(option);
    Referee referee("");
    ASSERT_TRUE(referee.Play("e2e4"));
    const ScriptResult result = RunEngineScript(std::string("setoption name Mode value strong\nsetoption name ") +
                                                option + " value 4\nsetoption name Hash value 16\n" +
                                                referee.PositionCommand() + "\ngo nodes 300000\n");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    const std::vector<std::string> lines = SplitLines(result.output);
    const long long nodes = LastFigure(lines, "nodes");
    // Every thread sees the others' nodes at most 1024 late.
    EXPECT_GE(nodes, 300000) << result.output;
    EXPECT_LE(nodes, 300000 + 4 * 1024) << result.output;
    EXPECT_GT(LastFigure(lines, "hashfull"), 0) << result.output;
    const std::string move = BestMoveOf(lines);
    EXPECT_TRUE(referee.Play(move)) << "illegal " << move << "\n" << result.output;
  }
}

TEST(ProtocolStrongThreads, StopPonderResizeClearAndQuitDuringASearch) {
  EngineProcess engine;
  Start(engine, "setoption name Threads value 8\nsetoption name Hash value 16\n");
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  std::vector<std::string> lines;

  // Every thread searches until stop, and the answer comes at once.
  ASSERT_TRUE(engine.Send("position startpos moves d2d4\ngo infinite"));
  EXPECT_FALSE(engine.ReadUntil("bestmove ", nullptr, 300));
  ASSERT_TRUE(engine.Send("stop"));
  ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerTimeoutMs));
  Referee afterD4("");
  ASSERT_TRUE(afterD4.Play("d2d4"));
  EXPECT_TRUE(afterD4.Play(BestMoveOf(lines)));

  // A pondering search on every thread becomes a timed one at ponderhit.
  lines.clear();
  ASSERT_TRUE(engine.Send("position startpos moves e2e4\ngo ponder wtime 1000 btime 1000"));
  EXPECT_FALSE(engine.ReadUntil("bestmove ", nullptr, 300));
  ASSERT_TRUE(engine.Send("ponderhit"));
  ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerTimeoutMs));

  // Threads and Hash resized, the table and the histories cleared, between searches.
  const char* const kBetween[] = {"setoption name Threads value 2", "setoption name Hash value 32",
                                  "setoption name Clear Hash", "ucinewgame", "setoption name Threads value 1",
                                  "setoption name Threads value 5"};
  for (const char* command : kBetween) {
    SCOPED_TRACE(command);
    lines.clear();
    ASSERT_TRUE(engine.Send(command));
    ASSERT_TRUE(engine.Send("position startpos moves g1f3\ngo depth 8"));
    ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerTimeoutMs));
    Referee referee("");
    ASSERT_TRUE(referee.Play("g1f3"));
    EXPECT_TRUE(referee.Play(BestMoveOf(lines)));
  }

  // quit during a search ends the process at once, helpers and all.
  ASSERT_TRUE(engine.Send("position startpos\ngo infinite"));
  EXPECT_FALSE(engine.ReadUntil("bestmove ", nullptr, 200));
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit(kAnswerTimeoutMs), 0);
}

TEST(ProtocolStrongThreads, IdleThreadsUseNoProcessorTime) {
  EngineProcess engine;
  Start(engine, "setoption name Threads value 8\nsetoption name Hash value 16\n");
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  ASSERT_TRUE(engine.Send("position startpos\ngo depth 8"));
  ASSERT_TRUE(engine.ReadUntil("bestmove ", nullptr, kAnswerTimeoutMs));
  const long long before = CpuTicks(engine.Pid());
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const long long idle = CpuTicks(engine.Pid()) - before;
  // Eight spinning threads would use 800 ticks of a hundred a second; a
  // sleeping engine next to none (a sanitizer's own thread wakes now and then).
  EXPECT_LE(idle, 10 * sysconf(_SC_CLK_TCK) / 100);
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit(kAnswerTimeoutMs), 0);
}

TEST(ProtocolStrongThreads, ClearHashAndUciNewGameStartTheNextSearchAfresh) {
  const std::string search = "position startpos moves e2e4 e7e5\ngo depth 9\n";
  const ScriptResult fresh = RunEngineScript(std::string("setoption name Mode value strong\n") + search);
  const std::string first = MaskTimes(fresh.output);
  ASSERT_FALSE(first.empty());
  for (const char* forget : {"setoption name Clear Hash\n", "ucinewgame\n"}) {
    SCOPED_TRACE(forget);
    const ScriptResult again = RunEngineScript(std::string("setoption name Mode value strong\n") +
                                               "position startpos moves d2d4\ngo depth 9\n" + forget + search);
    const std::string second = MaskTimes(again.output);
    // The second search prints what a fresh engine's first does.
    ASSERT_GE(second.size(), first.size());
    EXPECT_EQ(second.substr(second.size() - first.size()), first);
  }
}

}  // namespace
