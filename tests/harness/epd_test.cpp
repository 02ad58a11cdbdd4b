// The EPD test runner: reading the lines, converting the expected moves,
// judging answers, the report files and the progress and final lines.
#include "harness/epd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "harness_support.h"

namespace {

// Each line is a position, a marker and the moves. With `bm` one of the moves must be played to
// solve it, with `am` the move must be avoided. The tests compare against these texts exactly,
// including the blank before the marker.
constexpr char kBb5Line[] = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"spanish\";";
constexpr char kQxb7Line[] = "rnbqkbnr/pppppppp/8/8/8/1Q6/PPPPPPPP/RNB1KBNR w KQkq - am Qxb7; id \"poisoned\";";
constexpr char kFourMovesLine[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4 d4 Nf3 c4;";
constexpr char kWhiteMateLine[] = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#; id \"back rank\";";
constexpr char kBlackMateLine[] = "r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - bm Ra1#; id \"back rank, black\";";
// Black has no legal move here. The expected text 0000 is the null move of UCI, so the line is
// solved when the driver answers with that.
constexpr char kStalemateLine[] = "7k/5Q2/6K1/8/8/8/8/8 b - - bm 0000; id \"no legal move\";";

// The runner with the drivers replaced by scripted answers: it records what
// each judged line handed to the search and answers from a list.
class CScriptedEpd : public CEpd {
 public:
  explicit CScriptedEpd(CEngine& engine) : CEpd(engine) {}
  struct Seen {
    // Holds copies of the texts, because the runner goes on to further lines before a test looks
    // at them. Of the expected moves the first three slots are taken, and an unused slot shows as
    // an empty string.
    std::string fen;
    std::vector<std::string> expected;
    int bestMoveMode;
  };
  std::vector<std::string> answers;
  std::vector<Seen> seen;

  bool TestPosition() override {
    seen.push_back({fenText, {expectedMoves[0], expectedMoves[1], expectedMoves[2]}, bestMoveMode});
    // The entry has already been added, so the first call reads answer 0. Once the list has run
    // out the answer is empty, which is judged as failed, so a test that only looks at `seen`
    // needs no answers.
    const std::string answer = seen.size() <= answers.size() ? answers[seen.size() - 1] : "";
    // Judging is left to the base class, so the tests exercise the real rules and only the search
    // is replaced.
    return JudgeAnswer(answer.c_str());
  }
};

class EpdTest : public InTempDirectory {
 protected:
  std::unique_ptr<CEngine> engine_ = std::make_unique<CEngine>();
  // Writes `text` to suite.epd, runs the test on it and returns what it printed.
  static std::string Run(CEpd& epd, const std::string& text, int value = 1) {
    WriteTextFile("suite.epd", text);
    epd.filePath = "suite.epd";
    epd.value = value;
    StdoutCapture out;
    epd.RunTest();
    return out.Finish();
  }
};

TEST_F(EpdTest, ExpectedMovesBecomeCoordinateText) {
  // A move that fits the position becomes coordinate text. One that does not, such as Nf6 or Ke2
  // for White at the start, stays as written. No more than three moves are kept, so c4 as the
  // fourth is dropped. The last row has no semicolon, and the end of the line closes the field as
  // well.
  const struct {
    std::string line;
    std::vector<std::string> expected;
  } rows[] = {
      {kBb5Line, {"f1b5", "", ""}},
      {kFourMovesLine, {"e2e4", "d2d4", "g1f3"}},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm  e4   d4 ;", {"e2e4", "d2d4", ""}},
      // Hyphens are dropped: castling no longer parses, a long-form move is coordinate text.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm O-O;", {"OO", "", ""}},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e2-e4;", {"e2e4", "", ""}},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Nf6 Ke2;", {"Nf6", "Ke2", ""}},
      {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - bm Qd1+; id \"BK.01\";", {"d6d1", "", ""}},
      {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - bm Qd1+", {"d6d1", "", ""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedEpd epd(*engine_);
    Run(epd, row.line + "\n");
    ASSERT_EQ(epd.seen.size(), 1u);
    EXPECT_EQ(epd.seen[0].expected, row.expected);
  }
}

// With UCI_Chess960 on, castling reads as SAN and is sent as king takes rook.
TEST_F(EpdTest, Chess960CastlingIsReadAsSan) {
  CPosition front;
  engine_->SetChess960(true, front);
  // The target square is that of the rook, not the one the king lands on. In the second row the
  // rooks stand on the b and g files, so O-O becomes e8g8 and O-O-O becomes e8b8; the check sign
  // after the first does not get in the way.
  const struct {
    std::string line;
    std::vector<std::string> expected;
  } rows[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - bm O-O O-O-O;", {"e1h1", "e1a1", ""}},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 b GBgb - bm O-O+ O-O-O;", {"e8g8", "e8b8", ""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedEpd epd(*engine_);
    Run(epd, row.line + "\n");
    ASSERT_EQ(epd.seen.size(), 1u);
    EXPECT_EQ(epd.seen[0].expected, row.expected);
  }
  engine_->SetChess960(false, front);
}

TEST_F(EpdTest, PositionTextIsTheLineBeforeTheMarker) {
  CScriptedEpd epd(*engine_);
  Run(epd, std::string(kBb5Line) + "\n" + kQxb7Line + "\n");
  ASSERT_EQ(epd.seen.size(), 2u);
  // The blank before the marker stays part of the text. Everything from the marker on is cut off,
  // including a side letter that comes after it.
  EXPECT_EQ(epd.seen[0].fen, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - ");
  EXPECT_EQ(epd.seen[0].bestMoveMode, 1);
  EXPECT_EQ(epd.seen[1].fen, "rnbqkbnr/pppppppp/8/8/8/1Q6/PPPPPPPP/RNB1KBNR w KQkq - ");
  EXPECT_EQ(epd.seen[1].bestMoveMode, 0);
}

TEST_F(EpdTest, AnswersAreJudgedAgainstTheExpectedMoves) {
  // An empty answer fails for both markers. For an `am` line this has to be a rule of its own,
  // since an empty answer also differs from the avoided move. c2c4 fails although the line lists
  // c4, because only the first three moves are kept.
  const struct {
    const char* line;
    const char* answer;
    bool solved;
  } rows[] = {
      {kBb5Line, "f1b5", true},
      {kBb5Line, "f1c4", false},
      {kBb5Line, "", false},
      {kQxb7Line, "b3b7", false},
      {kQxb7Line, "e2e4", true},
      {kQxb7Line, "", false},
      {kFourMovesLine, "e2e4", true},
      {kFourMovesLine, "g1f3", true},
      {kFourMovesLine, "c2c4", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.line) + " answered " + row.answer);
    CScriptedEpd epd(*engine_);
    epd.answers = {row.answer};
    Run(epd, std::string(row.line) + "\n");
    EXPECT_EQ(epd.solved, row.solved ? 1 : 0);
    EXPECT_EQ(epd.failed, row.solved ? 0 : 1);
    EXPECT_EQ(epd.solvedResult, epd.solved);
  }
}

TEST_F(EpdTest, FirstEmptyLineEndsTheTest) {
  // A line with nothing but a carriage return counts as empty too, so files with either kind of
  // line ending stop at the same place. The good line after it is never judged.
  for (const char* empty : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(empty));
    CScriptedEpd epd(*engine_);
    Run(epd, std::string(kBb5Line) + "\n" + empty + kQxb7Line + "\n");
    EXPECT_EQ(epd.seen.size(), 1u);
  }
}

TEST_F(EpdTest, LinesWithoutMovesOrSearchablePositionAreSkipped) {
  // Nine lines that cannot be judged come before one that can. They lack a marker or a move, or
  // hold a position that cannot be searched: two white kings, or the side not to move standing in
  // check. None of them is empty, so reading goes on to the last line.
  const std::string text = std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - id \"no marker\";\n") +
                           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm ;\n" +
                           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm -;\n" +
                           // Fields of blanks, with or without hyphens, name no move either.
                           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm  - ;\n" +
                           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm     ;\n" +
                           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm \t - \t\n" +
                           "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKKNR w KQkq - bm e4;\n" +
                           "4k3/8/8/8/8/8/4R3/4K3 w - - bm Kd1;\n" +
                           // The marker cuts the side letter off the searched text; Black stands in check.
                           "k7/8/8/8/8/8/8/Q6K bm Qa7;\n" + kBb5Line + "\n";
  CScriptedEpd epd(*engine_);
  epd.answers = {"f1b5"};
  const std::string out = Run(epd, text);
  ASSERT_EQ(epd.seen.size(), 1u);
  EXPECT_EQ(epd.seen[0].expected[0], "f1b5");
  // Skipped lines are not echoed and print no progress line, so both texts turn up once only, for
  // the one line that was judged.
  EXPECT_EQ(CountOccurrences(out, "PARCIAL"), 1);
  EXPECT_EQ(CountOccurrences(out, "bm"), 1);
  EXPECT_NE(out.find("Test Finalizado 1 - 0 1.000000 score 0 t="), std::string::npos);
}

TEST_F(EpdTest, ProgressEchoAndFinalLine) {
  CScriptedEpd epd(*engine_);
  epd.answers = {"f1b5", "e2e4"};
  // The id contains percent sequences. The line has to be printed as plain data, because used as a
  // format string it would read arguments that do not exist.
  const std::string echo = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"%s%n%d%%\";";
  const std::string out = Run(epd, echo + "\n" + kQxb7Line + "\n");
  // The progress line comes before its position and shows the tally so far: 0 - 0 ahead of the
  // first and 1 - 0 ahead of the second. The scripted runner never searches, so the nodes stay at
  // 0. The time at the end varies and is matched by pattern.
  const std::string prefix = "PARCIAL 0 - 0\n" + echo + "\nPARCIAL 1 - 0\n" + kQxb7Line +
                             "\n\nNodes 0 nps 0 \nTest Finalizado 2 - 0 1.000000 score 0 t=";
  ASSERT_EQ(out.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(std::regex_match(out.substr(prefix.size()), std::regex("[0-9]+\n"))) << out;
}

TEST_F(EpdTest, ReportCarriesHeaderSummaryAndTotal) {
  // The percentage is cut to a whole number, so 1 of 3 gives 33, and it fills at least two places,
  // which is why 0 has an extra blank before it.
  const struct {
    std::vector<std::string> answers;
    const char* total;
  } rows[] = {
      {{"f1b5", "e2e4", "g1f3"}, "\nTotal 3 aciertos 0 fallos => 100% \n"},
      {{"f1b5", "b3b7", "c2c4"}, "\nTotal 1 aciertos 2 fallos => 33% \n"},
      {{"", "b3b7", "c2c4"}, "\nTotal 0 aciertos 3 fallos =>  0% \n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.total);
    CScriptedEpd epd(*engine_);
    epd.answers = row.answers;
    Run(epd, std::string(kBb5Line) + "\n" + kQxb7Line + "\n" + kFourMovesLine + "\n");
    const std::string report = ReadTextFile("testepd.txt");
    // Matches the date layout of the C library, where a day of the month below ten is padded with
    // a blank instead of a zero.
    const std::string date = R"(Fecha [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n\n)";
    const std::regex layout("Test suite\\.epd\n" + date + "Resumen Test suite\\.epd\n" + date +
                            "Tiempo [0-9]+\nBranch Factor 0\\.000000\n\nTotal .*\n\nNodes 0 nps 0\n");
    EXPECT_TRUE(std::regex_match(report, layout)) << report;
    EXPECT_NE(report.find(row.total), std::string::npos) << report;
    // Both files are created by a run but stay empty, whether positions were solved or failed.
    for (const char* empty : {"si.txt", "no.txt"}) {
      EXPECT_TRUE(std::filesystem::exists(empty));
      EXPECT_EQ(ReadTextFile(empty), "");
    }
  }
}

TEST_F(EpdTest, NothingJudgedGivesZeroRatios) {
  CScriptedEpd epd(*engine_);
  // The file can be read but its only line has no marker, so there is nothing to divide by. The
  // ratios are then given as zero and the report leaves its total line out.
  const std::string out = Run(epd, "4k3/8/8/8/8/8/8/4K3 w - - id \"no marker\";\n");
  EXPECT_NE(out.find("Test Finalizado 0 - 0 0.000000 score 0 t="), std::string::npos) << out;
  const std::string report = ReadTextFile("testepd.txt");
  EXPECT_NE(report.find("Branch Factor 0.000000\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Total"), std::string::npos) << report;
}

// The two cases differ in what they print. A path that cannot be opened still gives the final
// line, with time 0, while a runner that was given no path stays silent. Neither of them writes a
// report.
TEST_F(EpdTest, MissingFileOrNoPathRunsNothing) {
  {
    CScriptedEpd epd(*engine_);
    epd.filePath = "absent.epd";
    StdoutCapture out;
    epd.RunTest();
    EXPECT_EQ(out.Finish(), "Test Finalizado 0 - 0 0.000000 score 0 t=0\n");
  }
  {
    CScriptedEpd epd(*engine_);
    StdoutCapture out;
    epd.RunTest();
    EXPECT_EQ(out.Finish(), "");
  }
  EXPECT_FALSE(std::filesystem::exists("testepd.txt"));
}

TEST_F(EpdTest, OverlongFieldsAndLinesAreCut) {
  std::string manyMoves = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm Nf3";
  for (int i = 0; i < 40; ++i) manyMoves += " a3";
  manyMoves += ";";
  // Longer than one read: its later pieces carry no marker and are skipped.
  const std::string longComment = std::string(kBb5Line) + " c0 \"" + std::string(1000, 'x') + "\";";
  // Exactly one read long: the line feed arrives alone and is no empty line.
  std::string fullRead = std::string(kQxb7Line) + " c0 \"";
  // Fills the line up to one read exactly. With n characters so far, kEpdLineSize - 1 - n - 1
  // letters and the closing quote make n + (kEpdLineSize - 1 - n - 1) + 1 = kEpdLineSize - 1.
  fullRead += std::string(kEpdLineSize - 1 - fullRead.size() - 1, 'x') + "\"";
  ASSERT_EQ(fullRead.size(), static_cast<size_t>(kEpdLineSize - 1));

  CScriptedEpd epd(*engine_);
  Run(epd, manyMoves + "\n" + longComment + "\n" + fullRead + "\n" + kFourMovesLine + "\n");
  // Four judged lines show both things at once: the extra pieces of the long line were not taken
  // for positions, and the line feed left over from the full one did not end the test before the
  // last line.
  ASSERT_EQ(epd.seen.size(), 4u);
  EXPECT_EQ(epd.seen[0].expected, (std::vector<std::string>{"g1f3", "a2a3", "a2a3"}));
  EXPECT_EQ(epd.seen[1].expected[0], "f1b5");
  EXPECT_EQ(epd.seen[2].expected[0], "b3b7");
  EXPECT_EQ(epd.seen[3].expected[2], "g1f3");
}

// The real drivers: every value up to 9 is a depth, from 10 on milliseconds.
TEST_F(EpdTest, BothDriversSolveMatesInOne) {
  // 10 is the smallest value read as a time. The driver's depth limit must then be 0, while the
  // value 1 has to arrive there unchanged.
  const struct {
    bool defaultDriver;
    int value;
    int depthLimit;
  } rows[] = {{true, 1, 1}, {false, 1, 1}, {true, 10, 0}, {false, 10, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "default driver " << row.defaultDriver << " value " << row.value);
    CEpd epd(*engine_);
    epd.driver = row.defaultDriver ? TreeDriverKind::kDefault : TreeDriverKind::kBound;
    const std::string out =
        Run(epd, std::string(kWhiteMateLine) + "\n" + kBlackMateLine + "\n" + kStalemateLine + "\n", row.value);
    EXPECT_NE(out.find("Test Finalizado 3 - 0 1.000000 score 0 t="), std::string::npos) << out;
    EXPECT_EQ(CountOccurrences(out, "bestmove"), 3);
    EXPECT_GT(epd.nodesResult, 0);
    // Read back from the driver after the run, to check that the value reached the driver that was
    // chosen and was sorted correctly into depth or time.
    const int depthLimit =
        row.defaultDriver ? engine_->DefaultDriver().depthLimit : engine_->BoundDriver().depthLimit;
    EXPECT_EQ(depthLimit, row.depthLimit);
  }
}

// The runner's default driver probes one ply whatever `probedepth` says; the
// bound-based driver follows the option.
TEST_F(EpdTest, OnlyTheBoundDriverFollowsTheProbeDepthOption) {
  const std::string suite = std::string(kWhiteMateLine) + "\n";
  for (const bool defaultDriver : {true, false}) {
    SCOPED_TRACE(defaultDriver);
    int64_t nodes[2];
    for (int i = 0; i < 2; ++i) {
      engine_->Workers().probeDepth = ProbeDepth::FromOption(i == 0 ? 1 : 2);
      // The node count runs on over the life of the engine, so each run is measured as a
      // difference.
      const int64_t before = engine_->Workers().ProbeNodes();
      CEpd epd(*engine_);
      epd.driver = defaultDriver ? TreeDriverKind::kDefault : TreeDriverKind::kBound;
      Run(epd, suite, 2);
      nodes[i] = engine_->Workers().ProbeNodes() - before;
      // The option must still hold its value after the run. The fixed depth of the default driver
      // applies to the run alone and may not overwrite what the user set.
      EXPECT_EQ(engine_->Workers().probeDepth.setting.Code(), i == 0 ? 1 : 2);
    }
    // Equal counts show that the option had no effect on the default driver, different ones that
    // the bound-based driver took it up. The search depth is 2 in all the runs, so the option is
    // the only thing that changes.
    if (defaultDriver) {
      EXPECT_EQ(nodes[0], nodes[1]);
    } else {
      EXPECT_NE(nodes[0], nodes[1]);
    }
  }
}

TEST(EpdSlow, WinAtChessRunsToTheEndWithEachDriver) {
  const std::string suite = std::string(QUILLMARE_SUITE_DIR) + "/win_at_chess_test.epd";
  for (const bool defaultDriver : {true, false}) {
    SCOPED_TRACE(defaultDriver);
    // Made anew for each driver, so the report files read below cannot come from the run before.
    // This test has no fixture and sets up its own directory and engine.
    TempWorkingDirectory directory;
    auto engine = std::make_unique<CEngine>();
    CEpd epd(*engine);
    // The runner is handed a pointer into `suite`, so that string has to live until the run is
    // over.
    epd.filePath = suite.c_str();
    epd.value = 10;
    epd.driver = defaultDriver ? TreeDriverKind::kDefault : TreeDriverKind::kBound;
    StdoutCapture out;
    epd.RunTest();
    const std::string text = out.Finish();
    std::smatch final;
    ASSERT_TRUE(std::regex_search(text, final, std::regex("Test Finalizado ([0-9]+) - ([0-9]+) [0-9.]+ score 0 t=[0-9]+\n$")));
    const int solved = std::atoi(final[1].str().c_str());
    const int failed = std::atoi(final[2].str().c_str());
    // With 10 milliseconds a position, the number solved can change from run to run, so only the
    // sum is fixed: each of the 300 positions has to be judged. The report is then compared with
    // the numbers this run printed.
    EXPECT_EQ(solved + failed, 300);
    EXPECT_EQ(epd.solvedResult, solved);
    EXPECT_EQ(CountOccurrences(text, "PARCIAL"), 300);
    const std::string report = ReadTextFile("testepd.txt");
    EXPECT_EQ(report.rfind("Test " + suite + "\nFecha ", 0), 0u);
    EXPECT_NE(report.find("Resumen Test " + suite + "\n"), std::string::npos);
    EXPECT_NE(report.find("\nTotal " + std::to_string(solved) + " aciertos " + std::to_string(failed) + " fallos => "),
              std::string::npos);
    EXPECT_NE(report.find("\nNodes " + std::to_string(epd.nodesResult) + " nps "), std::string::npos);
    EXPECT_EQ(ReadTextFile("si.txt"), "");
    EXPECT_EQ(ReadTextFile("no.txt"), "");
  }
}

}  // namespace
