// Mode strong over pipes: the option, the progress lines and the answer, stop
// and ponderhit, the limits of go, positions without a move, and the basic
// mates converted within the fifty moves against the engine's own defence.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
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
  EXPECT_EQ(LimitedStrengthNodes(1404), 650);
  EXPECT_EQ(LimitedStrengthNodes(1537), 2900);
  EXPECT_EQ(LimitedStrengthNodes(1886), 30000);
  EXPECT_EQ(LimitedStrengthNodes(2115), 300000);
  EXPECT_EQ(LimitedStrengthNodes(kMaxLimitedElo), 1000000);
  for (int32_t elo = kMinLimitedElo; elo < kMaxLimitedElo; ++elo)
    ASSERT_LT(LimitedStrengthNodes(elo), LimitedStrengthNodes(elo + 1)) << elo;
}

TEST(StrongMode, LimitedStrengthKeepsToItsNodeBudget) {
  const ScriptResult result = RunEngineScript(
      "uci\nsetoption name UCI_Elo value 900\nsetoption name UCI_LimitStrength value true\n"
      "position startpos\ngo wtime 60000 btime 60000\n");
  EXPECT_NE(result.output.find("option name UCI_Elo type spin default 1700 min 1350 max 2200\n"), std::string::npos);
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

// A progress line as an analysis client reads it: the fields it knows,
// wherever they stand; lines without a principal variation are skipped.
struct ClientInfo {
  int depth = 0;
  int multipv = 1;
  long score = 0;  // a mate counts as far beyond every centipawn score
  std::vector<std::string> pv;
};

bool ReadClientInfo(const std::string& line, ClientInfo& info) {
  if (line.rfind("info ", 0) != 0) return false;
  std::istringstream words(line.substr(5));
  info = ClientInfo{};
  for (std::string word; words >> word;) {
    if (word == "depth") {
      words >> info.depth;
    } else if (word == "multipv") {
      words >> info.multipv;
    } else if (word == "score") {
      std::string kind;
      long value = 0;
      words >> kind >> value;
      info.score = kind == "mate" ? (value > 0 ? 100000 - value : -100000 - value) : value;
    } else if (word == "pv") {
      for (std::string move; words >> move;) info.pv.push_back(move);
    }
  }
  return !info.pv.empty();
}

// The reports of a search: each the consecutive lines of one depth, ranked.
std::vector<std::vector<ClientInfo>> ReportsOf(const std::vector<std::string>& lines) {
  std::vector<std::vector<ClientInfo>> reports;
  for (const std::string& line : lines) {
    ClientInfo info;
    if (!ReadClientInfo(line, info)) continue;
    if (info.multipv == 1 || reports.empty()) reports.emplace_back();
    reports.back().push_back(info);
  }
  return reports;
}

// MultiPV 3 in Mode strong as an analysis GUI drives it, on one engine that
// stays open: every report gives its lines ranked 1, 2, 3 with scores that do
// not rise, different root moves and principal variations legal from the root;
// the answer is the best line's move. With fewer moves to search (searchmoves,
// a root with two moves) there are as many lines as moves.
TEST(StrongMode, MultiPvThreeRankedLegalLinesAsAClientSeesThem) {
  struct Row {
    const char* name;
    const char* fen;
    std::vector<std::string> searchMoves;  // empty: every move
    int lines;                             // lines each report gives
    bool infinite;                         // go infinite, then stop; else a fixed depth
    bool ponder;                           // go ponder, then ponderhit
  };
  const Row kRows[] = {
      {"infinite", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9", {}, 3, true, false},
      {"depth", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", {}, 3, false, false},
      {"searchmoves", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
       {"e7e5", "c7c5", "d7d5", "g8f6"}, 3, false, false},
      {"two searchmoves", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", {"e7e6", "c7c6"}, 2,
       false, false},
      {"two legal moves", "7k/8/8/8/p7/7p/P6P/7K w - - 0 1", {}, 2, false, false},
      {"ponder", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", {}, 3, false, true},
  };
  EngineProcess engine;
  StartStrong(engine);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  ASSERT_TRUE(engine.Send("setoption name MultiPV value 3"));
  ASSERT_TRUE(engine.Send("setoption name UCI_ShowWDL value true"));
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(engine.Send(std::string("position fen ") + row.fen));
    std::string go = row.infinite ? "go infinite" : row.ponder ? "go ponder wtime 3000 btime 3000" : "go depth 9";
    if (!row.searchMoves.empty()) {
      go += " searchmoves";
      for (const std::string& move : row.searchMoves) go += " " + move;
    }
    ASSERT_TRUE(engine.Send(go));
    std::vector<std::string> lines;
    if (row.infinite || row.ponder) {
      // Until a report of depth 6 is whole: the line below its last.
      const std::string wanted = "info depth 7 ";
      EXPECT_TRUE(engine.ReadUntil(wanted, &lines, kAnswerTimeoutMs));
      EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("bestmove", 0) == 0; }));
      ASSERT_TRUE(engine.Send(row.ponder ? "ponderhit" : "stop"));
    }
    ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerTimeoutMs));
    const std::vector<std::vector<ClientInfo>> reports = ReportsOf(lines);
    ASSERT_GE(reports.size(), 6u);
    for (const std::vector<ClientInfo>& report : reports) {
      ASSERT_EQ(static_cast<int>(report.size()), row.lines) << "depth " << report.front().depth;
      std::set<std::string> rootMoves;
      for (int rank = 0; rank < row.lines; ++rank) {
        const ClientInfo& info = report[static_cast<size_t>(rank)];
        EXPECT_EQ(info.multipv, rank + 1);
        EXPECT_EQ(info.depth, report.front().depth);
        if (rank > 0) {
          EXPECT_LE(info.score, report[static_cast<size_t>(rank) - 1].score) << "depth " << info.depth;
        }
        rootMoves.insert(info.pv.front());
        if (!row.searchMoves.empty()) {
          EXPECT_NE(std::find(row.searchMoves.begin(), row.searchMoves.end(), info.pv.front()), row.searchMoves.end());
        }
        Referee referee(row.fen);
        for (const std::string& move : info.pv) ASSERT_TRUE(referee.Play(move)) << "illegal " << move;
      }
      EXPECT_EQ(static_cast<int>(rootMoves.size()), row.lines) << "depth " << report.front().depth;
    }
    EXPECT_EQ(BestMoveOf(lines), reports.back().front().pv.front());
  }
  // MultiPV 1 again: one line a report, without the rank.
  ASSERT_TRUE(engine.Send("setoption name MultiPV value 1"));
  ASSERT_TRUE(engine.Send("position startpos\ngo depth 6"));
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, kAnswerTimeoutMs));
  for (const std::string& line : lines) EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
  EXPECT_EQ(ReportsOf(lines).size(), 7u);  // depths 1 to 6, and the last line again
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
