// Whole games between two engine processes over pipes, every move checked
// legal with the engine's own move generator, to mate, stalemate, threefold
// repetition or a move cap.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine_process.h"
#include "referee.h"

namespace {

constexpr int kSetUpTimeoutMs = 10000;
constexpr int kDepthMoveTimeoutMs = 60000;
// Beyond its own clock an engine gets this long before it counts as hung.
constexpr int kClockGraceMs = 10000;

struct GameSettings {
  const char* name;
  bool mctsAb[2];  // White, Black
  int workers;     // worker threads of each engine; 1 runs the probes on the main thread
  int plyCap;
  int depth;  // > 0: every search is "go depth <depth>"; 0: a clock game
  int clockMs;
  int incrementMs;
};

enum class GameEnd { kCheckmate, kStalemate, kRepetition, kMoveCap };

const char* EndName(GameEnd end) {
  switch (end) {
    case GameEnd::kCheckmate: return "checkmate";
    case GameEnd::kStalemate: return "stalemate";
    case GameEnd::kRepetition: return "threefold repetition";
    case GameEnd::kMoveCap: return "move cap";
  }
  return "";
}

long long WallMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void StartPlayer(EngineProcess& engine, bool mctsAb, int workers) {
  ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  ASSERT_TRUE(engine.Send("uci"));
  ASSERT_TRUE(engine.ReadUntil("uciok", nullptr, kSetUpTimeoutMs));
  if (!mctsAb) {
    ASSERT_TRUE(engine.Send("setoption name MCTS_AB value false"));
  }
  if (workers > 1) {
    ASSERT_TRUE(engine.Send("setoption name threads value " + std::to_string(workers)));
  }
  ASSERT_TRUE(engine.Send("ucinewgame"));
  ASSERT_TRUE(engine.Send("isready"));
  ASSERT_TRUE(engine.ReadUntil("readyok", nullptr, kSetUpTimeoutMs));
}

std::string GoCommand(const GameSettings& settings, const int clock[2]) {
  if (settings.depth > 0) return "go depth " + std::to_string(settings.depth);
  const std::string increment = std::to_string(settings.incrementMs);
  return "go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) + " winc " + increment +
         " binc " + increment;
}

// Asks `engine` for its move in the referee's position; returns the move text
// ("" after a failure, which has then been reported).
std::string AskMove(EngineProcess& engine, const Referee& referee, const std::string& go, int timeoutMs) {
  EXPECT_TRUE(engine.Send(referee.PositionCommand()));
  EXPECT_TRUE(engine.Send(go));
  std::vector<std::string> lines;
  if (!engine.ReadUntil("bestmove ", &lines, timeoutMs)) {
    ADD_FAILURE() << (engine.timedOut ? "no bestmove in time" : "engine ended its output") << " after " << go;
    return "";
  }
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("info score ", 0), 0u) << "unexpected line: " << lines[i];
  }
  return lines.back().substr(std::string("bestmove ").size());
}

// Plays one game, from the start position or from `startFen`; `end` says how it ended.
void PlayGame(const GameSettings& settings, GameEnd& end, int& plies, const std::string& startFen = "") {
  EngineProcess players[2];
  for (int side = 0; side < 2; ++side) {
    StartPlayer(players[side], settings.mctsAb[side], settings.workers);
    if (testing::Test::HasFatalFailure()) return;
  }
  Referee referee(startFen);
  int clock[2] = {settings.clockMs, settings.clockMs};
  for (;;) {
    SCOPED_TRACE(referee.PositionCommand());
    const int side = referee.SideToMove() == kWhite ? 0 : 1;
    plies = referee.Plies();
    if (referee.LegalMoves().empty()) {
      end = referee.InCheck() ? GameEnd::kCheckmate : GameEnd::kStalemate;
      // The side without a move answers with the null move.
      EXPECT_EQ(AskMove(players[side], referee, "go depth 1", kDepthMoveTimeoutMs), "0000");
      break;
    }
    if (referee.Occurrences() >= 3) {
      end = GameEnd::kRepetition;
      break;
    }
    if (referee.Plies() >= settings.plyCap) {
      end = GameEnd::kMoveCap;
      break;
    }

    const std::string go = GoCommand(settings, clock);
    const int timeoutMs = settings.depth > 0 ? kDepthMoveTimeoutMs : clock[side] + kClockGraceMs;
    const long long started = WallMs();
    const std::string move = AskMove(players[side], referee, go, timeoutMs);
    const long long used = WallMs() - started;
    ASSERT_FALSE(move.empty());
    ASSERT_TRUE(referee.Play(move)) << "illegal move " << move;
    if (settings.depth == 0) {
      clock[side] -= static_cast<int>(used);
      ASSERT_GT(clock[side], 0) << (side == 0 ? "White" : "Black") << " lost on time after " << move;
      clock[side] += settings.incrementMs;
    }
  }
  for (EngineProcess& player : players) {
    player.Send("quit");
    EXPECT_EQ(player.WaitExit(kSetUpTimeoutMs), 0);
  }
}

void PlayGames(const GameSettings* games, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(games[i].name);
    GameEnd end = GameEnd::kMoveCap;
    int plies = 0;
    PlayGame(games[i], end, plies);
    std::printf("[ game     ] %s: %s after %d plies\n", games[i].name, EndName(end), plies);
  }
}

TEST(Game, ShortDepthLimitedGamesWithBothDrivers) {
  const GameSettings kGames[] = {
      {"default driver against itself", {true, true}, 1, 40, 2, 0, 0},
      {"bound-based driver against the default driver", {false, true}, 1, 40, 2, 0, 0},
  };
  PlayGames(kGames, std::size(kGames));
}

TEST(Game, MatedSideAnswersTheNullMove) {
  // Fool's mate: White is checkmated.
  Referee referee;
  for (const char* move : {"f2f3", "e7e5", "g2g4", "d8h4"}) ASSERT_TRUE(referee.Play(move));
  ASSERT_TRUE(referee.LegalMoves().empty());
  for (bool mctsAb : {true, false}) {
    SCOPED_TRACE(mctsAb ? "default driver" : "bound-based driver");
    EngineProcess engine;
    StartPlayer(engine, mctsAb, 1);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_EQ(AskMove(engine, referee, "go wtime 1000 btime 1000", kDepthMoveTimeoutMs), "0000");
  }
}

// A won position is won: from a forced mate in 3 of a real game (where the
// engine once shuffled for 53 moves to a draw) the engine, playing both
// sides at its defaults on a game clock, mates in 3.
TEST(Game, ForcedMateInThreeEndsInMate) {
  const GameSettings settings = {"default engine against itself from a mate in 3", {true, true}, 1, 5, 0, 10000, 100};
  GameEnd end = GameEnd::kMoveCap;
  int plies = 0;
  PlayGame(settings, end, plies, "1kr5/1pp1Q2R/1P3P2/p5N1/P4P2/2P2BK1/3N4/4R3 w - - 7 35");
  EXPECT_EQ(EndName(end), std::string("checkmate")) << "after " << plies << " plies";
  EXPECT_LE(plies, 5);
}

TEST(GameSlow, FullGamesAtRealClocks) {
  const GameSettings kGames[] = {
      {"default driver against itself, 2 s + 20 ms", {true, true}, 1, 300, 0, 2000, 20},
      {"bound-based driver against itself, 2 s + 20 ms", {false, false}, 1, 300, 0, 2000, 20},
      {"default against bound, 5 s + 50 ms", {true, false}, 1, 300, 0, 5000, 50},
      {"bound against default, two workers each, 5 s + 50 ms", {false, true}, 2, 300, 0, 5000, 50},
      {"default driver against itself, depth 8", {true, true}, 1, 200, 8, 0, 0},
  };
  PlayGames(kGames, std::size(kGames));
}

}  // namespace
