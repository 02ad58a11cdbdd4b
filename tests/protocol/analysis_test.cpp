// What analysis GUIs rely on: the move to ponder on after the best move,
// progress lines that keep coming while a search without a depth runs, and
// `go searchmoves`, which restricts the root and keeps the rest of its line.
// Deadlines are loose on purpose (a loaded machine, the sanitizer builds).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"

namespace {

constexpr int kAnswerMs = 20000;
constexpr char kMiddlegame[] =
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";

const char* const kDriverOptions[] = {"", "setoption name mcts_ab value false\n"};

std::string Output(const std::string& script) {
  const ScriptResult result = RunEngineScript(script);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
  return result.output;
}

// The moves of a progress line's principal variation.
std::vector<std::string> PvOf(const std::string& line) {
  std::vector<std::string> moves;
  const std::size_t at = line.find(" pv ");
  if (at == std::string::npos) return moves;
  std::istringstream words(line.substr(at + 4));
  for (std::string move; words >> move;) moves.push_back(move);
  return moves;
}

TEST(PonderMove, TheAnswerNamesTheExpectedReplyWhenPonderIsOn) {
  for (const char* driver : kDriverOptions) {
    SCOPED_TRACE(driver);
    const std::string script = std::string(driver) + "position startpos moves e2e4\ngo depth 3\n";
    const std::vector<std::string> plain = SplitLines(MaskTimes(Output(script)));
    const std::vector<std::string> pondering =
        SplitLines(MaskTimes(Output("setoption name Ponder value true\n" + script)));
    ASSERT_GE(plain.size(), 2u);
    ASSERT_EQ(pondering.size(), plain.size());
    // The search is the same; only the answer says more.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end() - 1, pondering.begin()));
    const std::vector<std::string> pv = PvOf(plain[plain.size() - 2]);
    ASSERT_GE(pv.size(), 2u) << plain[plain.size() - 2];
    EXPECT_EQ(plain.back(), "bestmove " + pv[0]);
    EXPECT_EQ(pondering.back(), "bestmove " + pv[0] + " ponder " + pv[1]);
  }
  // A mate leaves nothing to ponder on.
  const std::string mate = Output("setoption name Ponder value true\nposition fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1\ngo depth 2\n");
  EXPECT_EQ(SplitLines(mate).back(), "bestmove a1a8");
}

// The rank of a "multipv" progress line, or 0 for a line without one.
int RankOf(const std::string& line) {
  const std::string prefix = "info multipv ";
  return line.rfind(prefix, 0) == 0 ? std::stoi(line.substr(prefix.size())) : 0;
}

// The score of a progress line in centipawns; a mate counts as far beyond.
long ScoreOf(const std::string& line) {
  const std::size_t at = line.find(" score ");
  std::istringstream words(line.substr(at + 7));
  std::string kind;
  long value = 0;
  words >> kind >> value;
  if (kind == "mate") return value > 0 ? 100000 - value : -100000 - value;
  return value;
}

TEST(MultiPv, EachReportShowsTheBestMovesInRankWithTheirOwnLines) {
  const struct {
    const char* setUp;
    int moves;  // legal moves at the root
  } kPositions[] = {
      {"position startpos moves e2e4", 20},
      {"position fen 7k/8/8/8/8/8/6PP/7K w - - 0 1", 5},
  };
  for (const char* driver : kDriverOptions) {
    for (const auto& position : kPositions) {
      SCOPED_TRACE(std::string(driver) + position.setUp);
      const std::string script = std::string(driver) + position.setUp + "\ngo depth 3\n";
      const std::vector<std::string> single = SplitLines(MaskTimes(Output(script)));
      // MultiPV 1 is the same output as without the option.
      EXPECT_EQ(SplitLines(MaskTimes(Output("setoption name MultiPV value 1\n" + script))), single);
      const int wanted = 8;
      const std::vector<std::string> multi =
          SplitLines(MaskTimes(Output("setoption name MultiPV value " + std::to_string(wanted) + "\n" + script)));
      ASSERT_FALSE(multi.empty());
      EXPECT_EQ(multi.back(), single.back()) << "the search itself is the same";
      const int perReport = std::min(wanted, position.moves);
      // Each report: ranks 1 to perReport, distinct first moves, scores that
      // do not rise; its first line is the single-line report.
      std::size_t reports = 0;
      for (std::size_t i = 0; i + 1 < multi.size(); i += static_cast<std::size_t>(perReport), ++reports) {
        ASSERT_LE(i + static_cast<std::size_t>(perReport), multi.size() - 1) << "a report cut short";
        std::set<std::string> firstMoves;
        for (int k = 0; k < perReport; ++k) {
          const std::string& line = multi[i + static_cast<std::size_t>(k)];
          EXPECT_EQ(RankOf(line), k + 1) << line;
          firstMoves.insert(PvOf(line).at(0));
          if (k > 0) {
            EXPECT_LE(ScoreOf(line), ScoreOf(multi[i + static_cast<std::size_t>(k) - 1])) << line;
          }
        }
        EXPECT_EQ(firstMoves.size(), static_cast<std::size_t>(perReport));
        ASSERT_LT(reports, single.size() - 1);
        std::string first = multi[i];
        first.erase(5, std::string("multipv 1 ").size());
        EXPECT_EQ(first, single[reports]);
      }
      EXPECT_EQ(reports, single.size() - 1) << "one report for each single line";
    }
  }
}

TEST(Progress, ALineAtLeastOnceASecondInASearchWithoutADepth) {
  const struct {
    const char* why;
    std::string setUp;
  } kCases[] = {
      // Taking the queen stays best: the best move never changes.
      {"steady best move", "position fen 4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1"},
      {"steady best move, bound-based driver",
       "setoption name mcts_ab value false\nposition fen 4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1"},
      // The tree soon fills the memory cap and the search waits for stop.
      {"full tree", std::string("setoption name Hash value 1\n") + kMiddlegame},
      {"full tree, bound-based driver",
       std::string("setoption name mcts_ab value false\nsetoption name Hash value 1\n") + kMiddlegame},
  };
  // All at once: each case watches its engine for five and a half seconds.
  std::vector<std::string> failures(std::size(kCases));
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    runs.emplace_back([&, i] {
      std::string& failure = failures[i];
      EngineProcess engine;
      if (!engine.Start(QUILLMARE_ENGINE_PATH)) {
        failure = "no start";
        return;
      }
      engine.Send(kCases[i].setUp);
      engine.Send("isready");
      if (!engine.ReadUntil("readyok", nullptr, kAnswerMs)) failure += "no readyok; ";
      engine.Send("go infinite");
      // The lines of the first second and a half are not counted: those of
      // the next four must come even though nothing changes.
      const auto start = std::chrono::steady_clock::now();
      const auto since = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      };
      int counted = 0;
      std::string line;
      while (since() < 5500 && engine.ReadLine(line, static_cast<int>(5500 - since()) + 1)) {
        if (line.rfind("bestmove", 0) == 0) failure += "an infinite search answered before stop; ";
        if (since() >= 1500 && line.rfind("info score ", 0) == 0) ++counted;
      }
      if (counted < 2) failure += std::to_string(counted) + " progress lines in four seconds; ";
      engine.Send("stop");
      if (!engine.ReadUntil("bestmove ", nullptr, kAnswerMs)) failure += "no bestmove after stop; ";
    });
  }
  for (std::thread& run : runs) run.join();
  for (std::size_t i = 0; i < std::size(kCases); ++i) EXPECT_EQ(failures[i], "") << kCases[i].why;
}

TEST(SearchMoves, TheRootKeepsTheListedMovesAndTheLineGoesOn) {
  for (const char* driver : kDriverOptions) {
    SCOPED_TRACE(driver);
    const std::set<std::string> allowed = {"a2a3", "h2h4"};
    // The depth after the list is read; a later search sees every move again.
    const std::string output =
        Output(std::string(driver) + "position startpos\ngo searchmoves a2a3 h2h4 depth 3\ngo depth 2\n");
    const std::size_t firstAnswer = output.find("bestmove ");
    ASSERT_NE(firstAnswer, std::string::npos);
    const std::size_t cut = output.find('\n', firstAnswer) + 1;
    const std::vector<std::string> restricted = SplitLines(output.substr(0, cut));
    for (const std::string& line : restricted) {
      const std::string first = line.rfind("bestmove ", 0) == 0 ? line.substr(9) : PvOf(line).at(0);
      EXPECT_EQ(allowed.count(first), 1u) << line;
    }
    EXPECT_EQ(MaskTimes(output.substr(cut)), MaskTimes(Output(std::string(driver) + "position startpos\ngo depth 2\n")))
        << "the restricted tree leaked into the next search";

    // A clock or `infinite` after the moves counts too.
    EngineProcess engine;
    ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
    engine.Send(std::string(driver) + "position startpos");
    engine.Send("go searchmoves b1a3 g1h3 infinite");
    std::vector<std::string> lines;
    EXPECT_FALSE(engine.ReadUntil("bestmove ", &lines, 1000)) << "infinite was not read after the moves";
    engine.Send("stop");
    ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerMs));
    const std::string move = lines.back().substr(9);
    EXPECT_TRUE(move == "b1a3" || move == "g1h3") << lines.back();
  }
}

}  // namespace
