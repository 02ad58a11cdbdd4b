// Every answer reaches the pipe as soon as it is written: a client that sends
// one command and waits for its answer, with the pipe left open (no quit, no
// end of input, nothing more sent), gets it. A stream that holds lines back
// until the next input would leave such a client waiting for ever.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// Each answer is waited for this long; it comes within milliseconds unless
// it is held back.
constexpr int kAnswerMs = 20000;

constexpr char kSymmetricFen[] = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -";
constexpr char kEpdLine[] = "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";";

// The files the debug commands read, in a working directory of their own
// (they write their reports there too).
class ProtocolAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    char pattern[] = "/tmp/quillmare-answers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
    std::ofstream("symmetric.fen") << kSymmetricFen << "\n";
    std::ofstream("one.epd") << kEpdLine << "\n";
    std::ofstream("todo.txt") << kEpdLine << "\n";
    std::ofstream("salida.epd") << kSymmetricFen << "\n" << kSymmetricFen << "\n";
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  std::filesystem::path home_, directory_;
};

TEST_F(ProtocolAnswers, EachDebugAnswerArrivesWhileThePipeStaysOpen) {
  const struct {
    const char* command;
    const char* lastLine;  // what the answer's last line starts with
  } kCases[] = {
      // Before any search there is no tree to dump or draw.
      {"debug dumptree", "info string no search tree"},
      {"debug drawtree", "info string no search tree"},
      {"debug on", "info string debug mode on"},
      {"debug off", "info string debug mode off"},
      {"debug pos3", "info string pos3 position loaded"},
      {"debug pos4", "info string pos4 position loaded"},
      {"debug kiwipete", "info string kiwipete position loaded"},
      {"debug display", "White to move."},
      {"debug perft 3", "Total Jugadas 97862 en "},
      {"debug sel", "Score "},
      {"debug opt", "Score "},
      {"debug eval", "score "},
      {"debug testperft", "tiempo 2 perft = "},
      {"debug simetry symmetric.fen", "end of test"},
      {"debug testepd 1 one.epd", "Nodes "},
      {"debug t", "Nodes "},
      // sts1.epd to sts14.epd are missing: fourteen empty runs and the total.
      {"debug sts 1", "Aciertos Totales 0"},
      {"position startpos", nullptr},
      {"go depth 2", "bestmove "},
      {"debug drawtree 5", "info string tree.dot "},
  };
  EngineProcess engine;
  ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(engine.Send(c.command));
    if (c.lastLine == nullptr) continue;
    std::vector<std::string> lines;
    EXPECT_TRUE(engine.ReadUntil(c.lastLine, &lines, kAnswerMs))
        << (engine.timedOut ? "held back; got so far:\n" : "output ended; got:\n")
        << [&] {
             std::string text;
             for (const std::string& line : lines) text += line + "\n";
             return text;
           }();
  }
  // The dump after a search writes its file and says nothing: the next answer still comes.
  ASSERT_TRUE(engine.Send("debug dumptree"));
  ASSERT_TRUE(engine.Send("isready"));
  EXPECT_TRUE(engine.ReadUntil("readyok", nullptr, kAnswerMs));
  EXPECT_TRUE(std::filesystem::exists("tree.txt"));
}

}  // namespace
