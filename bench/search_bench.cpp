// Probe speed: nodes per second of processor time for the fixed-depth probes
// and for iterative deepening, over the positions of the perft suite.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "search/search_context.h"
#include "eval/params.h"

namespace {

std::vector<std::string> SuitePositions() {
  const std::string here = __FILE__;
  const std::string path = here.substr(0, here.rfind('/')) + "/../tests/data/suites/perftsuite.epd";
  std::vector<std::string> fens;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.find(';') != std::string::npos) fens.push_back(line.substr(0, line.find(';')));
  return fens;
}

// One pass probes every position once with the given probe-depth setting.
void RunProbes(benchmark::State& state, int setting) {
  static const std::vector<std::string> fens = SuitePositions();
  static CSearchContext context;
  if (fens.empty()) {
    state.SkipWithError("perft suite not found");
    return;
  }
  // A first probe creates the table of the deep probes outside the timing.
  context.position.SetupFromFen(fens[0].c_str());
  context.ProbeSearch(CProbeSetting(setting));

  int64_t nodes = 0;
  for (auto _ : state) {
    for (const std::string& fen : fens) {
      context.position.SetupFromFen(fen.c_str());
      context.nodes = 0;
      benchmark::DoNotOptimize(context.ProbeSearch(CProbeSetting(setting)));
      nodes += context.nodes;
    }
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["nodes/pass"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
}

void BM_ProbeFixedDepth(benchmark::State& state) { RunProbes(state, static_cast<int>(state.range(0))); }
void BM_ProbeIterativeDeepening(benchmark::State& state) { RunProbes(state, static_cast<int>(state.range(0))); }

}  // namespace

BENCHMARK(BM_ProbeFixedDepth)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ProbeIterativeDeepening)->Arg(5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
