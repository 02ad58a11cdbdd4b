// What the engine refuses over pipes: moves that are not legal, `go` after a
// refused position, files that are not regular files, perft beyond its depth.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "engine_process.h"

namespace {

// Short enough that a command reading a file without end fails the test.
constexpr int kTimeoutMs = 20000;

std::string Output(const std::string& script) {
  const ScriptResult result = RunEngineScript(script, kTimeoutMs);
  EXPECT_FALSE(result.timedOut) << "engine hung on:\n" << script;
  EXPECT_EQ(result.exitStatus, 0) << "for:\n" << script;
  return result.output;
}

// The reported crash: a2a3 left White's king in check, perft then captured it
// and the probe of `opt` ran on a corrupt board.
TEST(ProtocolRefusals, IllegalMoveIsReportedAndTheGameStopsBeforeIt) {
  const std::string played = "position startpos moves f2f3 e7e5 g2g4 d8h4";
  const std::string output = Output(played + " a2a3 e2e3\ndebug perft 2\ndebug opt\nisready\n");
  const std::regex expected(
      "info string illegal move a2a3\nTotal Jugadas 0 en [0-9]+ nps=0\nScore -?[0-9]+ Nodes [0-9]+\nreadyok\n");
  EXPECT_TRUE(std::regex_match(output, expected)) << output;
  // The board holds the position before the refused move: White is mated.
  EXPECT_EQ(Output(played + " a2a3\ndebug display\n"),
            "info string illegal move a2a3\n" + Output(played + "\ndebug display\n"));
}

TEST(ProtocolRefusals, GoAnswersNoMoveUntilAPositionIsAccepted) {
  const std::string refusedGo = "info string invalid position\nbestmove 0000\n";
  const struct {
    const char* script;
    std::string output;
  } kCases[] = {
      {"position startpos moves e2e4 e7e5 e1e2 e8e7 e2e4\ngo depth 2\n",
       "info string illegal move e2e4\n" + refusedGo},
      {"position fen 4k3/8/8/8/8/8/8/p3K3 b - - 0 1\ngo wtime 1000 btime 1000\ngo movetime 10\n",
       "info string invalid position\n" + refusedGo + refusedGo},
      {"setoption name MCTS_AB value false\nposition startpos moves e7e5\ngo depth 2\n",
       "info string illegal move e7e5\n" + refusedGo},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Output(c.script), c.output);
  }
  // Accepted again: a real move of the position sent.
  const std::string output = Output("position startpos moves e2e5\nposition startpos moves e2e4\ngo depth 1\n");
  EXPECT_EQ(output.rfind("info string illegal move e2e5\n", 0), 0u) << output;
  EXPECT_EQ(output.find("invalid"), std::string::npos) << output;
  EXPECT_NE(output.find("\nbestmove "), std::string::npos) << output;
  EXPECT_EQ(output.find("bestmove 0000"), std::string::npos) << output;
}

TEST(ProtocolRefusals, PerftBeyondDepthTwelveCountsNothing) {
  EXPECT_EQ(Output("debug perft 13\ndebug perft 99999999999\nisready\n"),
            "info string perft depth 13 too deep\ninfo string perft depth 2147483647 too deep\nreadyok\n");
}

// Each command reads its files only when they are regular files; a FIFO, a
// directory or a device gets the command's own answer for a file it cannot open.
class ProtocolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    char pattern[] = "/tmp/quillmare-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_directory("folder");
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  std::filesystem::path home_, directory_;
};

TEST_F(ProtocolFiles, OnlyRegularFilesAreRead) {
  const std::string noEpd = "Test Finalizado 0 - 0 0.000000 score 0 t=0\n";
  std::string noSts;
  for (int k = 1; k <= 14; ++k) noSts += noEpd;
  noSts += "Aciertos Totales 0\n";
  for (const char* path : {"fifo", "folder", "/dev/zero"}) {
    SCOPED_TRACE(path);
    const std::string p = path;
    EXPECT_EQ(Output("setoption name paramfile value " + p + "\n"), "info string Error loading parameters file.\n");
    EXPECT_EQ(Output("debug testepd 1 " + p + "\n"), noEpd);
    EXPECT_EQ(Output("debug simetry " + p + "\nisready\n"), "readyok\n");
  }
  // The commands with fixed file names: each name a FIFO, then a directory.
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifos" : "directories");
    for (const char* name : {"todo.txt", "salida.epd", "sts1.epd", "sts14.epd"}) {
      if (fifo) {
        ASSERT_EQ(mkfifo(name, 0600), 0) << name;
      } else {
        std::filesystem::create_directory(name);
      }
    }
    EXPECT_EQ(Output("debug t\n"), noEpd);
    EXPECT_EQ(Output("debug sts 1\n"), noSts);
    const std::string perft = Output("debug testperft\n");
    EXPECT_TRUE(std::regex_match(perft, std::regex("tiempo 0 perft = [0-9]+\n"))) << perft;
    for (const char* name : {"todo.txt", "salida.epd", "sts1.epd", "sts14.epd"}) std::filesystem::remove(name);
  }
}

}  // namespace
