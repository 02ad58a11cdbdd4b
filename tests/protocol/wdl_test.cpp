// Option UCI_ShowWDL over pipes: off, the transcript is the one the engine
// prints without it; on, every progress line with a score carries
// " wdl W D L" right after it and nothing else changes.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

std::string Output(const std::string& script) {
  const ScriptResult result = RunEngineScript(script);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
  return result.output;
}

const char kOn[] = "setoption name UCI_ShowWDL value true\n";
const char kOff[] = "setoption name UCI_ShowWDL value false\n";

// Depth-limited searches, so that every run prints the same lines.
const char* const kScripts[] = {
    "position startpos moves e2e4\ngo depth 4\n",
    "setoption name mcts_ab value false\nposition startpos moves e2e4 e7e5\ngo depth 3\n",
    "setoption name MultiPV value 3\nposition fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9\n"
    "go depth 3\n",
    // A rook up, Black to move: the scores are for the side to move.
    "position fen 4k3/pppp4/8/8/8/8/PPPP4/R3K3 b - - 0 1\ngo depth 3\n",
    "setoption name Mode value strong\nposition startpos moves d2d4\ngo depth 6\n",
    "setoption name Mode value strong\nposition fen 4k3/pppp4/8/8/8/8/PPPP4/R3K3 b - - 0 1\ngo depth 5\n",
};

const std::regex kWdlAfterScore(R"( score (cp|mate) (-?\d+) wdl (\d+) (\d+) (\d+) )");

}  // namespace

TEST(ShowWdl, OffPrintsTodaysTranscriptAndOnAddsTheChancesAfterEveryScore) {
  for (const char* script : kScripts) {
    SCOPED_TRACE(script);
    const std::string plain = MaskTimes(Output(script));
    EXPECT_EQ(plain.find(" wdl "), std::string::npos);
    EXPECT_EQ(MaskTimes(Output(std::string(kOff) + script)), plain);
    // Set on and then off again: off.
    EXPECT_EQ(MaskTimes(Output(std::string(kOn) + kOff + script)), plain);

    const std::vector<std::string> shown = SplitLines(MaskTimes(Output(std::string(kOn) + script)));
    const std::vector<std::string> lines = SplitLines(plain);
    ASSERT_EQ(shown.size(), lines.size());
    int scored = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(" score ") == std::string::npos) {
        EXPECT_EQ(shown[i], lines[i]);
        continue;
      }
      ++scored;
      std::smatch match;
      ASSERT_TRUE(std::regex_search(shown[i], match, kWdlAfterScore)) << shown[i];
      // Without the chances the line is the one printed without the option.
      std::string stripped = shown[i];
      const std::size_t at = stripped.find(" wdl ");
      stripped.erase(at, stripped.find(' ', at + 5 + match[3].length() + match[4].length() + 2) - at);
      EXPECT_EQ(stripped, lines[i]);
      const int score = std::stoi(match[2]);
      const int win = std::stoi(match[3]), draw = std::stoi(match[4]), loss = std::stoi(match[5]);
      EXPECT_EQ(win + draw + loss, 1000) << shown[i];
      if (match[1] == "mate") {
        EXPECT_EQ(win, score > 0 ? 1000 : 0) << shown[i];
        EXPECT_EQ(loss, score > 0 ? 0 : 1000) << shown[i];
      } else if (score > 0) {
        EXPECT_GE(win, loss) << shown[i];
      } else if (score < 0) {
        EXPECT_LE(win, loss) << shown[i];
      }
    }
    EXPECT_GT(scored, 0);
  }
}

// A rook up is a likely win, and a likely loss for the side without it.
TEST(ShowWdl, TheSideToMovesChancesInBothModes) {
  const struct {
    const char* setUp;
    bool winning;
  } kCases[] = {
      {"position fen 4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1\ngo depth 3\n", true},
      {"position fen 4k3/pppp4/8/8/8/8/PPPP4/R3K3 b - - 0 1\ngo depth 3\n", false},
      {"setoption name Mode value strong\nposition fen 4k3/pppp4/8/8/8/8/PPPP4/R3K3 w - - 0 1\ngo depth 6\n", true},
      {"setoption name Mode value strong\nposition fen 4k3/pppp4/8/8/8/8/PPPP4/R3K3 b - - 0 1\ngo depth 6\n", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setUp);
    const std::vector<std::string> lines = SplitLines(Output(std::string(kOn) + c.setUp));
    ASSERT_GE(lines.size(), 2u);
    const std::string& last = lines[lines.size() - 2];
    std::smatch match;
    ASSERT_TRUE(std::regex_search(last, match, kWdlAfterScore)) << last;
    const int win = std::stoi(match[3]), loss = std::stoi(match[5]);
    EXPECT_GT(c.winning ? win : loss, 700) << last;
    EXPECT_LT(c.winning ? loss : win, 60) << last;
  }
}

// Mates and positions without a legal move: the result is certain.
TEST(ShowWdl, KnownResultsAreCertain) {
  const struct {
    const char* setUp;
    const char* expected;  // what the last progress line holds
  } kCases[] = {
      {"position fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1\ngo depth 2\n", " score mate 1 wdl 1000 0 0 "},
      // Black to move: Kb8, the only move, and Rh8 mates.
      {"position fen k7/8/1K6/8/8/8/8/7R b - - 0 1\ngo depth 2\n", " score mate -1 wdl 0 0 1000 "},
      {"position fen R6k/8/7K/8/8/8/8/8 b - - 0 1\ngo depth 2\n", " score mate 0 wdl 0 0 1000 "},
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo depth 2\n", " score cp 0 wdl 0 1000 0 "},
      {"setoption name Mode value strong\nposition fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1\ngo depth 4\n",
       " score mate 1 wdl 1000 0 0 "},
      {"setoption name Mode value strong\nposition fen R6k/8/7K/8/8/8/8/8 b - - 0 1\ngo depth 4\n",
       " score mate 0 wdl 0 0 1000"},
      {"setoption name Mode value strong\nposition fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo depth 4\n",
       " score cp 0 wdl 0 1000 0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setUp);
    const std::vector<std::string> lines = SplitLines(Output(std::string(kOn) + c.setUp));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE((lines[lines.size() - 2] + " ").find(c.expected), std::string::npos) << lines[lines.size() - 2];
  }
}
