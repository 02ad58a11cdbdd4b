// The live view's snapshot: what one costs on a grown tree (the target is a
// 2,000-node snapshot in at most 5 ms), and what asking for 5 a second costs
// a running search in expansions.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/silenced_stdout.h"
#include "tree/engine.h"
#include "tree/snapshot.h"

namespace {

constexpr char kMiddlegameFen[] = "r1bq1rk1/pp1nbppp/2p1p3/3n2B1/2BP4/2N1PN2/PP3PPP/2RQK2R w K - ";
constexpr int32_t kBenchHashMegabytes = 1024;

// Grows a tree with an untimed search, so its size is governed by the expansion limit and not by
// the speed of the machine. The cap lies one above the limit, 6,001 for 6,000, so the limit is
// reached first.
std::unique_ptr<CEngine> GrownEngine(int64_t expansions) {
  auto engine = std::make_unique<CEngine>();
  engine->NodePool().SetCapacity(TreeNodeCapacity(engine->Workers(), kBenchHashMegabytes));
  SearchRequest request;
  request.rootFen = kMiddlegameFen;
  request.limits.expansionLimit = expansions;
  request.limits.expansionCap = expansions + 1;
  request.limits.timed = false;
  CSilencedStdout silence;
  engine->SearchTree(request);
  return engine;
}

// One snapshot of range(0) nodes, and its JSON text, on a tree grown by
// 6,000 expansions (about 200,000 nodes).
void BM_TreeSnapshot(benchmark::State& state) {
  // The library may call this function several times, for each argument and while it settles the
  // iteration count; being static, the tree is grown once and shared by those calls.
  static const std::unique_ptr<CEngine> engine = GrownEngine(6000);
  SnapshotRequest request;
  request.maxNodes = static_cast<int32_t>(state.range(0));
  TreeSnapshot snapshot;
  for (auto _ : state) {
    TakeEngineSnapshot(*engine, engine->DefaultDriver(), request, false, engine->Now(), snapshot);
    benchmark::DoNotOptimize(snapshot.nodes.data());
  }
  // Nodes handed out by the pool and not given back, which is the size of the tree.
  state.counters["tree nodes"] = static_cast<double>(engine->NodePool().AllocatedCount() - engine->NodePool().FreeCount());
  state.counters["shown"] = static_cast<double>(snapshot.nodes.size());
}
BENCHMARK(BM_TreeSnapshot)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TreeSnapshotJson(benchmark::State& state) {
  static const std::unique_ptr<CEngine> engine = GrownEngine(6000);
  SnapshotRequest request;
  request.maxNodes = static_cast<int32_t>(state.range(0));
  TreeSnapshot snapshot;
  // Taken once before the loop, so only the writing of the text is timed.
  TakeEngineSnapshot(*engine, engine->DefaultDriver(), request, false, engine->Now(), snapshot);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string json = TreeSnapshotJson(snapshot);
    bytes = json.size();
    benchmark::DoNotOptimize(json.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TreeSnapshotJson)->Arg(2000)->Unit(benchmark::kMillisecond);

// A clocked search of 2 s on range(0) workers while another thread asks for
// range(1) snapshots of 2,000 nodes a second; "expansions" compares the runs.
void BM_SearchWhileSnapshotting(benchmark::State& state) {
  constexpr int kSearchMillis = 2000;
  const int perSecond = static_cast<int>(state.range(1));
  auto engine = std::make_unique<CEngine>();
  engine->NodePool().SetCapacity(TreeNodeCapacity(engine->Workers(), kBenchHashMegabytes));
  engine->Workers().Start(static_cast<int>(state.range(0)));
  engine->NodePool().AllocateBlock();
  SearchRequest request;
  request.rootFen = kMiddlegameFen;
  request.timeBudget = kSearchMillis;
  request.limits.expansionCap = engine->NodePool().Capacity();
  request.limits.recycle = RecycleCounts::kSelections;
  int64_t expansions = 0;
  // Written by the asking thread alone and read only after the join, so it needs no atomic.
  int64_t answered = 0;
  for (auto _ : state) {
    engine->NodePool().ForgetTree();
    std::atomic<bool> searching{true};
    std::thread asker([&] {
      // Zero is the run without snapshots, the baseline for the others; leaving here also avoids
      // the division by zero below.
      if (perSecond == 0) return;
      SnapshotRequest ask;
      TreeSnapshot snapshot;
      // Five a second gives an interval of 200 ms, so a search of 2 s leaves room for about ten
      // requests.
      const auto interval = std::chrono::milliseconds(1000 / perSecond);
      auto next = std::chrono::steady_clock::now() + interval;
      while (searching.load()) {
        std::this_thread::sleep_until(next);
        // The next time is counted from the last planned one and not from now, so the time an
        // answer takes does not lower the rate.
        next += interval;
        // The search may have ended during the sleep, so the flag is read again before asking.
        if (searching.load() && engine->Snapshots().Ask(ask, snapshot, 1000)) ++answered;
      }
    });
    {
      CSilencedStdout silence;
      expansions += engine->SearchTree(request).expansions;
    }
    // Must come before the join, or the asking thread would never leave its loop. The join can
    // wait out the rest of an interval, and that wait is part of the iteration's time, which is
    // why the runs are compared by expansions.
    searching.store(false);
    asker.join();
  }
  state.counters["expansions"] = benchmark::Counter(static_cast<double>(expansions), benchmark::Counter::kAvgIterations);
  state.counters["snapshots"] = benchmark::Counter(static_cast<double>(answered), benchmark::Counter::kAvgIterations);
}
// Each iteration is a whole search of 2 s, so the count is fixed at three, about 6 s for each pair
// of arguments.
BENCHMARK(BM_SearchWhileSnapshotting)
    ->Args({1, 0})
    ->Args({1, 5})
    ->Args({4, 0})
    ->Args({4, 5})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
