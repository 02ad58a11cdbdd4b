// The debug subcommands: their reports, their syntax lines and the state they
// leave on the board.
#include "harness/debug_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "eval/params.h"
#include "harness_support.h"

namespace {

// Positions with well-known move counts. They differ in form on purpose of coverage: this one has
// all six FEN fields, kKiwipeteFen ends in a blank and kPos3Fen stops after the fourth field, and
// the tests below expect each form to be accepted.
constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr char kKiwipeteFen[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 ";
constexpr char kPos3Fen[] = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -";
constexpr char kMateInOneLine[] = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#;";

// Used as a snapshot: a test takes the text before a command and compares it afterwards to show
// that the board was left alone. It sees only what a FEN can express.
std::string FenOf(const CPosition& board) {
  char fen[kFenBufferSize];
  board.WriteFen(fen);
  return fen;
}

// The commands open and write files by relative name, so each test runs in a temporary directory.
// `board_` is the one handed to the command and `other_` is used to build the expected position.
// gtest makes a new fixture for each test, so a level or driver chosen in one does not carry over
// to the next.
class DebugCommandsTest : public InTempDirectory {
 protected:
  CPosition board_;
  CPosition other_;
  std::unique_ptr<CEngine> engine_ = std::make_unique<CEngine>();
};

TEST_F(DebugCommandsTest, PerftReportsLeavesTimeAndRate) {
  const struct {
    const char* fen;
    const char* depth;
    long leaves;
  } rows[] = {
      {kKiwipeteFen, "1", 48}, {kPos3Fen, "1", 14}, {kStartFen, "3", 8902},
      // Deeper than one unbroken count: the plies above it are walked one by one.
      {kStartFen, "5", 4865609}, {kPos3Fen, "6", 11030083},
      {kStartFen, "0", 0},     {kStartFen, "-2", 0}, {kStartFen, "deep", 0},
      // Checkmate and stalemate end every line, even at the deepest depth accepted.
      {"4k3/4Q3/4K3/8/8/8/8/8 b - -", "12", 0}, {"7k/5Q2/6K1/8/8/8/8/8 b - -", "12", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " depth " + row.depth);
    board_.SetupFromFen(row.fen);
    const std::string before = FenOf(board_);
    StdoutCapture out;
    DebugPerft(board_, row.depth, engine_->Control());
    const std::string text = out.Finish();
    // The match refers into `text`, so the captured output is kept in a variable that outlives it.
    // The whole output has to match, and one extra line would fail the test.
    std::smatch report;
    ASSERT_TRUE(std::regex_match(text, report, std::regex("Total Jugadas ([0-9]+) en ([0-9]+) nps=([0-9]+)\n")))
        << text;
    const long elapsed = std::stol(report[2]);
    EXPECT_EQ(std::stol(report[1]), row.leaves);
    // The time must be above zero, both in the report and because the next check divides by it.
    // The rate is a whole-number division: 48 leaves in a time of 5 give 9.
    ASSERT_GT(elapsed, 0);
    EXPECT_EQ(std::stol(report[3]), row.leaves / elapsed);
    EXPECT_EQ(FenOf(board_), before);
  }
}

// Beyond depth 12 nothing is counted (a saturated depth once ran forever); the
// board is left as it was.
TEST_F(DebugCommandsTest, PerftBeyondDepthTwelveIsRefused) {
  // 13 is the first depth refused. The last row is too large for an int and is reported as
  // 2147483647, the largest int, so it must be held at that limit and not wrap round to a small or
  // negative depth that would be accepted.
  const struct {
    const char* depth;
    const char* printed;
  } rows[] = {
      {"13", "info string perft depth 13 too deep\n"},
      {"100000", "info string perft depth 100000 too deep\n"},
      {"99999999999", "info string perft depth 2147483647 too deep\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.depth);
    board_.SetupFromFen(kStartFen);
    const std::string before = FenOf(board_);
    StdoutCapture out;
    DebugPerft(board_, row.depth, engine_->Control());
    EXPECT_EQ(out.Finish(), row.printed);
    EXPECT_EQ(FenOf(board_), before);
  }
}

TEST_F(DebugCommandsTest, PerftAndBatchPerftEndOnceStopped) {
  WriteTextFile("salida.epd", std::string(kStartFen) + " ;D1 20\n");
  CSearchControl& control = engine_->Control();
  // Puts the control in the state of a running search that has already been told to stop. Depth 12
  // is accepted by perft but is far too large to finish, so a stop that went unnoticed would show
  // as a test that hangs. The matching End comes after both commands.
  control.Begin(SearchMode::kNormal, true);
  control.RequestStop();
  board_.SetupFromFen(kStartFen);
  const std::string before = FenOf(board_);
  StdoutCapture out;
  DebugPerft(board_, "12", control);
  // The file holds one good line, yet the count must be 0: the stop is noticed before that line is
  // counted.
  DebugTestPerft(board_, control);
  const std::string text = out.Finish();
  control.End();
  EXPECT_TRUE(std::regex_match(text, std::regex("info string perft 12 stopped after 0 leaves\ntiempo 0 perft = [0-9]+\n")))
      << text;
  EXPECT_EQ(FenOf(board_), before);
}

TEST_F(DebugCommandsTest, PerftWithoutDepthPrintsItsSyntax) {
  StdoutCapture out;
  DebugPerft(board_, nullptr, engine_->Control());
  EXPECT_EQ(out.Finish(), "info string Sintax: debug perft depth\n");
}

TEST_F(DebugCommandsTest, TestPerftCountsTheSearchableLines) {
  // Five lines, three of them counted. The second is far longer than a normal one and must count
  // once, not once per piece read. The board without kings and the empty line are passed over, and
  // the empty line does not end the reading, since the last line still counts and is the position
  // left on the board.
  WriteTextFile("salida.epd", std::string(kStartFen) + " ;D1 20\n" + kKiwipeteFen + ";" + std::string(300, 'x') +
                                  "\n8/8/8/8/8/8/8/8 w - - ;no kings\n\n" + kPos3Fen + " ;D1 14\n");
  StdoutCapture out;
  DebugTestPerft(board_, engine_->Control());
  const std::string text = out.Finish();
  EXPECT_TRUE(std::regex_match(text, std::regex("tiempo 3 perft = [0-9]+\n"))) << text;
  other_.SetupFromFen(kPos3Fen);
  EXPECT_EQ(FenOf(board_), FenOf(other_));
}

TEST_F(DebugCommandsTest, TestPerftWithoutItsFileReportsNoLines) {
  StdoutCapture out;
  DebugTestPerft(board_, engine_->Control());
  const std::string text = out.Finish();
  // A missing file is no error here: the closing line is still printed, with a count of 0.
  EXPECT_TRUE(std::regex_match(text, std::regex("tiempo 0 perft = [0-9]+\n"))) << text;
}

TEST_F(DebugCommandsTest, SimetryOfTheSymmetricEvaluationPrintsOnlyTheEnd) {
  const std::string suite = std::string(QUILLMARE_SUITE_DIR) + "/perftsuite.epd";
  StdoutCapture out;
  DebugSimetry(board_, suite.c_str(), engine_->Weights());
  // The closing line alone means that no position of the suite was reported as scoring differently
  // from its mirror.
  EXPECT_EQ(out.Finish(), "end of test\n");
  // The board is left with the mirror of the file's last position.
  std::string last;
  {
    std::istringstream lines(ReadTextFile(suite));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) last = line;
    }
  }
  other_.SetupMirroredFromFen(last.c_str());
  EXPECT_EQ(FenOf(board_), FenOf(other_));
}

TEST_F(DebugCommandsTest, SimetryWithoutAUsableFileDoesNothing) {
  // This file can be opened but has no usable line, so the closing text is still printed. A path
  // that is null, empty or names no file prints nothing at all, and that is how the two cases
  // differ.
  WriteTextFile("broken.epd", "8/8/8/8/8/8/8/8 w - -\nnot a position\n");
  const struct {
    const char* path;
    const char* printed;
  } rows[] = {{nullptr, ""}, {"absent.epd", ""}, {"", ""}, {"broken.epd", "end of test\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path == nullptr ? "no path" : row.path);
    StdoutCapture out;
    DebugSimetry(board_, row.path, engine_->Weights());
    EXPECT_EQ(out.Finish(), row.printed);
  }
}

TEST_F(DebugCommandsTest, SelProbesThePositionAndLeavesIt) {
  board_.SetupFromFen(kKiwipeteFen);
  const std::string before = FenOf(board_);
  StdoutCapture out;
  DebugSel(board_, engine_->Weights());
  const std::string text = out.Finish();
  // The score may be negative, but the node count must start with a digit from 1 to 9, so a probe
  // that visited nothing fails.
  EXPECT_TRUE(std::regex_match(text, std::regex("Score -?[0-9]+ Nodes [1-9][0-9]*\n"))) << text;
  EXPECT_EQ(FenOf(board_), before);
}

// `opt` answers what `sel` answers for the same position with the other side to move.
TEST_F(DebugCommandsTest, OptProbesForTheOtherSide) {
  // The two texts of a row differ only in the side letter, once from White to Black and once the
  // other way. Neither has an en passant cell, which the flip would drop.
  const struct {
    const char* fen;
    const char* flipped;
  } rows[] = {
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
       "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -"},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - -", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fen);
    board_.SetupFromFen(row.fen);
    other_.SetupFromFen(row.flipped);
    StdoutCapture opt;
    DebugOpt(board_, engine_->Weights());
    const std::string optText = opt.Finish();
    StdoutCapture sel;
    DebugSel(other_, engine_->Weights());
    EXPECT_EQ(optText, sel.Finish());
    // Sets the unflipped position on the second board, to check that the command gave the move
    // back to the side that had it.
    other_.SetupFromFen(row.fen);
    EXPECT_EQ(FenOf(board_), FenOf(other_));
  }
}

TEST_F(DebugCommandsTest, OptDropsTheEnPassantCell) {
  board_.SetupFromFen("rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
  // Makes sure the cell was really set, as the check after the command would otherwise pass for a
  // board that never had one. Cell 0 stands for none.
  ASSERT_NE(board_.EnPassantCell(), 0);
  StdoutCapture out;
  DebugOpt(board_, engine_->Weights());
  out.Finish();
  EXPECT_EQ(board_.EnPassantCell(), 0);
  EXPECT_EQ(board_.SideToMove(), kBlack);
}

TEST_F(DebugCommandsTest, EvalShowsTheTermsOfTheFullEvaluation) {
  // The same board is shown with White and with Black to move. Only the development pair changes,
  // from 11 18 to -11 -18, so the numbers are given from White's side and not from that of the
  // side to move.
  const std::string terms =
      "phase 64 endgame 0\npsq 0 0\nmaterial 0 0\npawns 0 0\ndevelopment 11 18\nbishopmobility 0 0\n"
      "rooks 0 0\nqueenmobility 0 0\nkingsafety 0 0\n";
  const std::string blackTerms =
      "phase 64 endgame 0\npsq 0 0\nmaterial 0 0\npawns 0 0\ndevelopment -11 -18\nbishopmobility 0 0\n"
      "rooks 0 0\nqueenmobility 0 0\nkingsafety 0 0\n";
  // The terms are the same at all three levels and only the score line depends on the level: 11 at
  // levels 2 and 1, 0 at level 0. With phase 64 and endgame 0 the score equals the first number of
  // the development pair.
  const struct {
    int level;
    const char* fen;
    std::string printed;
  } rows[] = {
      {2, kStartFen, terms + "score 11\n"},
      {1, kStartFen, terms + "score 11\n"},
      {0, kStartFen, terms + "score 0\n"},
      {2, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", blackTerms + "score -11\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "level " << row.level << " " << row.fen);
    engine_->Weights().SelectLevel(row.level);
    board_.SetupFromFen(row.fen);
    StdoutCapture out;
    DebugEval(board_, engine_->Weights());
    EXPECT_EQ(out.Finish(), row.printed);
  }
}

// The piece-square totals shown are those of the weights in force, also for
// a game position set up before the weights changed.
TEST_F(DebugCommandsTest, EvalSumsTheTotalsOfTheWeightsInForce) {
  const char* fen = "rnbqkb1r/pppppppp/5n2/8/4P3/2N5/PPPP1PPP/R1BQKBNR b KQkq -";
  // The order matters: this board is set up before the level changes and the second one after it.
  // Equal output shows that the totals are worked out for the current weights and not taken from
  // the time of the setup.
  board_.SetupFromFen(fen);
  engine_->Weights().SelectLevel(0);
  StdoutCapture before;
  DebugEval(board_, engine_->Weights());
  const std::string shown = before.Finish();
  other_.SetupFromFen(fen);
  StdoutCapture after;
  DebugEval(other_, engine_->Weights());
  EXPECT_EQ(shown, after.Finish());
  // Fixes the actual totals, as two outputs that were wrong in the same way would still be equal.
  EXPECT_NE(shown.find("\npsq 40 40\n"), std::string::npos) << shown;
}

TEST_F(DebugCommandsTest, EpdCommandsWithoutArgumentsPrintTheirSyntax) {
  const std::string testEpdSyntax =
      "info string Sintax: debug testepd depth(0-50) file.pgn\n"
      "info string Sintax: debug testepd time(miliseg) file.pgn\n";
  const struct {
    const char* value;
    const char* path;
  } rows[] = {{nullptr, "suite.epd"}, {"4", nullptr}, {"4", ""}, {nullptr, nullptr}};
  // A missing value, a missing path and an empty path each lead to the syntax lines. These are
  // compared letter for letter, spelling included.
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.value ? row.value : "no value") << " / "
                                    << (row.path ? row.path : "no path"));
    StdoutCapture out;
    DebugTestEpd(*engine_, row.value, row.path);
    EXPECT_EQ(out.Finish(), testEpdSyntax);
  }
  StdoutCapture out;
  DebugSts(*engine_, nullptr);
  EXPECT_EQ(out.Finish(),
            "info string Sintax: debug sts depth(0-50)\n"
            "info string Sintax: debug sts time(miliseg)\n");
  EXPECT_FALSE(std::filesystem::exists("testepd.txt"));
}

TEST_F(DebugCommandsTest, EpdRunsOverTheirFiles) {
  WriteTextFile("suite.epd", std::string(kMateInOneLine) + "\n");
  WriteTextFile("todo.txt", std::string(kMateInOneLine) + "\n" + kMateInOneLine + "\n");
  for (const bool mctsAb : {true, false}) {
    SCOPED_TRACE(mctsAb);
    engine_->SetTreeDriver(mctsAb);
    {
      StdoutCapture out;
      DebugTestEpd(*engine_, "1", "suite.epd");
      EXPECT_NE(out.Finish().find("Test Finalizado 1 - 0 1.000000 score 0 t="), std::string::npos);
      // Finding the header at position 0 shows that the report is written afresh on each run. An
      // appended report would still start with the header of the run before.
      EXPECT_EQ(ReadTextFile("testepd.txt").rfind("Test suite.epd\n", 0), 0u);
    }
    {
      StdoutCapture out;
      DebugRunTodo(*engine_);
      EXPECT_NE(out.Finish().find("Test Finalizado 2 - 0 1.000000 score 0 t="), std::string::npos);
      EXPECT_EQ(ReadTextFile("testepd.txt").rfind("Test todo.txt\n", 0), 0u);
    }
  }
}

TEST_F(DebugCommandsTest, StsAddsTheSolvedPositionsOfItsFourteenFiles) {
  // Two of the fourteen files exist, with two lines and one. The twelve missing ones still print
  // their final line, which gives 14 of those, and the solved positions add up to 2 + 1 = 3.
  WriteTextFile("sts1.epd", std::string(kMateInOneLine) + "\n" + kMateInOneLine + "\n");
  WriteTextFile("sts14.epd", std::string(kMateInOneLine) + "\n");
  StdoutCapture out;
  DebugSts(*engine_, "1");
  const std::string text = out.Finish();
  EXPECT_EQ(CountOccurrences(text, "Test Finalizado"), 14);
  const std::string total = "Aciertos Totales 3\n";
  // Guards the subtraction below: the sizes are unsigned, so a shorter text would wrap round to a
  // huge offset.
  ASSERT_GE(text.size(), total.size());
  EXPECT_EQ(text.substr(text.size() - total.size()), total);
}

}  // namespace
