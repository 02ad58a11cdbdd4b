// Chess960 over the protocol: the option, castling sent and read as the king
// taking its rook, and games from Chess960 starts in both modes with every
// move checked legal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_process.h"
#include "referee.h"

namespace {

constexpr int kSetUpTimeoutMs = 10000;
constexpr int kMoveTimeoutMs = 60000;

std::string Output(const std::string& script) {
  const ScriptResult result = RunEngineScript(script);
  EXPECT_FALSE(result.timedOut) << "engine hung on:\n" << script.substr(0, 400);
  EXPECT_EQ(result.exitStatus, 0) << "for:\n" << script.substr(0, 400);
  return result.output;
}

std::string LastLine(const std::string& output) {
  const std::vector<std::string> lines = SplitLines(output);
  return lines.empty() ? "" : lines.back();
}

constexpr char kChess960On[] = "setoption name UCI_Chess960 value true\n";
constexpr char kBothCastlings[] = "position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1\n";
// A Chess960 start whose king castles short by taking the rook next to it.
constexpr char kStart[] = "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1";

// Both searches answer with the castling text of the mode in force, and
// read either text in a `position` or a `searchmoves`.
TEST(Chess960Protocol, CastlingInTheTextOfTheMode) {
  struct Row {
    const char* setUp;
    const char* bestmove;
  };
  const Row rows[] = {
      {"go depth 2 searchmoves e1g1", "bestmove e1g1"},
      {"go depth 2 searchmoves e1h1", "bestmove e1g1"},
      {"setoption name UCI_Chess960 value true\ngo depth 2 searchmoves e1h1", "bestmove e1h1"},
      {"setoption name UCI_Chess960 value true\ngo depth 2 searchmoves e1a1", "bestmove e1a1"},
      // A search before the switch leaves no move in the old text behind.
      {"go depth 2 searchmoves e1g1\nsetoption name UCI_Chess960 value true\ngo depth 2 searchmoves e1g1",
       "bestmove e1h1"},
  };
  for (const char* mode : {"exact", "strong"}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(mode) + ": " + row.setUp);
      const std::string script =
          std::string("setoption name Mode value ") + mode + "\n" + kBothCastlings + row.setUp + "\n";
      EXPECT_EQ(LastLine(Output(script)), row.bestmove);
    }
  }
}

TEST(Chess960Protocol, CastlingMovesOfAPositionCommand) {
  const std::string after = Output(std::string(kChess960On) + "position fen " + kStart +
                                   " moves h1g3 h8g6 f1g1 f8g8\ndebug display\n");
  const std::string expected = Output(
      "position fen bqnbrrk1/pppppppp/6n1/8/8/6N1/PPPPPPPP/BQNBRRK1 w Ee - 0 1\ndebug display\n");
  EXPECT_EQ(after, expected);
  EXPECT_EQ(after.find("illegal"), std::string::npos);
}

void StartPlayer(EngineProcess& engine, const char* mode) {
  ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  ASSERT_TRUE(engine.Send("uci"));
  ASSERT_TRUE(engine.ReadUntil("uciok", nullptr, kSetUpTimeoutMs));
  ASSERT_TRUE(engine.Send("setoption name UCI_Chess960 value true"));
  ASSERT_TRUE(engine.Send(std::string("setoption name Mode value ") + mode));
  ASSERT_TRUE(engine.Send("isready"));
  ASSERT_TRUE(engine.ReadUntil("readyok", nullptr, kSetUpTimeoutMs));
}

// One game between two engines in `mode` from `fen`, each move checked legal;
// returns how many castling moves were played.
int PlayGame(const char* mode, const std::string& fen, int plyCap, const std::string& go) {
  EngineProcess players[2];
  for (EngineProcess& player : players) {
    StartPlayer(player, mode);
    if (testing::Test::HasFatalFailure()) return 0;
  }
  Referee referee(fen);
  // The referee reads and writes castling as the engines do with UCI_Chess960 on.
  referee.board.UseChess960Text(true);
  int castlings = 0;
  while (referee.Plies() < plyCap && !referee.LegalMoves().empty() && referee.Occurrences() < 3) {
    SCOPED_TRACE(referee.PositionCommand());
    EngineProcess& player = players[referee.SideToMove() == kWhite ? 0 : 1];
    EXPECT_TRUE(player.Send(referee.PositionCommand()));
    EXPECT_TRUE(player.Send(go));
    std::vector<std::string> lines;
    if (!player.ReadUntil("bestmove ", &lines, kMoveTimeoutMs)) {
      ADD_FAILURE() << "no bestmove";
      return castlings;
    }
    const std::string move = lines.back().substr(std::string("bestmove ").size());
    const std::string::size_type space = move.find(' ');
    const std::string played = move.substr(0, space);
    const Move legal = referee.board.LegalMoveOfText(played.c_str());
    if (legal != kNoMove && IsCastling(legal)) ++castlings;
    if (!referee.Play(played)) {
      ADD_FAILURE() << "illegal move " << played;
      return castlings;
    }
  }
  for (EngineProcess& player : players) {
    player.Send("quit");
    EXPECT_EQ(player.WaitExit(kSetUpTimeoutMs), 0);
  }
  return castlings;
}

// Starts chosen so that king and rooks stand in several arrangements: the
// king next to a rook, between two rooks far apart, near a corner.
TEST(Chess960Game, ShortGamesFromChess960StartsInBothModes) {
  const char* const starts[] = {
      kStart,
      "rkrbbnnq/pppppppp/8/8/8/8/PPPPPPPP/RKRBBNNQ w CAca - 0 1",
      "qnbbrnkr/pppppppp/8/8/8/8/PPPPPPPP/QNBBRNKR w KQkq - 0 1",
  };
  int castlings = 0;
  for (const char* mode : {"exact", "strong"}) {
    for (const char* start : starts) {
      SCOPED_TRACE(std::string(mode) + " from " + start);
      castlings += PlayGame(mode, start, 40, std::string(mode) == "strong" ? "go depth 4" : "go depth 2");
    }
  }
  std::printf("[ games    ] %d castling moves played\n", castlings);
}

}  // namespace
