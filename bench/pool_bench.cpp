// Speed of the worker pool on its own: the probes of every child of a few
// positions handed out and waited for, as one expansion does, in probes per
// wall second with 1, 2, 4 and 8 workers at probe depths 1 and 3; and what
// setting up a probe's board from its node's text costs next to the probe.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "eval/params.h"
#include "tree/game_history.h"
#include "tree/node.h"
#include "tree/tree_common.h"
#include "tree/worker.h"

namespace {

const char* const kPoolBenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - ",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - ",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ",
};

// One root per bench position, each with one child per legal move.
std::vector<CNode*> RootsWithChildren() {
  auto board = std::make_unique<CBoard>();
  std::vector<CNode*> roots;
  for (const char* fen : kPoolBenchPositions) {
    CNode* root = AcquireNode();
    std::snprintf(root->position, kNodePositionSize, "%s", fen);
    board->SetupFromFen(fen);
    CreateChildren(*board, root);
    roots.push_back(root);
  }
  return roots;
}

void BM_PoolProbeBatches(benchmark::State& state) {
  SelectEvalLevel(2);
  StartWorkers(static_cast<int>(state.range(0)));
  const int depth = static_cast<int>(state.range(1));
  const std::vector<CNode*> roots = RootsWithChildren();
  int64_t probes = 0;
  for (auto _ : state) {
    for (CNode* root : roots) {
      for (CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
        child->probedValue = kNoValue;
        DispatchProbe(child, 0, depth);
        ++probes;
      }
      WaitForIdleWorkers();
    }
  }
  for (CNode* root : roots) ReleaseTree(root);
  StartWorkers(1);
  state.counters["probes/s"] = benchmark::Counter(static_cast<double>(probes), benchmark::Counter::kIsRate);
}

// The board of every probe is set up from its node's text: this is that cost
// alone (Arg 0), next to the whole depth-1 probe job it is part of (Arg 1).
void BM_ProbeJobSetUp(benchmark::State& state) {
  SelectEvalLevel(2);
  StartWorkers(1);
  const std::vector<CNode*> roots = RootsWithChildren();
  const bool probe = state.range(0) != 0;
  CWorker& slot = workers[0];
  int64_t jobs = 0;
  for (auto _ : state) {
    for (CNode* root : roots) {
      for (CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
        if (probe) {
          child->probedValue = kNoValue;
          DispatchProbe(child, 0, 1);
        } else {
          benchmark::DoNotOptimize(slot.board.SetupFromFen(child->position));
        }
        ++jobs;
      }
    }
  }
  for (CNode* root : roots) ReleaseTree(root);
  state.counters["jobs/s"] = benchmark::Counter(static_cast<double>(jobs), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PoolProbeBatches)
    ->ArgNames({"workers", "depth"})
    ->ArgsProduct({{1, 2, 4, 8}, {1, 3}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeJobSetUp)->ArgName("probe")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
