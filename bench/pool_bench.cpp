// Speed of the worker pool on its own: the probes of every child of a few
// positions handed out and waited for, as one expansion does, in probes per
// wall second with 1, 2, 4 and 8 workers at probe depths 1 and 3; and what
// setting up a probe's position from its node's text costs next to the probe.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "eval/params.h"
#include "tree/engine.h"
#include "tree/expansion.h"

namespace {

const char* const kPoolBenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - ",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - ",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ",
};

// One root per bench position, each with one child per legal move. A node's
// position is rebuilt from the pool's root: each root is made the pool's root
// (SetRoot, one set-up from its text) before its children are probed.
struct BenchRoot {
  CNode* root;
  const char* fen;
};
std::vector<BenchRoot> RootsWithChildren(CNodePool& nodePool) {
  auto position = std::make_unique<CPosition>();
  std::vector<BenchRoot> roots;
  for (const char* fen : kPoolBenchPositions) {
    CNode* root = nodePool.Acquire();
    nodePool.SetRoot(root, fen);
    position->SetupFromFen(fen);
    CreateChildren(nodePool, *position, root);
    roots.push_back({root, fen});
  }
  return roots;
}

void BM_PoolProbeBatches(benchmark::State& state) {
  auto engine = std::make_unique<CEngine>();
  CWorkerPool& pool = engine->Workers();
  pool.Start(static_cast<int>(state.range(0)));
  pool.probeDepth = ProbeDepth::FromOption(static_cast<int>(state.range(1)));
  const std::vector<BenchRoot> roots = RootsWithChildren(engine->NodePool());
  int64_t probes = 0;
  for (auto _ : state) {
    for (const BenchRoot& bench : roots) {
      engine->NodePool().SetRoot(bench.root, bench.fen);
      for (CNode* child = bench.root->firstChild; child != nullptr; child = child->nextSibling) {
        child->probedValue = kNoValue;
        pool.Dispatch(child, 0);
        ++probes;
      }
      pool.WaitForIdle();
    }
  }
  state.counters["probes/s"] = benchmark::Counter(static_cast<double>(probes), benchmark::Counter::kIsRate);
}

// The position of every probe is rebuilt from the root: this is that cost
// alone (Arg 0), next to the whole depth-1 probe job it is part of (Arg 1).
void BM_ProbeJobSetUp(benchmark::State& state) {
  auto engine = std::make_unique<CEngine>();
  CWorkerPool& pool = engine->Workers();
  const std::vector<BenchRoot> roots = RootsWithChildren(engine->NodePool());
  const bool probe = state.range(0) != 0;
  CWorker& slot = pool.slots[0];
  int64_t jobs = 0;
  for (auto _ : state) {
    for (const BenchRoot& bench : roots) {
      engine->NodePool().SetRoot(bench.root, bench.fen);
      for (CNode* child = bench.root->firstChild; child != nullptr; child = child->nextSibling) {
        if (probe) {
          child->probedValue = kNoValue;
          pool.Dispatch(child, 0);
        } else {
          RebuildNodePosition(engine->NodePool(), child, slot.context.position);
          benchmark::DoNotOptimize(slot.context.position.Key());
        }
        ++jobs;
      }
    }
  }
  state.counters["jobs/s"] = benchmark::Counter(static_cast<double>(jobs), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PoolProbeBatches)
    ->ArgNames({"workers", "depth"})
    ->ArgsProduct({{1, 2, 4, 8}, {1, 3}})
    // The processor time of every thread next to the wall time: on a shared
    // machine their ratio shows how many cores the workers actually got.
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeJobSetUp)->ArgName("probe")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
