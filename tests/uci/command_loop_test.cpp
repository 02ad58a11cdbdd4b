// The command loop run in this process: what each command leaves behind in
// the front-end board, the game history and the options. What the engine
// prints is checked over pipes in the protocol tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "search/transtable.h"
#include "uci/uci.h"

namespace {

constexpr char kStartText[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
constexpr char kAfterE4Text[] = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - ";
constexpr char kAfterE4E5Text[] = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - ";
constexpr char kAfterE4Nf6Text[] = "rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - ";
constexpr char kAfterE4Nf6Nc3Text[] = "rnbqkb1r/pppppppp/5n2/8/4P3/2N5/PPPP1PPP/R1BQKBNR b KQkq - ";
constexpr char kPos3Text[] = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ";
constexpr char kPos3AfterRb1Text[] = "8/2p5/3p4/KP5r/5p1k/8/4P1P1/1R6 b - - ";

// Sends everything the loop prints to a temporary file while it lives.
class CapturedStdout {
 public:
  CapturedStdout() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = dup(fileno(stdout));
    dup2(fileno(file_), fileno(stdout));
  }
  ~CapturedStdout() {
    Release();
    std::fclose(file_);
  }
  std::string Text() {
    Release();
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  void Release() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, fileno(stdout));
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

class CommandLoopTest : public ::testing::Test {
 protected:

  std::string BoardText() const {
    char text[kFenBufferSize];
    uci->frontEndBoard.WriteFen(text);
    return text;
  }
  // Runs the lines and returns what they printed.
  std::string Run(const std::vector<std::string>& lines) {
    CapturedStdout captured;
    for (const std::string& line : lines) uci->ProcessLine(line);
    return captured.Text();
  }
  std::unique_ptr<CUci> uci = std::make_unique<CUci>();
};

TEST_F(CommandLoopTest, FreshEngineHoldsTheStartPosition) {
  EXPECT_EQ(BoardText(), kStartText);
  EXPECT_EQ(uci->engine.SelectedDriver(), TreeDriverKind::kDefault);
  EXPECT_FALSE(uci->engine.Workers().probeDepth.automatic);
  EXPECT_EQ(uci->engine.Workers().probeDepth.setting.Code(), 1);
}

// The history holds the positions since the last capture or pawn move: no
// earlier one can recur.
TEST_F(CommandLoopTest, PositionSetsBoardAndRecordsEveryLegalMove) {
  using Texts = std::vector<std::string>;
  constexpr char kAfterF3E5G4Qh4[] = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - ";
  const struct {
    const char* line;
    const char* printed;
    const char* board;
    Texts history;
    bool refused;
  } kCases[] = {
      {"position startpos", "", kStartText, {}, false},
      {"position startpos moves e2e4 e7e5", "", kAfterE4E5Text, {kAfterE4E5Text}, false},
      {"position startpos moves e2e4 g8f6 b1c3", "", kAfterE4Nf6Nc3Text, {kAfterE4Text, kAfterE4Nf6Text, kAfterE4Nf6Nc3Text}, false},
      // The first move that is not legal where it is played ends the list: the
      // position before it is kept and nothing after it is read.
      {"position startpos moves e2e5 e2e4", "info string illegal move e2e5\n", kStartText, {}, true},
      {"position startpos moves e2e4 e2e4 isready", "info string illegal move e2e4\n", kAfterE4Text, {kAfterE4Text},
       true},
      {"position startpos moves E2E4", "info string illegal move E2E4\n", kStartText, {}, true},
      {"position startpos moves f2f3 e7e5 g2g4 d8h4 a2a3", "info string illegal move a2a3\n", kAfterF3E5G4Qh4,
       {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - ", kAfterF3E5G4Qh4},
       true},
      // Blanks between the moves are no move.
      {"position startpos moves e2e4  e7e5\t", "", kAfterE4E5Text, {kAfterE4E5Text}, false},
      {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 moves b4b1", "", kPos3AfterRb1Text,
       {kPos3AfterRb1Text}, false},
      // Without its counters the FEN ends at "moves": the moves are played.
      {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - moves b4b1", "", kPos3AfterRb1Text,
       {kPos3AfterRb1Text}, false},
      {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w moves b4b1", "", kPos3AfterRb1Text, {kPos3AfterRb1Text},
       false},
      {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "", kStartText, {}, false},
      {"position fen P3k3/8/8/8/8/8/8/4K3 w - - 0 1 moves e1e2", "info string invalid position\n", kStartText,
       {"stale 1", "stale 2", "stale 3"}, true},
      // "moves" with nothing after it plays nothing.
      {"position startpos moves", "", kStartText, {}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    uci = std::make_unique<CUci>();
    for (uint64_t key : {1, 2, 3}) uci->engine.History().Add(key, ("stale " + std::to_string(key)).c_str(), false);
    EXPECT_EQ(Run({c.line}), c.printed);
    EXPECT_EQ(BoardText(), c.board);
    EXPECT_EQ(uci->engine.History().Texts(), c.history);
    EXPECT_EQ(uci->positionRefused, c.refused);
  }
}

// After a refused `position` the board is not what the GUI sent: `go` answers
// no move until a position is accepted. Moves without a FEN build on the
// refused position and leave the refusal in force.
TEST_F(CommandLoopTest, GoAfterARefusedPositionAnswersNoMove) {
  constexpr char kRefusedGo[] = "info string invalid position\nbestmove 0000\n";
  const struct {
    std::vector<std::string> lines;
    bool refused;
  } kCases[] = {
      {{"position fen k7/8/8/8/8/8/8/K6K w - - 0 1"}, true},
      {{"position startpos moves e2e4 e7e6 e4e6"}, true},
      {{"position startpos moves e2e5", "position moves e2e4"}, true},
      {{"position startpos moves e2e5", "position"}, true},
      {{"position startpos moves e2e5", "position startpos"}, false},
      {{"position fen k7/8/8/8/8/8/8/K6K w - - 0 1", "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1 moves e1g1"}, false},
      {{"position startpos moves e2e4"}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines.back());
    uci = std::make_unique<CUci>();
    Run(c.lines);
    const std::string printed = Run({"go depth 1 wtime 1000"});
    if (c.refused) {
      EXPECT_EQ(printed, kRefusedGo);
    } else {
      EXPECT_EQ(printed.find("invalid"), std::string::npos) << printed;
      EXPECT_NE(printed.find("bestmove "), std::string::npos) << printed;
      EXPECT_EQ(printed.find("bestmove 0000"), std::string::npos) << printed;
    }
  }
}

TEST_F(CommandLoopTest, PositionWithoutSetUpPlaysOnTheCurrentBoard) {
  Run({"position startpos moves e2e4 e7e5"});
  Run({"position moves g1f3"});
  EXPECT_EQ(uci->engine.History().Size(), 1);
  EXPECT_EQ(BoardText(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - ");
  EXPECT_EQ(uci->engine.History().Texts(), std::vector<std::string>{BoardText()});

  // With nothing at all it only empties the history.
  Run({"position"});
  EXPECT_TRUE(uci->engine.History().Empty());
  EXPECT_EQ(BoardText(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - ");
}

TEST_F(CommandLoopTest, WordAfterTheSetUpIsDroppedAndTheRestIsReadAsCommands) {
  const std::string printed = Run({"position startpos garbage e2e4"});
  EXPECT_EQ(printed, "info string token <e2e4>\n");
  EXPECT_EQ(BoardText(), kStartText);
  EXPECT_TRUE(uci->engine.History().Empty());
}

TEST_F(CommandLoopTest, UnsearchablePositionChangesNothing) {
  Run({"position startpos moves e2e4 e7e5"});
  const std::vector<std::string> history = uci->engine.History().Texts();
  const char* kLines[] = {
      "position fen k7/8/8/8/8/8/8/K6K w - - 0 1 moves a1a2",  // three kings
      "position fen 8/8/8/8/8/8/8/K7 w - - 0 1",                // no black king
      "position fen 8/8 w",                                     // two fields, no kings
      "position fen",                                           // no FEN at all
      // Black to move while White's king stands in check: it could be taken.
      "position fen 4k3/8/8/8/8/8/8/4K2r b - - 0 1 moves h1h2 isready",
  };
  for (const char* line : kLines) {
    SCOPED_TRACE(line);
    // The rest of the line goes with the command: no token lines.
    EXPECT_EQ(Run({line}), "info string invalid position\n");
    EXPECT_EQ(BoardText(), kAfterE4E5Text);
    EXPECT_EQ(uci->engine.History().Texts(), history);
  }
}

TEST_F(CommandLoopTest, ShortButSoundFenIsAccepted) {
  EXPECT_EQ(Run({"position fen 4k3/8/8/8/8/8/8/4K3 b"}), "");
  EXPECT_EQ(BoardText(), "4k3/8/8/8/8/8/8/4K3 b - - ");
}

TEST_F(CommandLoopTest, LongMoveListsGrowTheHistory) {
  std::string line = "position startpos moves";
  constexpr int kPlies = 5000;
  const char* kShuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  for (int i = 0; i < kPlies; ++i) line += std::string(" ") + kShuffle[i % 4];
  Run({line});
  // Every position counted, each of the four kept once.
  ASSERT_EQ(uci->engine.History().Size(), kPlies);
  ASSERT_EQ(uci->engine.History().Texts().size(), 4u);
  EXPECT_EQ(uci->engine.History().Texts().back(), kStartText);
  EXPECT_EQ(BoardText(), kStartText);
}

TEST_F(CommandLoopTest, SetOptionRules) {
  const struct {
    const char* line;
    bool mctsAb;
    const char* printed;
  } kCases[] = {
      {"setoption name MCTS_AB value 0", false, ""},
      {"setoption name MCTS_AB value FALSE", false, ""},
      {"setoption name mcts_ab value false", false, ""},
      {"SETOPTION name MCTS_AB value false", true,
       "info string token <SETOPTION>\ninfo string token <name>\ninfo string token <MCTS_AB>\n"
       "info string token <value>\ninfo string token <false>\n"},
      {"setoption NAME Mcts_Ab VALUE False", false, ""},
      {"setoption name MCTS_AB value no", true, ""},
      {"setoption name MCTS_AB value 1", true, ""},
      // Missing pieces: the command ends without effect.
      {"setoption", true, ""},
      {"setoption name", true, ""},
      {"setoption name MCTS_AB", true, ""},
      {"setoption name MCTS_AB value", true, ""},
      // A word other than "value" is taken and ends the command; the rest is read as commands.
      {"setoption name MCTS_AB to false", true, "info string token <false>\n"},
      {"setoption label MCTS_AB value false", true,
       "info string token <MCTS_AB>\ninfo string token <value>\ninfo string token <false>\n"},
      // Options we do not have leave their "value" and value to the loop.
      {"setoption name Contempt value 64", true, "info string token <value>\ninfo string token <64>\n"},
      // Two separators: the empty token is not "name".
      {"setoption  name MCTS_AB value false", true,
       "info string token <name>\ninfo string token <MCTS_AB>\ninfo string token <value>\ninfo string token <false>\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    uci->engine.SetTreeDriver(true);
    EXPECT_EQ(Run({c.line}), c.printed);
    EXPECT_EQ(uci->engine.SelectedDriver() == TreeDriverKind::kDefault, c.mctsAb);
  }
}

// Every advertised option takes its own default (a button its name alone), in
// any case, silently and without leaving a word of its name for the loop.
// Hash is left out: its default cap would set aside a first block of nodes.
TEST_F(CommandLoopTest, EveryOptionTakesItsAdvertisedDefault) {
  for (const UciOption& option : UciOptions()) {
    if (std::string(option.name) == "Hash") continue;
    std::string name = option.name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string line = "setoption name " + name;
    if (option.type == OptionType::kSpin) line += " value " + std::to_string(option.defaultNumber);
    if (option.type == OptionType::kCheck) line += option.defaultNumber != 0 ? " value true" : " value false";
    if (option.type == OptionType::kString || option.type == OptionType::kCombo)
      line += std::string(" value ") + option.defaultText;
    SCOPED_TRACE(line);
    EXPECT_EQ(Run({line + " isready"}), "readyok\n");
  }
  EXPECT_EQ(uci->engine.SelectedDriver(), TreeDriverKind::kDefault);
  EXPECT_EQ(uci->engine.MultiPv(), 1);
  EXPECT_EQ(uci->engine.LimitedElo(), kDefaultLimitedElo);
}

// A name that begins like one of several words but does not go on as it is no
// option: its words are read as commands from the first that differs.
TEST_F(CommandLoopTest, PartOfAnOptionNameIsNoOption) {
  const struct {
    const char* line;
    const char* printed;
  } kCases[] = {
      {"setoption name Move Over value 3",
       "info string token <Over>\ninfo string token <value>\ninfo string token <3>\n"},
      {"setoption name Clear", ""},
      {"setoption name clear cache", "info string token <cache>\n"},
      {"setoption name Move", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run({c.line}), c.printed);
  }
  EXPECT_EQ(uci->engine.MoveOverhead(), kDefaultMoveOverhead);
}

TEST_F(CommandLoopTest, ProbeDepthIsHeldOnceForBothDrivers) {
  Run({"setoption name ProbeDepth value 4"});
  EXPECT_FALSE(uci->engine.Workers().probeDepth.automatic);
  EXPECT_EQ(uci->engine.Workers().probeDepth.setting.Code(), 4);
  Run({"setoption name probedepth value -1"});
  EXPECT_EQ(uci->engine.Workers().probeDepth.setting.Code(), -1);
  Run({"setoption name probedepth value"});
  EXPECT_EQ(uci->engine.Workers().probeDepth.setting.Code(), -1);
  // 0 is the automatic depth, not quiescence.
  Run({"setoption name probedepth value 0"});
  EXPECT_TRUE(uci->engine.Workers().probeDepth.automatic);
}

TEST_F(CommandLoopTest, QuietCommandsPrintNothingAndChangeNothing) {
  Run({"position startpos moves e2e4"});
  const std::vector<std::string> history = uci->engine.History().Texts();
  EXPECT_EQ(Run({"ucinewgame", "ponderhit", " \t\r ", "", "debug", "debug nosuch", "debug Perft 3"}), "");
  EXPECT_EQ(BoardText(), kAfterE4Text);
  EXPECT_EQ(uci->engine.History().Texts(), history);
}

TEST_F(CommandLoopTest, DebugLoadsBuiltInPositionsAndDropsTheRestOfTheLine) {
  EXPECT_EQ(Run({"debug pos3 isready"}), "info string pos3 position loaded\n");
  EXPECT_EQ(BoardText(), kPos3Text);
  EXPECT_EQ(Run({"debug kiwipete"}), "info string kiwipete position loaded\n");
  EXPECT_EQ(BoardText(), "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ");
  EXPECT_EQ(Run({"debug pos4"}), "info string pos4 position loaded\n");
  EXPECT_EQ(BoardText(), "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - ");
  EXPECT_EQ(Run({"debug on foo", "debug off"}), "info string debug mode on\ninfo string debug mode off\n");
  // The built-in positions leave the game history alone.
  Run({"position startpos moves e2e4"});
  Run({"debug pos3"});
  EXPECT_EQ(uci->engine.History().Size(), 1);
}

TEST_F(CommandLoopTest, CommandsAreExactAndEveryOtherTokenIsReported) {
  EXPECT_EQ(Run({"foo", "Uci", "isready extra", "stop"}),
            "info string token <foo>\ninfo string token <Uci>\nreadyok\ninfo string token <extra>\n");
}

TEST_F(CommandLoopTest, HashIsClampedAndCapsTheNodePool) {
  const CNodePool& pool = uci->engine.NodePool();
  EXPECT_EQ(Run({"setoption name Hash value 64"}), "");
  EXPECT_EQ(uci->engine.HashMegabytes(), 64);
  EXPECT_EQ(pool.Capacity(), TreeNodeCapacity(uci->engine.Workers(), 64));
  EXPECT_LE(pool.Capacity() * static_cast<int64_t>(sizeof(CNode)), INT64_C(64) << 20);
  EXPECT_LE(pool.AllocatedCount(), pool.Capacity());
  EXPECT_GT(pool.AllocatedCount(), 0) << "a first block is there before the next search";
  EXPECT_EQ(Run({"setoption name Hash value 0"}), "info string Hash 0 is out of range; using 1\n");
  EXPECT_EQ(uci->engine.HashMegabytes(), 1);
  EXPECT_EQ(pool.Capacity(), kMinimumTreeBytes / static_cast<int64_t>(sizeof(CNode)));
  EXPECT_EQ(Run({"setoption name HASH value 20000"}), "info string Hash 20000 is out of range; using 16384\n");
  EXPECT_EQ(uci->engine.HashMegabytes(), 16384);
  // Probe tables take their share: four workers probing at depth 5 leave the tree 16 MB less.
  Run({"setoption name Hash value 64", "setoption name threads value 4", "setoption name probedepth value 5"});
  Run({"setoption name Hash value 64"});
  EXPECT_EQ(pool.Capacity(),
            ((INT64_C(64) << 20) - 4 * CTransTable::BlockBytes(CTransTable::kSearchBucketCount)) /
                static_cast<int64_t>(sizeof(CNode)));
  Run({"setoption name threads value 1", "setoption name probedepth value 1"});
}

TEST_F(CommandLoopTest, MoveOverheadIsKeptBackFromEveryGivenBudget) {
  const struct {
    std::vector<std::string> lines;
    int32_t overhead;
    int32_t budget;  // what the driver searched with
    const char* printed;
  } kCases[] = {
      // The default keeps back what the drivers always kept: 15 ms with the output's.
      {{}, 10, 285, ""},
      {{"setoption name Move Overhead value 100"}, 100, 195, ""},
      {{"setoption name move overhead value 0"}, 0, 295, ""},
      {{"setoption name Move Overhead value -5"}, 0, 295, "info string Move Overhead -5 is out of range; using 0\n"},
      // An overhead that leaves the clock no budget: the search answers at once.
      {{"setoption name Move Overhead value 9000"}, 5000, 0,
       "info string Move Overhead 9000 is out of range; using 5000\n"},
      // "Move" alone is no option of ours: the rest of the line is read as commands.
      {{"setoption name Move value 100"}, 10, 285, "info string token <value>\ninfo string token <100>\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines.empty() ? "default" : c.lines.front());
    uci = std::make_unique<CUci>();
    EXPECT_EQ(Run(c.lines), c.printed);
    EXPECT_EQ(uci->engine.MoveOverhead(), c.overhead);
    Run({"go movetime 300 nodes 2"});
    EXPECT_EQ(uci->engine.DefaultDriver().timeBudget, c.budget);
  }
}

TEST_F(CommandLoopTest, ClearHashForgetsTheTreeAndEmptiesTheProbeTables) {
  Run({"setoption name probedepth value 5", "position startpos", "go depth 2"});
  ASSERT_NE(uci->engine.NodePool().currentRoot, nullptr);
  const CTransTable* table = uci->engine.Workers().slots[0].context.transTable.get();
  ASSERT_NE(table, nullptr);
  const auto storedEntries = [table] {
    int stored = 0;
    for (int i = 0; i < table->bucketCount * CTransTable::kEntriesPerBucket; ++i) stored += table->entries[i].data != 0;
    return stored;
  };
  ASSERT_GT(storedEntries(), 0);
  EXPECT_EQ(Run({"setoption name Clear Hash"}), "");
  EXPECT_EQ(uci->engine.NodePool().currentRoot, nullptr);
  EXPECT_EQ(storedEntries(), 0);
  EXPECT_EQ(table->generation, 0);
  // "Clear" alone is no option of ours.
  EXPECT_EQ(Run({"setoption name Clear value 1"}), "info string token <value>\ninfo string token <1>\n");
}

}  // namespace
