// Speed of the bound-based best-first driver: expansions per second over a
// fixed set of positions searched with depth limits, with one, two and four
// workers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "core/silenced_stdout.h"
#include "tree/engine.h"

namespace {

// The start position and varied positions of the perft suite: open middle
// game, rooks, promotions, an en-passant capture; Black to move in two.
const char* const kBoundBenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ",
    "R6r/8/8/2K5/5k2/8/8/r6R b - - ",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - ",
    "1k6/8/8/5pP1/4K1P1/8/8/8 w - f6 ",
    "3k4/3pp3/8/8/8/8/3PP3/3K4 w - - ",
};

// Searches every bench position once per iteration for each depth limit given.
void SearchBoundPositions(benchmark::State& state, const int* depthLimits, int depthCount) {
  auto engine = std::make_unique<CEngine>();
  engine->Workers().Start(static_cast<int>(state.range(0)));
  engine->NodePool().AllocateBlock();  // the first block is obtained before the clock runs
  SearchRequest request;
  request.driver = TreeDriverKind::kBound;
  int64_t expansions = 0;
  {
    CSilencedStdout quiet;
    for (auto _ : state) {
      for (int d = 0; d < depthCount; ++d) {
        for (const char* fen : kBoundBenchPositions) {
          // A fresh tree for every search, so that each one does the same work.
          engine->NodePool().ForgetTree();
          request.rootFen = fen;
          request.depthLimit = depthLimits[d];
          expansions += engine->SearchTree(request).expansions;
        }
      }
    }
  }
  state.counters["expansions/s"] = benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kIsRate);
  state.counters["expansions"] =
      benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kAvgIterations);
}

// `go depth N` style budgets of 18, 54 and 162 expansions.
void BM_BoundDriverDepthLimits(benchmark::State& state) {
  static const int kDepths[] = {1, 2, 3};
  SearchBoundPositions(state, kDepths, 3);
}

// A longer search per position: a budget of 486 expansions, where the bound
// refresh of the best-line phase walks larger trees.
void BM_BoundDriverDepthFour(benchmark::State& state) {
  static const int kDepths[] = {4};
  SearchBoundPositions(state, kDepths, 1);
}

}  // namespace

BENCHMARK(BM_BoundDriverDepthLimits)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundDriverDepthFour)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
