// Mode strong over pipes: the option, the progress lines and the answer, stop
// and ponderhit, the limits of go, positions without a move, and the basic
// mates converted within the fifty moves against the engine's own defence.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine_process.h"
#include "referee.h"
#include "tree/engine.h"

namespace {

constexpr int kSetUpTimeoutMs = 10000;
// Loose enough for the sanitizer builds on a loaded machine; the tight
// figures are measured outside the tests.
constexpr int kAnswerTimeoutMs = 30000;

const char kStrong[] = "setoption name Mode value strong\n";

std::string BestMoveOf(const std::vector<std::string>& lines) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->rfind("bestmove ", 0) == 0) return it->substr(9, it->find(' ', 9) - 9);
  return "";
}

long long WallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void StartStrong(EngineProcess& engine) {
  ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  ASSERT_TRUE(engine.Send("uci"));
  ASSERT_TRUE(engine.ReadUntil("uciok", nullptr, kSetUpTimeoutMs));
  ASSERT_TRUE(engine.Send("setoption name Mode value strong"));
  ASSERT_TRUE(engine.Send("isready"));
  ASSERT_TRUE(engine.ReadUntil("readyok", nullptr, kSetUpTimeoutMs));
}

TEST(StrongMode, AdvertisedAndRefusesOtherValues) {
  const ScriptResult result = RunEngineScript("uci\nsetoption name Mode value fastest\n");
  EXPECT_NE(result.output.find("option name Mode type combo default exact var exact var strong\n"), std::string::npos);
  EXPECT_NE(result.output.find("info string Mode fastest is not exact or strong; keeping exact\n"), std::string::npos);
}

TEST(StrongMode, AnswersEveryKindOfGoWithALegalMove) {
  struct Row {
    const char* name;
    const char* fen;                 // "" for the start position
    std::vector<std::string> moves;  // played from it
    const char* go;
    const char* move;  // "" for any legal move
  };
  const Row kRows[] = {
      {"clock", "", {"e2e4"}, "go wtime 2000 btime 2000 winc 20 binc 20", ""},
      {"movetime", "", {}, "go movetime 200", ""},
      {"depth", "", {"d2d4", "d7d5"}, "go depth 6", ""},
      {"nodes", "", {}, "go nodes 20000", ""},
      {"mate", "2k5/8/8/8/8/8/R7/1R4K1 w - -", {}, "go mate 2", "a2a7"},
      {"mate in one on a clock", "6k1/5ppp/8/8/8/8/8/R5K1 w - -", {}, "go wtime 1000 btime 1000", "a1a8"},
      {"checkmated", "R5k1/5ppp/8/8/8/8/8/6K1 b - -", {}, "go movetime 100", "0000"},
      {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b - -", {}, "go movetime 100", "0000"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    Referee referee(row.fen);
    for (const std::string& move : row.moves) ASSERT_TRUE(referee.Play(move));
    const ScriptResult result = RunEngineScript(std::string(kStrong) + referee.PositionCommand() + "\n" + row.go + "\n");
    ASSERT_FALSE(result.timedOut);
    const std::vector<std::string> lines = SplitLines(result.output);
    ASSERT_GE(lines.size(), 2u) << result.output;
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << result.output;
    EXPECT_EQ(lines[lines.size() - 2].rfind("info depth ", 0), 0u) << result.output;
    const std::string move = BestMoveOf(lines);
    if (row.move[0] != '\0') {
      EXPECT_EQ(move, row.move);
    } else {
      EXPECT_TRUE(referee.Play(move)) << "illegal " << move;
    }
  }
}

TEST(StrongMode, ClearHashStartsTheNextSearchAfresh) {
  const std::string search = "position startpos moves e2e4 e7e5\ngo depth 9\n";
  const ScriptResult fresh = RunEngineScript(std::string(kStrong) + search);
  const ScriptResult cleared = RunEngineScript(std::string(kStrong) + "position startpos\ngo depth 9\n" +
                                               "setoption name Clear Hash\n" + search);
  const std::string first = MaskTimes(fresh.output);
  const std::string again = MaskTimes(cleared.output);
  ASSERT_FALSE(first.empty());
  // The cleared engine's second search prints what a fresh engine's first does.
  ASSERT_GE(again.size(), first.size());
  EXPECT_EQ(again.substr(again.size() - first.size()), first);
}

TEST(StrongMode, LimitedStrengthBudgetsPassTheMeasuredPointsAndGrow) {
  EXPECT_EQ(LimitedStrengthNodes(1403), 650);
  EXPECT_EQ(LimitedStrengthNodes(1671), 2900);
  EXPECT_EQ(LimitedStrengthNodes(1977), 30000);
  for (int32_t elo = kMinLimitedElo; elo < kMaxLimitedElo; ++elo)
    ASSERT_LT(LimitedStrengthNodes(elo), LimitedStrengthNodes(elo + 1)) << elo;
}

TEST(StrongMode, LimitedStrengthKeepsToItsNodeBudget) {
  const ScriptResult result = RunEngineScript(
      "uci\nsetoption name UCI_Elo value 900\nsetoption name UCI_LimitStrength value true\n"
      "position startpos\ngo wtime 60000 btime 60000\n");
  EXPECT_NE(result.output.find("option name UCI_Elo type spin default 1700 min 1350 max 2100\n"), std::string::npos);
  EXPECT_NE(result.output.find("info string UCI_Elo 900 is out of range; using 1350\n"), std::string::npos);
  const std::vector<std::string> lines = SplitLines(result.output);
  ASSERT_GE(lines.size(), 2u);
  const std::string& last = lines[lines.size() - 2];
  const std::size_t at = last.find(" nodes ");
  ASSERT_NE(at, std::string::npos) << last;
  // On a minute's clock the budget, not the time, ends the search.
  EXPECT_LE(std::stoll(last.substr(at + 7)), LimitedStrengthNodes(kMinLimitedElo) + 1) << last;
  EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u);
}

TEST(StrongMode, StopPonderhitAndTheMoveToPonderOn) {
  EngineProcess engine;
  StartStrong(engine);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  std::vector<std::string> lines;

  // An infinite search answers only when stopped, and then at once.
  ASSERT_TRUE(engine.Send("position startpos\ngo infinite"));
  EXPECT_FALSE(engine.ReadUntil("bestmove ", nullptr, 500));
  const long long stopAt = WallMs();
  ASSERT_TRUE(engine.Send("stop"));
  ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerTimeoutMs));
  EXPECT_LT(WallMs() - stopAt, kAnswerTimeoutMs);

  // With Ponder set, the answer names the reply it expects; a pondering
  // search turns into a timed one at ponderhit.
  ASSERT_TRUE(engine.Send("setoption name Ponder value true"));
  ASSERT_TRUE(engine.Send("position startpos moves e2e4\ngo ponder wtime 1000 btime 1000"));
  EXPECT_FALSE(engine.ReadUntil("bestmove ", nullptr, 300));
  ASSERT_TRUE(engine.Send("ponderhit"));
  lines.clear();
  ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerTimeoutMs));
  const std::string& answer = lines.back();
  ASSERT_NE(answer.find(" ponder "), std::string::npos) << answer;
  Referee referee;
  ASSERT_TRUE(referee.Play("e2e4"));
  ASSERT_TRUE(referee.Play(answer.substr(9, answer.find(' ', 9) - 9))) << answer;
  EXPECT_TRUE(referee.Play(answer.substr(answer.find(" ponder ") + 8))) << answer;

  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(kSetUpTimeoutMs), 0);
}

// Plays the strong side against the engine's own defence on a game clock;
// returns the plies to the mate, or -1 (with a failure) when there is none
// within the fifty moves.
int PliesToMate(const std::string& fen, int clockMs, int incrementMs) {
  EngineProcess players[2];
  for (EngineProcess& player : players) {
    StartStrong(player);
    if (testing::Test::HasFatalFailure()) return -1;
  }
  Referee referee(fen);
  int clock[2] = {clockMs, clockMs};
  for (int ply = 0; ply <= 100; ++ply) {
    if (referee.LegalMoves().empty()) return referee.InCheck() ? ply : -1;
    const int side = referee.SideToMove() == kWhite ? 0 : 1;
    EngineProcess& player = players[side];
    const std::string go = "go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) +
                           " winc " + std::to_string(incrementMs) + " binc " + std::to_string(incrementMs);
    const long long started = WallMs();
    EXPECT_TRUE(player.Send(referee.PositionCommand()));
    EXPECT_TRUE(player.Send(go));
    std::vector<std::string> lines;
    if (!player.ReadUntil("bestmove ", &lines, clock[side] + kAnswerTimeoutMs)) {
      ADD_FAILURE() << "no answer";
      return -1;
    }
    clock[side] += incrementMs - static_cast<int>(WallMs() - started);
    const std::string move = BestMoveOf(lines);
    if (!referee.Play(move)) {
      ADD_FAILURE() << "illegal move " << move << " in " << referee.PositionCommand();
      return -1;
    }
  }
  ADD_FAILURE() << "no mate within the fifty moves: " << referee.PositionCommand();
  return -1;
}

TEST(StrongModeSlow, ConvertsTheBasicMatesWithBothColours) {
  const char* kEndings[] = {
      "8/8/8/4k3/8/8/8/3QK3 w - - 0 1",     // queen
      "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",     // rook
      "8/8/8/4k3/8/8/8/2B1KB2 w - - 0 1",   // two bishops
      "8/8/8/4k3/8/8/8/1N2KB2 w - - 0 1",   // bishop and knight
      "3qk3/8/8/8/4K3/8/8/8 b - - 0 1",     // the same with Black to mate
      "r3k3/8/8/8/4K3/8/8/8 b - - 0 1",
      "2b1kb2/8/8/8/4K3/8/8/8 b - - 0 1",
      "1n2kb2/8/8/8/4K3/8/8/8 b - - 0 1",
  };
  for (const char* fen : kEndings) {
    SCOPED_TRACE(fen);
    const int plies = PliesToMate(fen, 10000, 100);
    std::printf("[ mate     ] %s: %d plies\n", fen, plies);
  }
}

TEST(StrongMode, MatesWithTheRookInTime) {
  EXPECT_GT(PliesToMate("8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 20000, 200), 0);
}

}  // namespace
