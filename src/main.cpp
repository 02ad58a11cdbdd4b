// Program entry: prepare the evaluation, then read UCI commands line by line
// from standard input until it ends.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "eval/params.h"
#include "harness/datagen.h"
#include "harness/net_trainer.h"
#include "harness/netdata.h"
#include "harness/tuner.h"
#include "uci/bench_signature.h"
#include "uci/command_queue.h"
#include "uci/uci.h"
#ifdef QUILLMARE_VIEW
#include "view/view_command.h"
#endif

namespace {

// Exit status for a command line the program does not understand.
constexpr int kUsageStatus = 2;
// `bench strong THREADS`: the time each position is searched for.
constexpr int kStrongBenchMillis = 1000;

void PrintUsage() {
  std::printf(
      "Usage: quillmare [COMMAND [ARGUMENTS]]\n"
      "\n"
      "Without a command the engine speaks UCI on standard input and output, as GUIs\n"
      "and match managers start it.\n"
      "\n"
      "Commands:\n"
      "  bench [WORKERS]   the fixed set of depth-limited searches; ends with\n"
      "                    \"Bench: N\" (the signature) and \"N nodes M nps\"\n"
      "  bench strong      the same for Mode strong's search alone (one thread)\n"
      "  bench strong multipv LINES\n"
      "                    Mode strong's set searching LINES lines (MultiPV) to the same depth\n"
      "  bench strong threads N [MS]\n"
      "                    Mode strong on N threads, MS ms a position (1000):\n"
      "                    depths and nodes per second, which vary\n"
      "  datagen --games N --out FILE [options]\n"
      "                    self-play positions for the weight tuner\n"
      "  tune --data FILE --out PARAMS [options]\n"
      "                    fits the evaluation weights to such positions\n"
      "  netdata --out FILE (--games N | --positions N | --minutes M) [options]\n"
      "                    the strong search's self-play positions for the network\n"
      "  netdata --export RECORDS --out TEXT\n"
      "                    those positions as \"<FEN> | <score> | <result>\" lines\n"
      "  train --data FILE --out NET [options]\n"
      "                    trains the strong search's network on such positions\n"
      "  view [--port N] [--host ADDR]\n"
      "                    the live view of the search tree in a browser\n"
      "                    (http://127.0.0.1:8080/ by default)\n"
      "  --help            this text\n"
      "  --version         the name and version\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Input is read only through the stream and output written only through
  // stdio, so the two need no synchronisation.
  std::ios::sync_with_stdio(false);
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    PrintUsage();
    return 0;
  }
  if (command == "--version") {
    std::printf("%s\n", kEngineName);
    return 0;
  }
  // `quillmare bench [workers]`: the deterministic node-count signature.
  if (argc > 1 && std::string(argv[1]) == "bench") {
    if (argc > 2 && std::string(argv[2]) == "strong") {
      const std::string kind = argc > 3 ? argv[3] : "";
      if (kind == "threads") {
        PrintStrongThreadsBench(argc > 4 ? ParseDecimal(argv[4]) : 1, argc > 5 ? ParseDecimal(argv[5]) : kStrongBenchMillis);
      } else {
        PrintStrongBenchSignature(kind == "multipv" && argc > 4 ? ParseDecimal(argv[4]) : 1);
      }
      return 0;
    }
    PrintBenchSignature(argc > 2 ? ParseDecimal(argv[2]) : 1);
    return 0;
  }
  // `quillmare datagen ...`: self-play positions for the weight tuner.
  if (argc > 1 && std::string(argv[1]) == "datagen") return DatagenCommand(std::vector<std::string>(argv + 2, argv + argc));
  // `quillmare tune ...`: fits the weights to such positions.
  if (argc > 1 && std::string(argv[1]) == "tune") return TuneCommand(std::vector<std::string>(argv + 2, argv + argc));
  // `quillmare netdata ...`: training positions for the network.
  if (argc > 1 && std::string(argv[1]) == "netdata")
    return NetdataCommand(std::vector<std::string>(argv + 2, argv + argc));
  // `quillmare train ...`: the network from those positions.
  if (argc > 1 && std::string(argv[1]) == "train") return TrainCommand(std::vector<std::string>(argv + 2, argv + argc));
  // `quillmare view ...`: the live view of the search in the browser.
  if (argc > 1 && std::string(argv[1]) == "view") {
#ifdef QUILLMARE_VIEW
    return ViewCommand(std::vector<std::string>(argv + 2, argv + argc));
#else
    std::printf("quillmare was built without the live view (libcpp-httplib-dev and nlohmann-json3-dev)\n");
    return 1;
#endif
  }
  // Anything else is a mistake: starting the engine silently would hide it.
  if (argc > 1) {
    PrintUsage();
    return kUsageStatus;
  }
  // The command loop owns the engine; it is too large for the stack.
  auto uci = std::make_unique<CUci>();
  // The tree's memory cap until the option Hash says otherwise; the first
  // block of nodes comes with the first search, before its clock runs.
  uci->engine.NodePool().SetCapacity(TreeNodeCapacity(uci->engine.Workers(), uci->engine.HashMegabytes()));
  // Input is read on a thread of its own, so that a search hears `stop`.
  CCommandQueue commands(uci->engine.Control());
  uci->commands = &commands;
  commands.Start();
  std::string line;
  while (commands.NextLine(line)) uci->ProcessLine(line);
  commands.Join();
  // The engine goes with the loop: its worker threads are ended and joined.
  return 0;
}
