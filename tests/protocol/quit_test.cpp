// Quit loses nothing: every line read before it runs, a search running or
// waiting when it comes answers as a stop would make it answer, and only then
// does the process end. Stop reaches the search or long debug command that
// runs when it is read. Deadlines are loose on purpose (a loaded machine, the
// sanitizer builds); the searches they cut would otherwise run for minutes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"

namespace {

constexpr int kAnswerMs = 20000;
constexpr char kMiddlegame[] =
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int CountPrefixed(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

bool IsMoveAnswer(const std::string& line) {
  const std::string move = line.rfind("bestmove ", 0) == 0 ? line.substr(9) : "";
  return move.size() == 4 || move.size() == 5;
}

// A working directory of its own for the commands that write report files.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/quillmare-quit-XXXXXX";
    path = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

TEST(Quit, EndsRunningAndWaitingSearchesWithTheirAnswers) {
  const struct {
    const char* script;
    int answers;  // bestmove lines before the process ends
    int ready;    // readyok lines
  } kCases[] = {
      // Each search alone would run for ten minutes, or until stop.
      {"position startpos\ngo movetime 600000\nquit\n", 1, 0},
      {"go infinite\nquit\n", 1, 0},
      {"go wtime 600000 btime 600000 movestogo 1\nquit\n", 1, 0},
      {"setoption name threads value 4\ngo infinite\nquit\n", 1, 0},
      {"setoption name mcts_ab value false\ngo movetime 600000\nquit\n", 1, 0},
      {"go ponder wtime 600000 btime 600000\nquit\n", 1, 0},
      // A search waiting behind another answers too; the lines between run,
      // those after quit do not.
      {"go movetime 600000\nposition startpos moves e2e4\ngo infinite\nisready\nquit\nisready\ngo depth 1\n", 2, 1},
      {"debug perft 12\ngo infinite\nquit\nuci\n", 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    const ScriptResult result = RunEngineScript(std::string(kMiddlegame) + "\n" + c.script);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    const std::vector<std::string> lines = SplitLines(result.output);
    EXPECT_EQ(CountPrefixed(lines, "bestmove "), c.answers) << result.output;
    EXPECT_EQ(CountPrefixed(lines, "readyok"), c.ready) << result.output;
    EXPECT_EQ(CountPrefixed(lines, "id name"), 0) << "a line after quit ran";
    // Every answer comes after a progress line of its own search.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("bestmove ", 0) != 0) continue;
      EXPECT_TRUE(IsMoveAnswer(lines[i])) << lines[i];
      ASSERT_GT(i, 0u);
      EXPECT_EQ(lines[i - 1].rfind("info score ", 0), 0u) << lines[i - 1];
    }
  }
}

TEST(Quit, ALineSentRightAfterTheAnswerStillRuns) {
  // The line and quit come together the moment the move is printed, while
  // the engine is still closing the search: ten times, every time.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    EngineProcess engine;
    ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
    engine.Send(kMiddlegame);
    engine.Send(round % 2 == 0 ? "go nodes 40" : "go movetime 100");
    ASSERT_TRUE(engine.ReadUntil("bestmove ", nullptr, kAnswerMs));
    engine.SendRaw("debug eval\nisready\nquit\n");
    std::string rest;
    engine.ReadToEnd(rest, kAnswerMs);
    EXPECT_NE(rest.find("\nscore "), std::string::npos) << rest;
    EXPECT_EQ(rest.substr(rest.size() >= 8 ? rest.size() - 8 : 0), "readyok\n") << rest;
    EXPECT_EQ(engine.WaitExit(kAnswerMs), 0);
  }
}

TEST(Stop, EndsTheSearchRunningWhenItIsReadEvenWithAnotherGoBehind) {
  // All three lines in one write: the stop is for the infinite search, and
  // the depth-limited one after it runs to its own end.
  EngineProcess engine;
  ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  engine.Send(kMiddlegame);
  engine.SendRaw("go infinite\ngo depth 1\nstop\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerMs)) << "the infinite search was not stopped";
  ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerMs)) << "the second search did not answer";
  EXPECT_EQ(CountPrefixed(lines, "bestmove "), 2);

  // A go and its stop sent the moment the last search answered: the stop is
  // for the new search, never lost on the old one.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    engine.Send("go nodes 30");
    ASSERT_TRUE(engine.ReadUntil("bestmove ", nullptr, kAnswerMs));
    engine.SendRaw("go infinite\nstop\n");
    ASSERT_TRUE(engine.ReadUntil("bestmove ", nullptr, kAnswerMs)) << "the stop was lost";
  }
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(kAnswerMs), 0);
}

TEST(Stop, LongDebugCommandsEndOnStopAndQuit) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string suite = std::string(QUILLMARE_SUITE_DIR) + "/win_at_chess_test.epd";
  const struct {
    const char* setUp;
    std::string command;
    const char* report;  // the line it ends with when stopped
  } kCases[] = {
      {"position startpos", "debug perft 12", "info string perft 12 stopped after "},
      // A minute a position, 300 positions.
      {"", "debug testepd 60000 " + suite, "Test Finalizado "},
  };
  for (const auto& c : kCases) {
    for (const char* ending : {"stop", "quit"}) {
      SCOPED_TRACE(c.command + ", " + ending);
      EngineProcess engine;
      ASSERT_TRUE(engine.Start("/bin/sh", {"-c", "cd " + scratch.path + " && exec " QUILLMARE_ENGINE_PATH}));
      if (c.setUp[0] != '\0') engine.Send(c.setUp);
      engine.Send(c.command);
      Pause(500);
      engine.Send(ending);
      engine.Send("isready");
      std::vector<std::string> lines;
      if (std::string(ending) == "stop") {
        ASSERT_TRUE(engine.ReadUntil("readyok", &lines, kAnswerMs)) << "the command did not end on stop";
        engine.CloseInput();
      } else {
        std::string rest;
        engine.ReadToEnd(rest, kAnswerMs);
        lines = SplitLines(rest);
        EXPECT_EQ(CountPrefixed(lines, "readyok"), 0) << "a line after quit ran";
      }
      EXPECT_EQ(CountPrefixed(lines, c.report), 1) << (lines.empty() ? "" : lines.back());
      EXPECT_EQ(engine.WaitExit(kAnswerMs), 0);
    }
  }
}

}  // namespace
