// Mates over pipes with both drivers at their defaults on a game clock: the
// engine plays a shortest mating move it knows and reports the mate as
// "score mate N" (moves, negative when it is the side mated).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

struct MateRow {
  const char* name;
  const char* position;  // the rest of a `position` command
  std::set<std::string> moves;  // every shortest mating move; empty: any move
  const char* score;
};

const MateRow kMateRows[] = {
    // Issue reproduction: every root move that leads to some mate used to tie,
    // and the first in list order (e1e8) was played.
    {"queen takes the rook, mate in 1", "fen 1kr5/1pp1Q2R/1P3P2/p5N1/P4P2/2P2BK1/3N4/4R3 w - - 7 35 moves e7d7 c8d8",
     {"d7d8"}, "mate 1"},
    {"back rank, mate in 1", "fen 6k1/5ppp/8/8/8/8/8/R5K1 w - -", {"a1a8"}, "mate 1"},
    {"back rank for Black, mate in 1", "fen r5k1/8/8/8/8/8/5PPP/6K1 b - -", {"a8a1"}, "mate 1"},
    {"two rooks, mate in 2", "fen 2k5/8/8/8/8/8/R7/1R4K1 w - -", {"a2a7"}, "mate 2"},
    {"two rooks for Black, mate in 2", "fen 1r4k1/r7/8/8/8/8/8/2K5 b - -", {"a7a2"}, "mate 2"},
    {"rooks with castling rights, mate in 2", "fen 4k3/8/8/8/8/8/8/R3K2R w KQ -", {"h1h7", "a1a7"}, "mate 2"},
    {"two rooks, mate in 3", "fen 3k4/8/8/8/8/8/1R6/R6K w - -", {"a1a7", "b2b7"}, "mate 3"},
    {"every move is mated at once", "fen 7k/8/8/8/8/1r6/r7/6K1 w - -", {}, "mate -1"},
};

// The score text ("mate 2", "cp 15") of a progress line.
std::string ScoreOf(const std::string& line) {
  const std::string prefix = "info score ";
  if (line.rfind(prefix, 0) != 0) return "";
  const std::size_t end = line.find(" depth ");
  return line.substr(prefix.size(), end - prefix.size());
}

TEST(Mates, ShortestKnownMateWithBothDrivers) {
  for (const char* mctsAb : {"true", "false"}) {
    for (const MateRow& row : kMateRows) {
      SCOPED_TRACE(std::string(row.name) + (mctsAb[0] == 't' ? ", default driver" : ", bound-based driver"));
      const ScriptResult result = RunEngineScript(std::string("setoption name mcts_ab value ") + mctsAb +
                                                  "\nposition " + row.position +
                                                  "\ngo wtime 3000 btime 3000 winc 100 binc 100\n");
      ASSERT_FALSE(result.timedOut);
      const std::vector<std::string> lines = SplitLines(result.output);
      ASSERT_GE(lines.size(), 2u) << result.output;
      const std::string& last = lines.back();
      ASSERT_EQ(last.rfind("bestmove ", 0), 0u) << result.output;
      const std::string move = last.substr(std::string("bestmove ").size());
      if (!row.moves.empty()) {
        EXPECT_EQ(row.moves.count(move), 1u) << "played " << move;
      }
      EXPECT_EQ(ScoreOf(lines[lines.size() - 2]), row.score) << result.output;
      for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string score = ScoreOf(lines[i]);
        EXPECT_TRUE(score.rfind("mate ", 0) == 0 || score.rfind("cp ", 0) == 0) << lines[i];
        EXPECT_NE(score, "cp 32000") << "a mate sent as centipawns";
      }
    }
  }
}

}  // namespace
