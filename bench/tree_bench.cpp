// Speed of the default best-first driver: expansions per wall second over a
// fixed set of positions, with depth limits (one expansion at a time) and on a
// clock (several expansions in flight), with 1 to 8 workers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "core/silenced_stdout.h"
#include "tree/engine.h"

namespace {

const char* const kTreeBenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - ",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - ",
};

// The depth whose expansion budget gives a fixed count: 198 expansions.
constexpr int kFixedCountDepth = 8;

// Milliseconds each position is searched for in the clocked benchmark.
constexpr int kClockedSearchMillis = 400;
// The clocked benchmark leaves the pawn endgame out: its probes are so cheap
// that one worker already reaches the expansion cap within the budget, so
// its count cannot show what more workers add.
const char* const kClockedBenchPositions[] = {
    kTreeBenchPositions[0],
    kTreeBenchPositions[1],
    kTreeBenchPositions[2],
    kTreeBenchPositions[4],
};

// Expansions per wall second and per iteration, and the probe nodes one
// expansion cost: the leaves a search chooses decide that cost, so it shows
// apart from the threads whether more workers met costlier expansions.
void ReportExpansionCounters(benchmark::State& state, const CWorkerPool& pool, int64_t expansions,
                             int64_t probeNodesBefore) {
  state.counters["expansions/s"] = benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kIsRate);
  state.counters["expansions"] =
      benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kAvgIterations);
  const double probeNodes = static_cast<double>(pool.ProbeNodes() - probeNodesBefore);
  state.counters["probe nodes/expansion"] =
      benchmark::Counter(expansions > 0 ? probeNodes / static_cast<double>(expansions) : 0.0);
}

// Searches every bench position once per iteration for each depth limit given
// (0: on a clock of `timeBudget` milliseconds).
template <size_t kPositions>
void SearchPositions(benchmark::State& state, const char* const (&positions)[kPositions], const int* depthLimits,
                     int depthCount, int probeDepth = 1, int timeBudget = 0) {
  auto engine = std::make_unique<CEngine>();
  engine->Workers().Start(static_cast<int>(state.range(0)));
  engine->Workers().probeDepth = ProbeDepth::FromOption(probeDepth);
  engine->NodePool().AllocateBlock();  // the first block is obtained before the clock runs
  SearchRequest request;
  request.timeBudget = timeBudget;
  int64_t expansions = 0;
  const int64_t probeNodesBefore = engine->Workers().ProbeNodes();
  {
    CSilencedStdout silence;
    for (auto _ : state) {
      for (int d = 0; d < depthCount; ++d) {
        for (const char* fen : positions) {
          // A fresh tree for every search, so that each one does the same work.
          engine->NodePool().ForgetTree();
          request.rootFen = fen;
          request.depthLimit = depthLimits[d];
          expansions += engine->SearchTree(request).expansions;
        }
      }
    }
  }
  ReportExpansionCounters(state, engine->Workers(), expansions, probeNodesBefore);
}

// `go depth N` style budgets: 36, 18, 0, 126 and 108 expansions after the root's.
void BM_DefaultDriverDepthLimits(benchmark::State& state) {
  static const int kDepths[] = {1, 2, 3, 4, 5};
  SearchPositions(state, kTreeBenchPositions, kDepths, 5);
}

void BM_DefaultDriverFixedCount(benchmark::State& state) {
  static const int kDepths[] = {kFixedCountDepth};
  SearchPositions(state, kTreeBenchPositions, kDepths, 1);
}

// Searches on a clock, as in a game: expansions per wall second show how well
// the workers are kept busy. Arguments: workers, probe depth.
void BM_DefaultDriverOnClock(benchmark::State& state) {
  static const int kOnClock[] = {0};
  SearchPositions(state, kClockedBenchPositions, kOnClock, 1, static_cast<int>(state.range(1)), kClockedSearchMillis);
}

// A fixed amount of work with several expansions in flight: every position
// searched for its number of expansions (`go nodes`, no clock), so that one
// worker and many grow trees of the same size. On a clock, more workers grow
// a bigger tree whose expansions cost more probe nodes each, which the clocked
// figures count against them; here the wall time is what the workers save.
// Arguments: workers, probe depth.
void BM_DefaultDriverFixedWork(benchmark::State& state) {
  // Expansions per position at probe depths 1 and 3: about what one worker
  // makes in the clocked benchmark's 400 ms.
  static const int64_t kExpansions[2][4] = {{1600, 48, 200, 300}, {32, 6, 8, 12}};
  const int depthRow = state.range(1) >= 3 ? 1 : 0;
  auto engine = std::make_unique<CEngine>();
  engine->Workers().Start(static_cast<int>(state.range(0)));
  engine->Workers().probeDepth = ProbeDepth::FromOption(static_cast<int>(state.range(1)));
  engine->NodePool().AllocateBlock();
  SearchRequest request;
  int64_t expansions = 0;
  const int64_t probeNodesBefore = engine->Workers().ProbeNodes();
  {
    CSilencedStdout silence;
    for (auto _ : state) {
      for (int i = 0; i < 4; ++i) {
        engine->NodePool().ForgetTree();
        request.rootFen = kClockedBenchPositions[i];
        request.limits.expansionLimit = kExpansions[depthRow][i];
        expansions += engine->SearchTree(request).expansions;
      }
    }
  }
  ReportExpansionCounters(state, engine->Workers(), expansions, probeNodesBefore);
}

// The worker-scaling runs: 1 to 8 workers at probe depths 1 and 3, once each,
// with the processor time of every thread next to the wall time (on a shared
// machine their ratio shows how many cores the workers actually got).
void WorkerScalingRuns(benchmark::internal::Benchmark* run) {
  run->ArgNames({"workers", "depth"})
      ->ArgsProduct({{1, 2, 4, 8}, {1, 3}})
      ->MeasureProcessCPUTime()
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_DefaultDriverFixedWork)->Apply(WorkerScalingRuns);
BENCHMARK(BM_DefaultDriverOnClock)->Apply(WorkerScalingRuns);
BENCHMARK(BM_DefaultDriverDepthLimits)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultDriverFixedCount)->ArgName("workers")->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
