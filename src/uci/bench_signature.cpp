/*
 * Runs a fixed list of positions through the engine's tree search and through the strong search,
 * adds up the nodes and prints counts and speeds. The two Run functions do the searching and
 * return plain totals; two of the Print functions call them, work out speeds with PerSecond and
 * end with one summary line. The threaded bench stands apart: it gives each position a set time on
 * one shared thread group and keeps its own loop and totals. Each signature search starts from a
 * forgotten tree or a new table, so no search feeds the next.
 */
#include "uci/bench_signature.h"


#include <algorithm>
#include <chrono>
#include <iterator>
#include <cstdio>
#include <memory>

#include "core/silenced_stdout.h"
#include "eval/eval_weights.h"
#include "nnue/network_slot.h"
#include "search/search_control.h"
#include "strong/strong_search.h"
#include "strong/strong_threads.h"
#include "tree/engine.h"

namespace {

// Opening, middlegames with both castlings, a tactical position, endgames.
const char* const kBenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - ",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - ",
    "2rq1rk1/pb1nbppp/1p2pn2/2ppN3/3P1B2/2PBP3/PP1N1PPP/R2QK2R b KQ - ",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - ",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ",
    "6k1/5pp1/4p2p/8/2R5/6P1/r4P1P/6K1 b - - ",
};

// The searches per probe depth. Deeper probes cost far more per expansion, so
// they get smaller trees and fewer positions: depth limit 1 is 36 expansions
// after the root's for the default driver, 3 is the root's expansion and one
// more; a bound depth of 0 leaves that driver out.
struct BenchLimit {
  int32_t probeDepth;
  int32_t defaultDepth;
  int32_t boundDepth;
  // Takes the first entries of kBenchPositions, so the order of that list decides what the two
  // deeper rows search. The loop does not check it: a value above 8 would read past the array.
  int32_t positionCount;
};
constexpr BenchLimit kBenchLimits[] = {{1, 1, 1, 8}, {2, 3, 1, 2}, {3, 3, 0, 2}};

// The depth of the strong search's signature searches.
constexpr int kStrongBenchDepth = 12;

}  // namespace

BenchSignature RunBenchSignature(int workerCount) {
  BenchSignature result;
  // An engine of its own: the searches leave no trace in any other.
  auto engine = std::make_unique<CEngine>();
  engine->NodePool().AllocateBlock();
  engine->Workers().Start(workerCount);
  // The clock starts once the node block and the workers have been set up, so the time leaves that
  // setup out.
  const auto start = std::chrono::steady_clock::now();
  {
    // The guard ends with this block, so output is back before a caller prints the report.
    CSilencedStdout silence;
    // The rows give 8 * 2 searches, then 2 * 2, then 2 * 1 because the last row leaves the bound
    // driver out: 22 in all.
    for (const BenchLimit& limit : kBenchLimits) {
      engine->Workers().probeDepth = ProbeDepth::FromOption(limit.probeDepth);
      for (int p = 0; p < limit.positionCount; ++p) {
        const char* fen = kBenchPositions[p];
        // Every search starts from a fresh tree so that the order of the
        // searches does not matter.
        SearchRequest request;
        request.rootFen = fen;
        request.depthLimit = limit.defaultDepth;
        engine->NodePool().ForgetTree();
        result.expansions += engine->SearchTree(request).expansions;
        ++result.searches;
        if (limit.boundDepth == 0) continue;

        request.driver = TreeDriverKind::kBound;
        request.depthLimit = limit.boundDepth;
        engine->NodePool().ForgetTree();
        result.expansions += engine->SearchTree(request).expansions;
        ++result.searches;
      }
    }
    engine->NodePool().ForgetTree();
  }
  result.elapsedMillis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // Read once after the last search, while expansions are added search by search: the total relies
  // on the workers' counter running on from one search to the next.
  result.probeNodes = engine->Workers().ProbeNodes();
  return result;
}

StrongBenchSignature RunStrongBenchSignature(int lines) {
  CEvalWeights weights;
  weights.LoadSet(WeightSet::kStrong);
  StrongBenchSignature result;
  // Scored as Mode strong plays by default: with the built-in network or by hand.
  const nnue::CNetworkSlot network;
  const nnue::CNetwork* scoredBy = nnue::kPlaysWithNetworkByDefault ? network.Network() : nullptr;
  const auto start = std::chrono::steady_clock::now();
  for (const char* fen : kBenchPositions) {
    // A fresh search for each position: its table and histories start empty.
    CStrongTable table;
    // In megabytes, as in the threaded bench. The size belongs to the signature: another one can
    // change which entries survive, and with them the node count.
    table.Resize(16);
    auto search = std::make_unique<CStrongSearch>(table, weights);
    search->UseNetwork(scoredBy);
    CPosition root;
    root.SetupFromFen(fen);
    StrongLimits limits;
    limits.depth = kStrongBenchDepth;
    limits.multiPv = lines;
    search->Run(root, limits, nullptr, nullptr);
    result.nodes += search->Nodes();
    ++result.searches;
  }
  result.elapsedMillis =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  return result;
}

namespace {

// Multiplies before dividing, so that whole-number division loses little: 500 nodes in 250 ms give
// 500000 / 250 = 2000. A time of 0 counts as 1 ms, which avoids a division by zero.
int64_t PerSecond(int64_t count, int64_t millis) { return count * 1000 / std::max<int64_t>(millis, 1); }

void PrintTreeBlock(const BenchSignature& signature, int workerCount) {
  const int64_t millis = std::max<int64_t>(signature.elapsedMillis, 1);
  std::printf("Searches %d workers %d\n", signature.searches, workerCount);
  std::printf("Expansions %lld\n", static_cast<long long>(signature.expansions));
  std::printf("Probe nodes %lld\n", static_cast<long long>(signature.probeNodes));
  std::printf("Time %lld ms\n", static_cast<long long>(millis));
  std::printf("Nodes/second %lld\n", static_cast<long long>(PerSecond(signature.Total(), millis)));
  std::printf("Bench: %lld\n", static_cast<long long>(signature.Total()));
}

// The last line as OpenBench reads it: the count and the speed.
void PrintLastLine(int64_t nodes, int64_t millis) {
  std::printf("%lld nodes %lld nps\n", static_cast<long long>(nodes), static_cast<long long>(PerSecond(nodes, millis)));
  std::fflush(stdout);
}

}  // namespace

void PrintBenchSignature(int workerCount) {
  const BenchSignature tree = RunBenchSignature(workerCount);
  PrintTreeBlock(tree, workerCount);
  const StrongBenchSignature strong = RunStrongBenchSignature();
  const int64_t strongMillis = std::max<int64_t>(strong.elapsedMillis, 1);
  std::printf("Strong searches %d depth %d\n", strong.searches, kStrongBenchDepth);
  std::printf("Strong time %lld ms\n", static_cast<long long>(strongMillis));
  std::printf("Strong nodes/second %lld\n", static_cast<long long>(PerSecond(strong.nodes, strongMillis)));
  std::printf("Strong bench: %lld\n", static_cast<long long>(strong.nodes));
  // Both families: a change to either search changes this count.
  PrintLastLine(tree.Total() + strong.nodes, std::max<int64_t>(tree.elapsedMillis, 1) + strongMillis);
}

void PrintStrongBenchSignature(int lines) {
  const StrongBenchSignature strong = RunStrongBenchSignature(lines);
  const int64_t millis = std::max<int64_t>(strong.elapsedMillis, 1);
  std::printf("Strong searches %d depth %d", strong.searches, kStrongBenchDepth);
  if (lines > 1) std::printf(" lines %d", lines);
  std::printf("\n");
  std::printf("Time %lld ms\n", static_cast<long long>(millis));
  std::printf("Nodes/second %lld\n", static_cast<long long>(PerSecond(strong.nodes, millis)));
  std::printf("Bench: %lld\n", static_cast<long long>(strong.nodes));
  PrintLastLine(strong.nodes, millis);
}

namespace {

// The table of the threaded bench: room for long searches on many threads.
constexpr int32_t kThreadedBenchMegabytes = 256;

struct ThreadedBenchRun {
  int depth = 0;
};

// Each call overwrites the depth, so after the run it holds that of the last iteration reported,
// or 0 when there was none.
bool RecordIteration(void* context, const StrongIteration& iteration, int64_t) {
  static_cast<ThreadedBenchRun*>(context)->depth = iteration.depth;
  return true;
}

}  // namespace

void PrintStrongThreadsBench(int threadCount, int millis) {
  CEvalWeights weights;
  weights.LoadSet(WeightSet::kStrong);
  auto threads = std::make_unique<CStrongThreads>(weights);
  threads->SetCount(threadCount);
  threads->Table().Resize(kThreadedBenchMegabytes);
  CSearchControl control;
  int64_t nodes = 0, elapsed = 0;
  int depths = 0;
  const std::vector<uint64_t> noKeys;
  std::printf("Strong searches %d threads %d for %d ms each (speeds and depths vary from run to run)\n",
              static_cast<int>(std::size(kBenchPositions)), threads->Count(), millis);
  for (const char* fen : kBenchPositions) {
    // One thread group and one table serve all positions, so what the previous search left must be
    // dropped first.
    threads->Forget();
    CPosition root;
    root.SetupFromFen(fen);
    StrongLimits limits;
    CStrongSearch& search = threads->Main();
    search.gameKeys = noKeys;
    search.rootHalfmoves = 0;
    search.stop = &control.Stop();
    control.Begin(SearchMode::kNormal, true);
    const auto start = std::chrono::steady_clock::now();
    // Armed before the helpers start, so the time they take to start comes out of the budget.
    control.ArmDeadline(true, millis, NowMillis());
    // The helpers get the root, limits, empty key list, zero counter and stop flag that the main
    // search uses, so both work on the same problem.
    threads->StartHelpers(root, limits, noKeys, 0, control.Stop());
    ThreadedBenchRun run;
    search.Run(root, limits, RecordIteration, &run);
    // Has to come before TotalNodes is read, so that the helpers no longer add to the count. The
    // time this takes is part of `took`.
    threads->StopHelpers();
    const int64_t took = std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    control.DisarmDeadline();
    control.End();
    // `control` is declared after `threads` and so is destroyed first; the main search must not be
    // left pointing at its stop flag.
    search.stop = &NeverStop();
    const int64_t positionNodes = threads->TotalNodes();
    std::printf("depth %2d nodes %10lld nps %9lld hashfull %4d  %s\n", run.depth,
                static_cast<long long>(positionNodes), static_cast<long long>(positionNodes * 1000 / took),
                threads->Table().Hashfull(), fen);
    nodes += positionNodes;
    elapsed += took;
    depths += run.depth;
  }
  // The casts keep the fraction: depths that add up to 164 over the 8 positions print as 20.50.
  std::printf("Mean depth %.2f\n", static_cast<double>(depths) / static_cast<double>(std::size(kBenchPositions)));
  std::printf("Nodes %lld\n", static_cast<long long>(nodes));
  std::printf("Nodes/second %lld\n", static_cast<long long>(nodes * 1000 / std::max<int64_t>(elapsed, 1)));
  std::fflush(stdout);
}
