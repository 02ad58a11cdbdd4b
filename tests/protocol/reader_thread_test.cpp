// The engine listens while it searches: stop, isready, quit, ponderhit and the
// end of input reach a running search; go infinite and go ponder answer only
// when told; go nodes counts expansions; the memory cap ends tree growth.
// Deadlines are generous on purpose (a loaded machine, ThreadSanitizer): the
// tight stop figure is measured by the bench program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"

namespace {

// Anything an engine must answer "at once" gets this long on a loaded machine.
constexpr int kAnswerMs = 20000;
constexpr char kMiddlegame[] =
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";
constexpr char kMateInOne[] = "position fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1";

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// An engine over pipes with the options set and `isready` answered.
class Engine {
 public:
  explicit Engine(const std::vector<std::string>& setUp = {}) {
    started = process.Start(QUILLMARE_ENGINE_PATH);
    for (const std::string& line : setUp) process.Send(line);
    process.Send("isready");
    started = started && process.ReadUntil("readyok", nullptr, kAnswerMs);
  }

  bool Send(const std::string& line) { return process.Send(line); }

  // Lines read until one starts with `prefix` (it included); empty when none
  // came within the deadline.
  std::vector<std::string> Until(const std::string& prefix, int ms = kAnswerMs) {
    std::vector<std::string> lines;
    if (!process.ReadUntil(prefix, &lines, ms)) lines.clear();
    return lines;
  }

  // True when nothing starting with `prefix` arrives within `ms`; what does
  // arrive is kept for the next reads.
  bool Silent(const std::string& prefix, int ms) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !process.ReadLine(line, static_cast<int>(left.count()))) return true;
      seen.push_back(line);
      if (line.rfind(prefix, 0) == 0) return false;
    }
  }

  // Processor time the engine has used so far, in milliseconds.
  long CpuMs() const {
    std::ifstream stat("/proc/" + std::to_string(process.Pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
    }
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
  }

  EngineProcess process;
  bool started = false;
  std::vector<std::string> seen;
};

// "bestmove <move>", or with the option Ponder "bestmove <move> ponder <move>".
bool IsMoveAnswer(const std::string& line) {
  if (line.rfind("bestmove ", 0) != 0) return false;
  const std::string rest = line.substr(std::string("bestmove ").size());
  const std::size_t space = rest.find(' ');
  const std::string move = rest.substr(0, space);
  if (move.size() != 4 && move.size() != 5) return false;
  if (space == std::string::npos) return true;
  const std::string ponder = rest.substr(space + 1);
  return ponder.rfind("ponder ", 0) == 0 && (ponder.size() == 11 || ponder.size() == 12);
}

// The node count of a progress line, or -1.
long NodesOf(const std::string& line) {
  const size_t at = line.find(" nodes ");
  return at == std::string::npos ? -1 : std::stol(line.substr(at + 7));
}

TEST(ReaderThread, StopEndsAnInfiniteSearchAtEveryProbeDepthAndWorkerCount) {
  struct Case {
    int probeDepth;
    int workers;
    const char* mctsAb;
  };
  const Case kCases[] = {{1, 1, "true"},  {3, 1, "true"},  {5, 1, "true"},  {1, 4, "true"}, {3, 4, "true"},
                         {5, 4, "true"},  {3, 1, "false"}, {5, 4, "false"}, {1, 8, "false"}, {5, 8, "true"}};
  // All at once: each case waits two seconds before its stop.
  std::vector<std::string> failures(std::size(kCases));
  std::vector<std::thread> runs;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    runs.emplace_back([&, i] {
      const Case c = kCases[i];
      Engine engine({std::string("setoption name mcts_ab value ") + c.mctsAb,
                     "setoption name probedepth value " + std::to_string(c.probeDepth),
                     "setoption name threads value " + std::to_string(c.workers), kMiddlegame});
      std::string& failure = failures[i];
      if (!engine.started) {
        failure = "no start";
        return;
      }
      engine.Send("go infinite");
      if (!engine.Silent("bestmove", 1000)) failure += "bestmove before isready; ";
      engine.Send("isready");
      if (engine.Until("readyok").empty()) failure += "no readyok during the search; ";
      if (!engine.Silent("bestmove", 1000)) failure += "bestmove before stop; ";
      engine.Send("stop");
      const std::vector<std::string> lines = engine.Until("bestmove");
      if (lines.empty() || !IsMoveAnswer(lines.back())) failure += "no bestmove after stop; ";
      engine.process.CloseInput();
      if (engine.process.WaitExit(kAnswerMs) != 0) failure += "no clean exit; ";
    });
  }
  for (std::thread& run : runs) run.join();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_EQ(failures[i], "") << "probe depth " << kCases[i].probeDepth << ", workers " << kCases[i].workers
                               << ", mcts_ab " << kCases[i].mctsAb;
  }
}

TEST(ReaderThread, QuitDuringASearchEndsTheProcessAtOnce) {
  for (const char* go : {"go infinite", "go depth 9", "go movetime 600000"}) {
    SCOPED_TRACE(go);
    Engine engine({"setoption name threads value 4", "setoption name probedepth value 4", kMiddlegame});
    ASSERT_TRUE(engine.started);
    engine.Send(go);
    Pause(300);
    engine.Send("quit");
    EXPECT_EQ(engine.process.WaitExit(kAnswerMs), 0);
  }
}

TEST(ReaderThread, InputClosingMidSearchAnswersAndExits) {
  for (const char* driver : {"true", "false"}) {
    for (const char* go : {"go infinite", "go ponder wtime 60000 btime 60000", "go movetime 300"}) {
      SCOPED_TRACE(std::string(driver) + ", " + go);
      Engine engine({std::string("setoption name mcts_ab value ") + driver, "setoption name threads value 4", kMiddlegame});
      ASSERT_TRUE(engine.started);
      engine.Send(go);
      Pause(200);
      engine.process.CloseInput();
      const std::vector<std::string> lines = engine.Until("bestmove");
      ASSERT_FALSE(lines.empty());
      EXPECT_TRUE(IsMoveAnswer(lines.back())) << lines.back();
      EXPECT_EQ(engine.process.WaitExit(kAnswerMs), 0);
    }
  }
}

TEST(ReaderThread, OtherLinesWaitForTheSearchAndRunInOrder) {
  // What the queued lines must print once the search is over.
  const ScriptResult alone = RunEngineScript("position startpos moves e2e4\ngo depth 1\n");
  ASSERT_EQ(alone.exitStatus, 0);

  Engine engine({kMiddlegame});
  ASSERT_TRUE(engine.started);
  engine.Send("go infinite");
  engine.Send("position startpos moves e2e4");
  engine.Send("go depth 1");  // a second go waits for the first search
  engine.Send("isready");
  const std::vector<std::string> ready = engine.Until("readyok");
  ASSERT_FALSE(ready.empty());
  for (const std::string& line : ready) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
  EXPECT_TRUE(engine.Silent("bestmove", 500));
  engine.Send("stop");
  const std::vector<std::string> first = engine.Until("bestmove");
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(IsMoveAnswer(first.back())) << first.back();
  std::string rest;
  engine.process.CloseInput();
  engine.process.ReadToEnd(rest, kAnswerMs);
  EXPECT_EQ(MaskTimes(rest), MaskTimes(alone.output));
  EXPECT_EQ(engine.process.WaitExit(kAnswerMs), 0);
}

TEST(ReaderThread, InfiniteSearchWaitsIdlyWhenItCanGrowNoMore) {
  struct Case {
    const char* why;
    std::vector<std::string> setUp;
    const char* answer;
  };
  const Case kCases[] = {
      {"mate at the root", {kMateInOne}, "bestmove a1a8"},
      {"no legal move", {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"}, "bestmove 0000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    Engine engine(c.setUp);
    ASSERT_TRUE(engine.started);
    engine.Send("go infinite");
    // Once the tree can grow no more the search waits idly: within the
    // deadline there comes a second that costs little processor time, and no
    // answer comes before stop. A search that spins never has such a second.
    bool idle = false;
    bool answered = false;
    for (int second = 0; second < kAnswerMs / 1000 && !idle && !answered; ++second) {
      const long before = engine.CpuMs();
      answered = !engine.Silent("bestmove", 1000);
      idle = engine.CpuMs() - before < 300;
    }
    EXPECT_FALSE(answered) << "an infinite search answered before stop";
    EXPECT_TRUE(idle) << "the waiting search spins";
    engine.Send("stop");
    const std::vector<std::string> lines = engine.Until("bestmove");
    ASSERT_FALSE(lines.empty());
    if (c.answer != nullptr) {
      EXPECT_EQ(lines.back(), c.answer);
    } else {
      EXPECT_TRUE(IsMoveAnswer(lines.back())) << lines.back();
    }
  }
}

TEST(ReaderThread, PonderhitTurnsPonderingIntoASearchOnTheGivenClock) {
  for (const char* driver : {"true", "false"}) {
    SCOPED_TRACE(driver);
    Engine engine({std::string("setoption name mcts_ab value ") + driver, "setoption name Ponder value true", kMiddlegame});
    ASSERT_TRUE(engine.started);
    // 1 s on the clock: about 30 ms to spend once the move is played.
    engine.Send("go ponder wtime 1000 btime 1000");
    EXPECT_TRUE(engine.Silent("bestmove", 1500)) << "a pondering search must not answer by itself";
    engine.Send("ponderhit");
    std::vector<std::string> lines = engine.Until("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(IsMoveAnswer(lines.back()));
    // Stop and ponderhit after the search has ended change nothing.
    engine.Send("ponderhit");
    engine.Send("stop");
    engine.Send("isready");
    lines = engine.Until("readyok");
    ASSERT_EQ(lines.size(), 1u) << lines.front();
    // Pondering can also end with stop (the GUI's move was another).
    engine.Send("go ponder wtime 1000 btime 1000");
    EXPECT_TRUE(engine.Silent("bestmove", 500));
    engine.Send("stop");
    lines = engine.Until("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(IsMoveAnswer(lines.back()));
  }
}

TEST(ReaderThread, GoNodesEndsAfterThatManyExpansions) {
  for (const char* driver : {"true", "false"}) {
    for (const char* go : {"go nodes 300", "go nodes 150 movetime 600000", "go nodes 120 wtime 600000 btime 600000"}) {
      SCOPED_TRACE(std::string(driver) + ", " + go);
      const ScriptResult result =
          RunEngineScript(std::string("setoption name mcts_ab value ") + driver + "\n" + kMiddlegame + "\n" + go + "\n");
      ASSERT_EQ(result.exitStatus, 0);
      const std::vector<std::string> lines = SplitLines(result.output);
      ASSERT_GE(lines.size(), 2u);
      const long limit = std::stol(std::string(go).substr(9));
      EXPECT_EQ(NodesOf(lines[lines.size() - 2]), limit) << lines[lines.size() - 2];
    }
  }
}

TEST(ReaderThread, GoMateEndsOnceItKnowsAMateThatShort) {
  // Nf6+ gxf6 Bxf7#: a mate in two moves.
  const std::string mateInTwo = "position fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";
  for (const char* go : {"go mate 2", "go mate 5", "go mate 1 movetime 300"}) {
    SCOPED_TRACE(go);
    Engine engine({mateInTwo});
    ASSERT_TRUE(engine.started);
    engine.Send(go);
    const std::vector<std::string> lines = engine.Until("bestmove");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "bestmove d5f6");
    EXPECT_NE(lines[lines.size() - 2].find(" score mate 2 "), std::string::npos) << lines[lines.size() - 2];
  }
  // A mate in one is asked for: the mate in two found at once is not enough,
  // the search looks on until it is stopped.
  Engine engine({mateInTwo});
  ASSERT_TRUE(engine.started);
  engine.Send("go mate 1");
  EXPECT_TRUE(engine.Silent("bestmove", 1000));
  engine.Send("stop");
  const std::vector<std::string> lines = engine.Until("bestmove");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "bestmove d5f6");
}

// A tree that fills Hash recycles itself: an infinite search goes on growing
// (busy, its expansion count rising, and the line saying so once), and a
// timed one runs to its clock instead of ending on the full pool.
TEST(ReaderThread, AFullNodePoolRecyclesItsTreeAndTheSearchGoesOn) {
  for (const char* driver : {"true", "false"}) {
    SCOPED_TRACE(driver);
    // Quiescence probes: room for a few hundred expansions, filled at once.
    Engine engine({std::string("setoption name mcts_ab value ") + driver, "setoption name Hash value 1",
                   "setoption name probedepth value -1", kMiddlegame});
    ASSERT_TRUE(engine.started);
    engine.Send("go infinite");
    // The expansion count of the last progress line read so far.
    auto expansions = [&engine] {
      for (auto line = engine.seen.rbegin(); line != engine.seen.rend(); ++line) {
        const size_t at = line->find(" nodes ");
        if (line->rfind("info score", 0) == 0 && at != std::string::npos) return std::stol(line->substr(at + 7));
      }
      return 0L;
    };
    EXPECT_TRUE(engine.Silent("bestmove", 3000));
    const long before = expansions();
    EXPECT_TRUE(engine.Silent("bestmove", 2500));
    EXPECT_GT(expansions(), before) << "the search waits instead of growing on";
    engine.Send("stop");
    const std::vector<std::string> lines = engine.Until("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(IsMoveAnswer(lines.back()));
    auto said = [](const std::vector<std::string>& read) {
      return std::count_if(read.begin(), read.end(), [](const std::string& line) {
        return line.rfind("info string tree full at ", 0) == 0;
      });
    };
    EXPECT_EQ(said(engine.seen) + said(lines), 1);

    // A clock of 3 s on the same full pool is spent, not cut short.
    engine.Send("go movetime 3000");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(engine.Until("bestmove", 60000).empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  }
}

}  // namespace
