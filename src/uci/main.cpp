// Program entry: prepare the evaluation, then read UCI commands line by line
// from standard input until it ends.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "eval/params.h"
#include "harness/datagen.h"
#include "harness/tuner.h"
#include "uci/bench_signature.h"
#include "uci/command_queue.h"
#include "uci/uci.h"

namespace {

// The evaluation in force until a `klevel` option chooses another.
constexpr int kStartEvalLevel = 2;

}  // namespace

int main(int argc, char** argv) {
  // Input is read only through the stream and output written only through
  // stdio, so the two need no synchronisation.
  std::ios::sync_with_stdio(false);
  SelectEvalLevel(kStartEvalLevel);
  // `quillmare bench [workers]`: the deterministic node-count signature.
  if (argc > 1 && std::string(argv[1]) == "bench") {
    if (argc > 2 && std::string(argv[2]) == "strong") {
      PrintStrongBenchSignature();
      return 0;
    }
    PrintBenchSignature(argc > 2 ? ParseDecimal(argv[2]) : 1);
    return 0;
  }
  // `quillmare datagen ...`: self-play positions for the weight tuner.
  if (argc > 1 && std::string(argv[1]) == "datagen") return DatagenCommand(std::vector<std::string>(argv + 2, argv + argc));
  // `quillmare tune ...`: fits the weights to such positions.
  if (argc > 1 && std::string(argv[1]) == "tune") return TuneCommand(std::vector<std::string>(argv + 2, argv + argc));
  // The command loop owns the engine; it is too large for the stack.
  auto uci = std::make_unique<CUci>();
  // The tree's memory cap until the option Hash says otherwise; the first
  // block of nodes comes with the first search, before its clock runs.
  uci->engine.nodePool.SetCapacity(TreeNodeCapacity(uci->engine.workerPool, uci->engine.hashMegabytes));
  // Input is read on a thread of its own, so that a search hears `stop`.
  CCommandQueue commands(uci->engine.searchControl);
  uci->commands = &commands;
  commands.Start();
  std::string line;
  while (commands.NextLine(line)) uci->ProcessLine(line);
  commands.Join();
  // The engine goes with the loop: its worker threads are ended and joined.
  return 0;
}
