// One engine process through a long session: 500 position/go pairs along a
// real game, with tree reuse, four workers and the two drivers alternating.
// Every answer must be a legal move and the resident memory must stay flat
// once the first searches have grown the node pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "referee.h"

namespace {

// Morphy against the Duke of Brunswick and Count Isouard, Paris 1858.
const char* const kOperaGame[] = {
    "e2e4", "e7e5", "g1f3", "d7d6", "d2d4", "c8g4", "d4e5", "g4f3", "d1f3", "d6e5", "f1c4", "g8f6",
    "f3b3", "d8e7", "b1c3", "c7c6", "c1g5", "b7b5", "c3b5", "c6b5", "c4b5", "b8d7", "e1c1", "a8d8",
    "d1d7", "d8d7", "h1d1", "e7e6", "b5d7", "f6d7", "b3b8", "d7b8", "d1d8",
};
constexpr int kGamePlies = sizeof kOperaGame / sizeof kOperaGame[0];

constexpr int kSearches = 500;
constexpr int kFirstMeasure = 50;
constexpr int kSearchTimeoutMs = 60000;

// Resident set size of a process in kilobytes, from /proc.
long ResidentKb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      std::istringstream fields(line.substr(6));
      long kb = 0;
      fields >> kb;
      return kb;
    }
  }
  return -1;
}

TEST(SoakSlow, FiveHundredSearchesStayLegalAndFlat) {
  EngineProcess engine;
  ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  ASSERT_TRUE(engine.Send("uci"));
  ASSERT_TRUE(engine.ReadUntil("uciok", nullptr, kSearchTimeoutMs));
  ASSERT_TRUE(engine.Send("setoption name threads value 4"));

  long residentAfterFirst = 0;
  for (int search = 1; search <= kSearches; ++search) {
    // Walk the game forward and start it again at its end (the final position
    // is mate, with no move to find); consecutive searches reuse the tree.
    const int plies = (search - 1) % kGamePlies;
    Referee referee;
    for (int i = 0; i < plies; ++i) ASSERT_TRUE(referee.Play(kOperaGame[i]));
    const bool mctsAb = search % 2 == 1;
    ASSERT_TRUE(engine.Send(std::string("setoption name MCTS_AB value ") + (mctsAb ? "true" : "false")));
    ASSERT_TRUE(engine.Send(referee.PositionCommand()));
    ASSERT_TRUE(engine.Send("go wtime 4000 btime 4000 winc 10 binc 10"));

    std::vector<std::string> lines;
    ASSERT_TRUE(engine.ReadUntil("bestmove", &lines, kSearchTimeoutMs)) << "search " << search;
    const std::string answer = lines.back().substr(std::string("bestmove ").size());
    const std::vector<std::string> legal = referee.LegalMoves();
    SCOPED_TRACE("search " + std::to_string(search) + ": " + referee.PositionCommand());
    EXPECT_NE(std::find(legal.begin(), legal.end(), answer), legal.end()) << "answer " << answer;

    if (search == kFirstMeasure) residentAfterFirst = ResidentKb(engine.Pid());
  }
  const long residentAtEnd = ResidentKb(engine.Pid());
  ASSERT_GT(residentAfterFirst, 0);
  std::printf("resident set: %ld kB after search %d, %ld kB after search %d\n", residentAfterFirst, kFirstMeasure,
              residentAtEnd, kSearches);
  EXPECT_LE(residentAtEnd, residentAfterFirst + residentAfterFirst / 10)
      << "after search " << kFirstMeasure << ": " << residentAfterFirst << " kB, after search " << kSearches
      << ": " << residentAtEnd << " kB";
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(kSearchTimeoutMs), 0);
}

}  // namespace
