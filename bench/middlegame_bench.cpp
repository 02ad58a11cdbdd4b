// Speed of the default best-first driver on one worker at each fixed-depth
// probe setting: expansions and probe nodes per second of processor time
// over a fixed depth-mode workload of varied middle-game positions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "core/silenced_stdout.h"
#include "tree/engine.h"

namespace {

// Open and closed centres, both castlings, opposite castling, an isolated
// queen's pawn, a queenless middle game; both sides to move.
const char* const kMiddlegames[] = {
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - ",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - ",
    "2rq1rk1/pb1nbppp/1p2pn2/2ppN3/3P1B2/2PBP3/PP1N1PPP/R2QK2R b KQ - ",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - ",
    "r1bq1rk1/pp3ppp/2n1pn2/3p4/1bPP4/2NBPN2/PP3PPP/R1BQK2R w KQ - ",
    "2kr1b1r/ppp2ppp/2n1bn2/4p3/4P3/2N1BN2/PPP2PPP/2KR1B1R b - - ",
    "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 w - - ",
    "r4rk1/1bq1bppp/pn2pn2/1p6/3P4/P1NBBN2/1PQ2PPP/R4RK1 b - - ",
};

// Depth limits per probe depth: 36 expansions after the root's for probe
// depth 1, 18 for depth 2, the root's alone for depth 3 (each expansion
// probes every child, so the deeper probes keep the same order of time).
int DepthLimitFor(int probeDepth) { return probeDepth == 1 ? 1 : probeDepth == 2 ? 2 : 3; }

void BM_MiddlegameSearch(benchmark::State& state) {
  const int probeDepth = static_cast<int>(state.range(0));
  auto engine = std::make_unique<CEngine>();
  engine->Workers().Start(1);
  engine->Workers().probeDepth = ProbeDepth::FromOption(probeDepth);
  engine->NodePool().AllocateBlock();  // the first block is obtained before the clock runs
  SearchRequest request;
  request.depthLimit = DepthLimitFor(probeDepth);
  int64_t expansions = 0;
  const int64_t nodesBefore = engine->Workers().ProbeNodes();
  {
    CSilencedStdout mute;
    for (auto _ : state) {
      for (const char* fen : kMiddlegames) {
        engine->NodePool().ForgetTree();  // the same work for every search
        request.rootFen = fen;
        expansions += engine->SearchTree(request).expansions;
      }
    }
  }
  const int64_t probeNodes = engine->Workers().ProbeNodes() - nodesBefore;
  state.counters["expansions/s"] = benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kIsRate);
  state.counters["probe nodes/s"] = benchmark::Counter(static_cast<double>(probeNodes), benchmark::Counter::kIsRate);
  state.counters["expansions"] =
      benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_MiddlegameSearch)
    ->ArgName("probedepth")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
