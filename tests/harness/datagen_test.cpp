// Self-play data generation and the two command-line tools as a user runs them.
#include "harness/datagen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../protocol/engine_process.h"
#include "board/position.h"
#include "eval/evaluator.h"
#include "eval/params.h"
#include "harness/tuner.h"
#include "tree/engine.h"
#include "harness_support.h"

namespace {

// Twelve options go through one call, and the parse is asserted before the fields are compared,
// since the field checks say nothing about a command line that was refused. On a refusal the
// parser's own text is printed with the failure.
TEST(DatagenArguments, ReadsEveryOptionAndRejectsFaults) {
  DatagenOptions options;
  std::string error;
  ASSERT_TRUE(ParseDatagenArguments({"--games", "12", "--out", "d.txt", "--threads", "3", "--expansions", "50",
                                     "--seed", "77", "--random-plies", "6", "--max-plies", "90", "--win-score", "700",
                                     "--win-plies", "5", "--draw-score", "12", "--draw-plies", "14", "--draw-from", "50"},
                                    options, error))
      << error;
  EXPECT_EQ(options.games, 12);
  EXPECT_EQ(options.outPath, "d.txt");
  EXPECT_EQ(options.threads, 3);
  EXPECT_EQ(options.expansions, 50);
  EXPECT_EQ(options.seed, 77u);
  EXPECT_EQ(options.randomPlies, 6);
  EXPECT_EQ(options.maxPlies, 90);
  EXPECT_EQ(options.winScore, 700);
  EXPECT_EQ(options.winPlies, 5);
  EXPECT_EQ(options.drawScore, 12);
  EXPECT_EQ(options.drawPlies, 14);
  EXPECT_EQ(options.drawFromPly, 50);

  // Each row has exactly one fault and is otherwise a complete command line, so a refusal can be
  // put down to that fault. A new row should keep to this: it needs both --games and --out unless
  // the lack of one is what it tests.
  const std::vector<std::vector<std::string>> faults = {
      {"--out", "d.txt"},                                   // no game count
      {"--games", "5"},                                     // no output file
      {"--games", "5", "--out", "d.txt", "--threads", "0"},  // out of range
      {"--games", "5x", "--out", "d.txt"},                  // not a number
      {"--games", "5", "--out", "d.txt", "--seed", "-3"},
      {"--games", "5", "--out", "d.txt", "--colour", "w"},  // unknown
      {"--games", "5", "--out"},                            // value missing
      {"--games", "5", "--out", "d.txt", "--win-score", "0"},
      {"--games", "5", "--out", "d.txt", "--draw-plies", "-1"},
  };
  // Options and message are created anew for each row. A message kept from an earlier row would
  // otherwise satisfy the check that the refusal gives a reason.
  for (const auto& arguments : faults) {
    DatagenOptions rejected;
    std::string message;
    EXPECT_FALSE(ParseDatagenArguments(arguments, rejected, message)) << arguments.back();
    EXPECT_FALSE(message.empty());
  }
}

// Settings that keep a game short: four expansions a move and at most 40 plies. The fixed seed
// makes runs repeatable. Fields not set here, randomPlies among them, keep the defaults of
// DatagenOptions, and the adjudication test below counts on that.
DatagenOptions SmallGames() {
  DatagenOptions options;
  options.games = 1;
  options.expansions = 4;
  options.maxPlies = 40;
  options.seed = 5;
  return options;
}

// Three games run one after the other on the same engine. The second must equal the first, which
// shows that nothing the engine keeps from one game changes the next; the third differs only in
// its index, so the index must take part in choosing the moves.
TEST(SelfPlayGame, SameIndexSameGameAndOnlyQuietPositions) {
  auto engine = std::make_unique<CEngine>();
  engine->NodePool().AllocateBlock();
  StdoutCapture capture;  // the driver prints its progress lines
  const DatagenOptions options = SmallGames();
  const SelfPlayGame first = PlaySelfPlayGame(*engine, options, 0);
  const SelfPlayGame again = PlaySelfPlayGame(*engine, options, 0);
  const SelfPlayGame other = PlaySelfPlayGame(*engine, options, 1);
  // The capture ends before the first expectation, because gtest writes its failure messages to
  // stdout too and they would be swallowed.
  capture.Finish();

  EXPECT_EQ(first.positions, again.positions);
  EXPECT_EQ(first.result, again.result);
  EXPECT_NE(first.positions, other.positions);
  // Without this the loop below would pass on an empty list and prove nothing about the positions.
  ASSERT_FALSE(first.positions.empty());
  EXPECT_LE(first.plies, options.maxPlies);
  auto board = std::make_unique<CPosition>();
  auto evaluatorStore = std::make_unique<CEvaluator>();
  CEvaluator& evaluator = *evaluatorStore;
  for (const std::string& fen : first.positions) {
    SCOPED_TRACE(fen);
    ASSERT_TRUE(board->SetupFromFen(fen.c_str()));
    EXPECT_FALSE(board->InCheck());
    // The attack maps belong to one board, so they are built again for each position before the
    // capture gain is asked for. A gain of 0, together with the side to move not being in check,
    // is what counts as quiet here.
    evaluator.BuildAttackMaps(*board);
    EXPECT_EQ(evaluator.BestCaptureGain(*board), 0);
  }
}

// The adjudications end games at the ply their settings say: a draw window
// that every score fits once the game is past `drawFromPly`, and a win for the
// side any score favours after one ply.
TEST(SelfPlayGame, AdjudicationsEndGamesWhereTheirSettingsSay) {
  auto engine = std::make_unique<CEngine>();
  engine->NodePool().AllocateBlock();
  StdoutCapture capture;
  // The win rule is set to 0 plies so that it cannot end this game first, and 200 plies keep the
  // length cap out of the way. The window of 10000 takes in the scores, so the draw comes at ply
  // 14 + 3 = 17.
  DatagenOptions drawn = SmallGames();
  drawn.maxPlies = 200;
  drawn.winPlies = 0;
  drawn.drawScore = 10000;
  drawn.drawPlies = 3;
  drawn.drawFromPly = 14;
  // One ply with a score of at least 1 for either side is enough, so the game should end at ply 8
  // + 1 = 9. This needs a first searched score other than 0; another seed, game index or set of
  // weights could give a level score and a longer game.
  DatagenOptions won = SmallGames();
  won.maxPlies = 200;
  won.winScore = 1;
  won.winPlies = 1;
  const SelfPlayGame draw = PlaySelfPlayGame(*engine, drawn, 0);
  const SelfPlayGame win = PlaySelfPlayGame(*engine, won, 2);
  capture.Finish();

  EXPECT_EQ(draw.result, GameResult::kDraw);
  EXPECT_EQ(draw.plies, drawn.drawFromPly + drawn.drawPlies);
  // Eight random plies, then the first searched move decides.
  EXPECT_NE(win.result, GameResult::kDraw);
  EXPECT_EQ(win.plies, won.randomPlies + 1);
}

// Runs the built engine as a child process and looks at what it prints, its exit status and the
// files it leaves. The directory name holds the process id, so test processes running side by side
// do not share files, and TearDown removes it with all its contents.
class ToolCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() / ("quillmare-datagen-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::string PathOf(const std::string& name) const { return (directory_ / name).string(); }

  // Runs the built engine with `arguments`; its output, and its exit status in `status`.
  static std::string Run(const std::vector<std::string>& arguments, int& status) {
    // Input is closed first, so the child finds its end instead of waiting for commands. The
    // output is read to its end before the exit is waited for, as a child blocked on a full pipe
    // would not finish. If the start fails, `status` keeps the caller's value, which is why
    // callers begin with -1.
    EngineProcess engine;
    if (!engine.Start(QUILLMARE_ENGINE_PATH, arguments)) return "engine did not start";
    engine.CloseInput();
    std::string output;
    engine.ReadToEnd(output, 300000);
    status = engine.WaitExit(10000);
    return output;
  }
  static std::string Contents(const std::string& path) {
    std::stringstream text;
    // A file that cannot be opened gives an empty string, just like an empty one, so a caller
    // comparing two files has to check first that there is some text.
    text << std::ifstream(path).rdbuf();
    return text.str();
  }

  std::filesystem::path directory_;
};

TEST_F(ToolCommandTest, DatagenFileIsTheSameWithAnyProcessCount) {
  const std::vector<std::string> common = {"datagen", "--games", "3", "--expansions", "4", "--max-plies", "30"};
  // Three games over two processes do not divide evenly, so this also covers shares of different
  // size. Apart from the output name, the process count is the only difference between the two
  // runs.
  std::vector<std::string> one = common, two = common;
  one.insert(one.end(), {"--threads", "1", "--out", PathOf("one.txt")});
  two.insert(two.end(), {"--threads", "2", "--out", PathOf("two.txt")});
  int status = -1;
  const std::string output = Run(two, status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("info string datagen games 3/3 positions "), std::string::npos) << output;
  EXPECT_NE(output.find("info string datagen done games 3 positions "), std::string::npos) << output;
  Run(one, status);
  EXPECT_EQ(status, 0);

  const std::string data = Contents(PathOf("two.txt"));
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data, Contents(PathOf("one.txt")));
  std::istringstream lines(data);
  std::string line;
  while (std::getline(lines, line)) {
    // The game result is the text after the last blank of the line, written from the set 1, 0.5
    // and 0.
    const std::string result = line.substr(line.find_last_of(' ') + 1);
    EXPECT_TRUE(result == "1" || result == "0.5" || result == "0") << line;
  }
  // The numbered part files must be gone once their contents are in the output file.
  EXPECT_FALSE(std::filesystem::exists(PathOf("two.txt.part0")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("two.txt.part1")));
}

TEST_F(ToolCommandTest, TuneWritesALoadableFileAndBothToolsReportBadArguments) {
  int status = -1;
  Run({"datagen", "--games", "2", "--expansions", "4", "--max-plies", "40", "--out", PathOf("data.txt")}, status);
  ASSERT_EQ(status, 0);
  const std::string output =
      Run({"tune", "--data", PathOf("data.txt"), "--out", PathOf("p.txt"), "--epochs", "3", "--threads", "2",
           "--rate", "20", "--freeze", "*EG*,_Pawn"},
          status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("info string tune epoch 3 error "), std::string::npos) << output;
  EXPECT_NE(output.find("info string tune done epoch kept "), std::string::npos) << output;
  EXPECT_NE(output.find(" error before "), std::string::npos) << output;

  std::vector<TuneSample> unused;
  int64_t skipped = 0;
  ASSERT_TRUE(ReadTuneData(PathOf("data.txt"), unused, skipped));
  std::istringstream file(Contents(PathOf("p.txt")));
  std::string line;
  int weightLines = 0, moved = 0;
  while (std::getline(file, line)) {
    if (line.rfind("Param(", 0) != 0) continue;
    ++weightLines;
    // "Param(" is six characters long, so the name starts at index 6. For "Param(_Pawn,100)" the
    // comma is at 11, which gives 11 - 6 = 5 characters, "_Pawn"; stoi then reads 100 and stops at
    // the bracket.
    const std::string name = line.substr(6, line.find(',') - 6);
    const int value = std::stoi(line.substr(line.find(',') + 1));
    const int index = FindParam(name.c_str());
    ASSERT_GE(index, 0) << line;
    if (name.find("EG") != std::string::npos || name == "_Pawn") {
      EXPECT_EQ(value, kBuiltInParamValues[index]) << line;  // frozen
    } else {
      // Counts the weights that were free to move and did. If none had moved, the checks on the
      // frozen ones would pass without showing that freezing has an effect.
      moved += value != kBuiltInParamValues[index] ? 1 : 0;
    }
  }
  EXPECT_EQ(weightLines, kParamCount);
  EXPECT_GT(moved, 0);

  const std::vector<std::vector<std::string>> faults = {
      {"datagen", "--games", "0", "--out", PathOf("x.txt")},
      {"tune", "--data", PathOf("data.txt")},
      {"tune", "--data", PathOf("data.txt"), "--out", PathOf("q.txt"), "--epochs", "many"},
      {"tune", "--data", PathOf("data.txt"), "--out", PathOf("q.txt"), "--freeze", "_Pawn,NoSuchWeight*"},
  };
  // Bad arguments end with status 2 and a line that starts with the tool's name, while a data file
  // that cannot be read, tested after the loop, ends with status 1. Callers can tell the two cases
  // apart by the status alone.
  for (const auto& arguments : faults) {
    const std::string reply = Run(arguments, status);
    EXPECT_EQ(status, 2) << reply;
    EXPECT_EQ(reply.rfind("info string " + arguments[0] + ": ", 0), 0u) << reply;
  }
  const std::string missing = Run({"tune", "--data", PathOf("none.txt"), "--out", PathOf("q.txt")}, status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(missing.find("info string tune: cannot read "), std::string::npos) << missing;
}

// The starter for GUIs that send only advertised options: the file is loaded
// before the GUI's first command, and the engine ends when the GUI says quit.
TEST_F(ToolCommandTest, RunTunedScriptLoadsTheFileAndEndsWithTheEngine) {
  // The child inherits the environment at its start, so the variable has to be set before Start is
  // called.
  setenv("QUILLMARE", QUILLMARE_ENGINE_PATH, 1);
  EngineProcess engine;
  ASSERT_TRUE(engine.Start("/bin/sh", {std::string(QUILLMARE_SOURCE_DIR) + "/params/run-tuned.sh"}));
  std::string line;
  // Nothing has been sent yet, so this line can only come from the script's own loading of the
  // file.
  ASSERT_TRUE(engine.ReadLine(line, 20000));
  EXPECT_EQ(line, "info string parameters file successfully loaded");
  engine.Send("isready");
  ASSERT_TRUE(engine.ReadLine(line, 20000));
  EXPECT_EQ(line, "readyok");
  engine.Send("quit");
  EXPECT_EQ(engine.WaitExit(20000), 0);
  unsetenv("QUILLMARE");
}

}  // namespace
