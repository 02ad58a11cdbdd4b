// The built engine driven over pipes exactly as a GUI drives it: a script of
// commands in, its output compared line by line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine_process.h"
#include "referee.h"

namespace {

const char kUciBlock[] =
    "id name Quillmare 2.0 QV\n"
    "id author Pellwick\n"
    "option name cpus type spin default 1 min 0 max 256\n"
    "option name threads type spin default 1 min 0 max 256\n"
    "option name klevel type spin default 1 min 0 max 1\n"
    "option name mcts_ab type check default true\n"
    "option name probedepth type spin default 1 min -1 max 10\n"
    "option name Hash type spin default 256 min 1 max 16384\n"
    "option name Ponder type check default false\n"
    "option name Clear Hash type button\n"
    "option name Move Overhead type spin default 10 min 0 max 5000\n"
    "option name paramfile type string default <empty>\n"
    "option name MultiPV type spin default 1 min 1 max 64\n"
    "option name Mode type combo default exact var exact var strong\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 1700 min 1350 max 2200\n"
    "option name UCI_ShowWDL type check default false\n"
    "option name UCI_Chess960 type check default false\n"
    "option name EvalFile type string default <default>\n"
    "option name Use NNUE type check default true\n"
    "uciok\n";

// Runs the script on a fresh engine and expects it to end normally.
std::string Output(const std::string& script) {
  const ScriptResult result = RunEngineScript(script);
  EXPECT_FALSE(result.timedOut) << "engine hung on:\n" << script.substr(0, 400);
  EXPECT_EQ(result.exitStatus, 0) << "for:\n" << script.substr(0, 400);
  return result.output;
}

// The board diagram of the position that `setUp` leaves on the front-end
// board; set-up lines print nothing of their own.
std::string DiagramAfter(const std::string& setUp) {
  return Output(setUp + "\ndebug display\n");
}

TEST(ProtocolIdentification, UciBlockExactly) {
  EXPECT_EQ(Output("uci\n"), kUciBlock);
  // Several commands on one line run one after another.
  EXPECT_EQ(Output("uci isready\n"), std::string(kUciBlock) + "readyok\n");
}

TEST(ProtocolIdentification, CommandLineHelpVersionAndMistakes) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* begins;  // what the output starts with
  } kCases[] = {
      {{"--help"}, 0, "Usage: quillmare [COMMAND [ARGUMENTS]]\n"},
      {{"-h"}, 0, "Usage: quillmare [COMMAND [ARGUMENTS]]\n"},
      {{"--version"}, 0, "Quillmare 2.0 QV\n"},
      // An argument it does not know prints the usage instead of starting the
      // engine silently, whatever follows it.
      {{"--threads=4"}, 2, "Usage: quillmare [COMMAND [ARGUMENTS]]\n"},
      {{"uci"}, 2, "Usage: quillmare [COMMAND [ARGUMENTS]]\n"},
      {{"--help", "bench"}, 0, "Usage: quillmare [COMMAND [ARGUMENTS]]\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.front());
    EngineProcess engine;
    ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH, c.arguments));
    // No UCI dialogue starts: the engine ends without reading its input.
    std::string output;
    engine.ReadToEnd(output, 20000);
    EXPECT_EQ(engine.WaitExit(20000), c.status);
    EXPECT_EQ(output.rfind(c.begins, 0), 0u) << output;
    if (c.arguments.front() == "--version") {
      EXPECT_EQ(output, c.begins);
    }
    if (std::string(c.begins).rfind("Usage", 0) == 0) {
      for (const char* command : {"bench", "datagen", "tune", "--help", "--version"}) {
        EXPECT_NE(output.find(std::string("  ") + command), std::string::npos) << command;
      }
    }
  }
}

TEST(ProtocolIdentification, IsreadyIsAnsweredAtAnyPoint) {
  const std::string script =
      "isready\n"
      "position startpos moves e2e4 e7e5\n"
      "isready\n"
      "setoption name MCTS_AB value false\n"
      "isready\n"
      "debug pos3\n"
      "isready isready\n"
      "ucinewgame\n"
      "isready\n";
  EXPECT_EQ(Output(script), "readyok\nreadyok\nreadyok\ninfo string pos3 position loaded\nreadyok\nreadyok\nreadyok\n");
}

TEST(ProtocolCommands, UnknownTokensAreReportedOneByOne) {
  EXPECT_EQ(Output("foo\nbar  baz\nIsReady\n"),
            "info string token <foo>\ninfo string token <bar>\ninfo string token <baz>\n"
            "info string token <IsReady>\n");
}

TEST(ProtocolCommands, SetOptionLines) {
  const struct {
    const char* script;
    const char* output;
  } kCases[] = {
      // An option we do not have: its "value" and value are read as commands.
      {"setoption name Contempt value 64\n", "info string token <value>\ninfo string token <64>\n"},
      {"setoption name Hash value 64\nsetoption name ponder value true\nisready\n", "readyok\n"},
      // Hash out of range is clamped, saying to what.
      {"setoption name Hash value 0\n", "info string Hash 0 is out of range; using 1\n"},
      {"setoption name hash value 99999999999\n", "info string Hash 2147483647 is out of range; using 16384\n"},
      {"setoption name MCTS_AB value 0\nisready\n", "readyok\n"},
      {"setoption name MCTS_AB value no\nisready\n", "readyok\n"},
      {"setoption name klevel value 7\nisready\n", "readyok\n"},
      {"setoption name klevel value\nisready\n", "readyok\n"},
      {"setoption name probedepth value 3\nisready\n", "readyok\n"},
      {"setoption\nsetoption name\nisready\n", "readyok\n"},
      {"setoption name paramfile value /nonexistent/quillmare.params\nisready\n",
       "info string Error loading parameters file.\nreadyok\n"},
      // The default GUIs send for an empty string option loads nothing.
      {"setoption name paramfile value <empty>\nisready\n", "readyok\n"},
      {"setoption name Move Overhead value 30\nsetoption name clear hash\nisready\n", "readyok\n"},
      {"setoption name Move Overhead value 6000\n", "info string Move Overhead 6000 is out of range; using 5000\n"},
      {"setoption name multipv value 0\n", "info string MultiPV 0 is out of range; using 1\n"},
      {"setoption name MultiPV value 65\n", "info string MultiPV 65 is out of range; using 64\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Output(c.script), c.output);
  }
}

TEST(ProtocolCommands, ParamFileLoads) {
  const std::string path = QUILLMARE_DATA_DIR "/params_passed.txt";
  EXPECT_EQ(Output("setoption name paramfile value " + path + "\nisready\n"),
            "info string parameters file successfully loaded\nreadyok\n");
  // A readable file that names no weight is not taken for a parameter file.
  EXPECT_EQ(Output("setoption name paramfile value " QUILLMARE_SUITE_DIR "/bratko_kopec_test.epd\n"),
            "info string Error loading parameters file: no Param(name,value) line for a known weight.\n");
}

TEST(ProtocolCommands, WorkerThreadsStartAndStopCleanly) {
  // End of input stops and joins the workers; quit leaves them running.
  EXPECT_EQ(Output("setoption name threads value 4\nisready\n"), "readyok\n");
  EXPECT_EQ(Output("setoption name cpus value 3\nsetoption name cpus value 2\nisready\n"), "readyok\n");
  EXPECT_EQ(Output("setoption name cpus value 4\nisready\nquit\n"), "readyok\n");
}

TEST(ProtocolPosition, SetUpAsShownByTheDiagram) {
  const std::string startDiagram = DiagramAfter("position startpos");
  ASSERT_NE(startDiagram, "");
  EXPECT_EQ(DiagramAfter("debug pos4\nposition startpos"), "info string pos4 position loaded\n" + startDiagram);
  EXPECT_EQ(DiagramAfter(""), startDiagram) << "a fresh engine holds the start position";

  const std::string pos3Diagram = DiagramAfter("debug pos3");
  const std::string pos3Loaded = "info string pos3 position loaded\n";
  ASSERT_EQ(pos3Diagram.rfind(pos3Loaded, 0), 0u);
  const std::string pos3Board = pos3Diagram.substr(pos3Loaded.size());

  const struct {
    const char* setUp;
    std::string diagram;
  } kCases[] = {
      {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", pos3Board},
      {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", pos3Board},
      // Without counters the FEN ends at "moves": b4b1 is played.
      {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - moves b4b1",
       DiagramAfter("position fen 8/2p5/3p4/KP5r/5p1k/8/4P1P1/1R6 b - - 0 1")},
      // A promotion letter in upper case, as some GUIs send it.
      {"position fen 7k/4P3/8/8/8/8/8/4K3 w - - 0 1 moves e7e8Q", DiagramAfter("position fen 4Q2k/8/8/8/8/8/8/4K3 b - - 0 1")},
      // An impossible move leaves the position as it was and is reported.
      {"position startpos moves e2e5", "info string illegal move e2e5\n" + startDiagram},
      {"position startpos moves e2e4 e7e5 g1f3 b8c6 f3g1 c6b8 g1f3 b8c6 f3g1 c6b8", DiagramAfter("position fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setUp);
    EXPECT_EQ(DiagramAfter(c.setUp), c.diagram);
  }
  EXPECT_EQ(DiagramAfter("position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1 moves b4b1"),
            DiagramAfter("position fen 8/2p5/3p4/KP5r/5p1k/8/4P1P1/1R6 b - - 0 1"));
  EXPECT_NE(DiagramAfter("position fen 8/2p5/3p4/KP5r/5p1k/8/4P1P1/1R6 b - - 0 1"), pos3Board);
}

TEST(ProtocolPosition, HostileInputLeavesTheEngineAnswering) {
  std::string binary;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != '\n') binary += static_cast<char>(byte);
  }
  binary += std::string("\0tail", 5);
  const std::string longLine(100000, 'x');
  std::string longPosition = "position startpos moves";
  while (longPosition.size() < 100000) longPosition += " g1f3 g8f6 f3g1 f6g8";

  const struct {
    std::string line;
    std::string output;
  } kCases[] = {
      // Three kings: refused, and the rest of the line goes with it.
      {"position fen k7/8/8/8/8/8/8/K6K w - - 0 1 moves a1a2 foo", "info string invalid position\n"},
      {"position fen 8/8 w", "info string invalid position\n"},
      {"position fen", "info string invalid position\n"},
      {longLine, "info string token <" + longLine + ">\n"},
      {longPosition, ""},
      {"position fen " + longLine, "info string invalid position\n"},
      {" \t\r \t\t  \r", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line.substr(0, 60));
    EXPECT_EQ(Output(c.line + "\nisready\n"), c.output + "readyok\n");
  }

  // The binary line prints token lines of its own; the engine carries on.
  const std::string output = Output(binary + "\nisready\n");
  EXPECT_TRUE(output.size() >= 8 && output.compare(output.size() - 8, 8, "readyok\n") == 0) << output;
  EXPECT_EQ(output.find("tail"), std::string::npos) << "a NUL byte ends the line";

  // A refused position leaves the game as it was.
  const std::string pos3Diagram = DiagramAfter("debug pos3");
  const std::size_t confirmation = pos3Diagram.find('\n') + 1;
  EXPECT_EQ(DiagramAfter("debug pos3\nposition fen k7/8/8/8/8/8/8/K6K w - - 0 1"),
            pos3Diagram.substr(0, confirmation) + "info string invalid position\n" + pos3Diagram.substr(confirmation));
}

TEST(ProtocolPosition, TwoFieldFenKeepsTheDefaults) {
  EXPECT_EQ(DiagramAfter("position fen 4k3/8/8/8/8/8/8/4K3 w"),
            DiagramAfter("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1"));
}

TEST(ProtocolLifecycle, StopAndPonderhitWithoutASearchDoNothing) {
  EXPECT_EQ(Output("stop\n"), "");
  EXPECT_EQ(Output("stop\nisready\nponderhit\n"), "readyok\n");
}

TEST(ProtocolLifecycle, QuitEndsAtOnce) {
  // What came before is still delivered; nothing after quit is read.
  const ScriptResult result = RunEngineScript("isready\nstop\nquit\nisready\nuci\ngo depth 5\n");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, "readyok\n");
  const ScriptResult sameLine = RunEngineScript("isready quit isready\n");
  EXPECT_EQ(sameLine.exitStatus, 0);
  EXPECT_EQ(sameLine.output, "readyok\n");
}

TEST(ProtocolLifecycle, EndOfInputExitsCleanly) {
  EXPECT_EQ(Output(""), "");
  EXPECT_EQ(Output("isready"), "readyok\n") << "a last line without a newline is still read";

  // An interface that closes the pipe without quit.
  EngineProcess engine;
  ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  ASSERT_TRUE(engine.Send("isready"));
  std::string line;
  ASSERT_TRUE(engine.ReadLine(line, 5000));
  EXPECT_EQ(line, "readyok");
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(5000), 0);
}

TEST(ProtocolDebug, SubcommandsCaseRulesAndArguments) {
  const char kPerftSyntax[] = "info string Sintax: debug perft depth\n";
  const char kEpdSyntax[] =
      "info string Sintax: debug testepd depth(0-50) file.pgn\ninfo string Sintax: debug testepd time(miliseg) file.pgn\n";
  const char kStsSyntax[] = "info string Sintax: debug sts depth(0-50)\ninfo string Sintax: debug sts time(miliseg)\n";
  const struct {
    const char* script;
    std::string output;  // the whole output, or its beginning when `prefixOnly`
    bool prefixOnly;
  } kCases[] = {
      {"debug on\ndebug off\n", "info string debug mode on\ninfo string debug mode off\n", false},
      // Whatever follows the subcommand on its line is dropped.
      {"debug on isready\n", "info string debug mode on\n", false},
      {"debug\ndebug  on\ndebug nosuch isready\n", "", false},
      {"debug perft\n", kPerftSyntax, false},
      {"debug kiwipete\ndebug perft 1\n", "info string kiwipete position loaded\nTotal Jugadas 48 en ", true},
      {"debug pos3\ndebug perft 1\n", "info string pos3 position loaded\nTotal Jugadas 14 en ", true},
      // The first subcommands are exact, the later ones ignore case, "eval" is exact.
      {"debug Perft 3\ndebug ON\ndebug Pos3\ndebug EVAL\n", "", false},
      {"debug testepd\ndebug TestEpd 5\n", std::string(kEpdSyntax) + kEpdSyntax, false},
      {"debug sts\ndebug STS\n", std::string(kStsSyntax) + kStsSyntax, false},
      {"debug SEL\n", "Score ", true},
      {"debug Opt\n", "Score ", true},
      {"debug eval\n", "phase ", true},
      {"debug simetry\ndebug simetry /nonexistent/quillmare.fen\n", "", false},
      {"debug DumpTree\n", "info string no search tree\n", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    const std::string output = Output(c.script);
    if (c.prefixOnly) {
      EXPECT_EQ(output.substr(0, c.output.size()), c.output);
    } else {
      EXPECT_EQ(output, c.output);
    }
  }
}

// --- searching ---------------------------------------------------------------

const std::regex kProgressLine(
    R"(info score cp -?[0-9]+ depth [0-9]+ nodes [0-9]+ time [0-9]+ nps -?[0-9]+ seldepth [0-9]+ hashfull 0 pv ([a-h][1-8][a-h][1-8][qrbn]? )*)");

struct SearchCase {
  const char* name;
  const char* options;
};
const SearchCase kDrivers[] = {
    {"default driver", ""},
    {"bound-based driver", "setoption name MCTS_AB value false\n"},
};

// Checks one search's output: progress lines, then a legal best move.
void ExpectSearchOutput(const std::string& output, const std::string& fen, int minimumProgressLines) {
  const std::vector<std::string> lines = SplitLines(output);
  ASSERT_FALSE(lines.empty());
  int progress = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_TRUE(std::regex_match(lines[i], kProgressLine));
    ++progress;
  }
  EXPECT_GE(progress, minimumProgressLines);
  const std::string& last = lines.back();
  ASSERT_EQ(last.rfind("bestmove ", 0), 0u) << last;
  const std::vector<std::string> legal = LegalMovesOf(fen);
  EXPECT_NE(std::find(legal.begin(), legal.end(), last.substr(9)), legal.end()) << last;
}

TEST(ProtocolSearch, GoDepthPrintsProgressAndALegalMove) {
  const struct {
    const char* setUp;
    const char* fen;
  } kPositions[] = {
      {"position startpos moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -"},
      {"debug kiwipete", ""},
  };
  for (const SearchCase& driver : kDrivers) {
    for (const auto& position : kPositions) {
      SCOPED_TRACE(std::string(driver.name) + ", " + position.setUp);
      const std::string fen = position.fen[0] != '\0'
                                  ? position.fen
                                  : "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
      std::string output = Output(std::string(driver.options) + position.setUp + "\ngo depth 2\n");
      if (output.rfind("info string kiwipete", 0) == 0) output.erase(0, output.find('\n') + 1);
      ExpectSearchOutput(output, fen, 1);
    }
  }
}

TEST(ProtocolSearch, ClockAndMoveTimeSearchesAnswer) {
  for (const SearchCase& driver : kDrivers) {
    for (const char* go : {"go movetime 50", "go wtime 1000 btime 1000 winc 10 binc 10", "go wtime 1000 btime 1000 searchmoves e2e4"}) {
      SCOPED_TRACE(std::string(driver.name) + ", " + go);
      // Even the first short search of a fresh engine reports progress: the
      // node pool is set up before any clock runs.
      ExpectSearchOutput(Output(std::string(driver.options) + "position startpos\n" + go + "\n"),
                         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 1);
    }
  }
}

TEST(ProtocolSearch, DepthSearchIsRepeatableAndALateStopAddsNothing) {
  const std::string script = "position startpos moves d2d4 g8f6\ngo depth 2\n";
  const std::string first = MaskTimes(Output(script));
  EXPECT_EQ(MaskTimes(Output(script)), first);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(SplitLines(first).back().rfind("bestmove ", 0), 0u);

  // A stop once the search has ended finds nothing to stop or answer.
  EngineProcess engine;
  ASSERT_TRUE(engine.Start(QUILLMARE_ENGINE_PATH));
  engine.Send(script);
  ASSERT_TRUE(engine.ReadUntil("bestmove ", nullptr, 60000));
  engine.Send("stop\nisready");
  std::string line;
  ASSERT_TRUE(engine.ReadLine(line, 60000));
  EXPECT_EQ(line, "readyok");
}

TEST(ProtocolMemory, NodesThatCannotBeHadAreReportedAndTheSearchGoesOn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
  const char kLimiter[] = "/usr/bin/prlimit";
  if (access(kLimiter, X_OK) != 0) GTEST_SKIP() << "no prlimit";
  // 200 MB of address space: the first block of nodes fits, the tree soon
  // cannot grow, far below the default Hash.
  EngineProcess engine;
  ASSERT_TRUE(engine.Start(kLimiter, {"--as=200000000", QUILLMARE_ENGINE_PATH}));
  // The tree then recycles itself within the nodes it has, to the end of the clock.
  engine.Send("setoption name probedepth value -1\nposition startpos\ngo movetime 5000");
  std::vector<std::string> lines;
  ASSERT_TRUE(engine.ReadUntil("bestmove ", &lines, 90000)) << "the search did not end";
  const auto report = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("info string no memory for ", 0) == 0;
  });
  EXPECT_NE(report, lines.end());
  EXPECT_EQ(lines.back().size(), std::string("bestmove e2e4").size()) << lines.back();
  engine.Send("go depth 2");
  EXPECT_TRUE(engine.ReadUntil("bestmove ", nullptr, 60000)) << "the next search goes on with what there is";
  engine.CloseInput();
  EXPECT_EQ(engine.WaitExit(60000), 0);
}

TEST(ProtocolSearch, ClearHashMakesTheNextSearchAFreshOne) {
  // Deep probes, so that the probe tables shape the search too.
  const std::string search = "setoption name probedepth value 5\nposition startpos moves e2e4\ngo depth 3\n";
  const std::string fresh = MaskTimes(Output(search));
  ASSERT_NE(fresh, "");
  EXPECT_EQ(MaskTimes(Output(search + "setoption name Clear Hash\ngo depth 3\n")), fresh + fresh);
  // Without it the second search goes on from the first one's tree.
  EXPECT_NE(MaskTimes(Output(search + "go depth 3\n")), fresh + fresh);
}

TEST(ProtocolSearch, GoDoesNotChangeTheGamePosition) {
  const std::string searched = Output("position startpos moves e2e4\ngo depth 1\ndebug display\n");
  const std::string diagram = DiagramAfter("position startpos moves e2e4");
  ASSERT_GE(searched.size(), diagram.size());
  EXPECT_EQ(searched.substr(searched.size() - diagram.size()), diagram);
}

}  // namespace
