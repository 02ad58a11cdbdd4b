// The network's speed: an accumulator update by one move (quiet moves and
// captures apart), a full refresh and the output layer, each with the AVX2
// and the portable kernels; and the strong search's nodes per second scored
// by the network against scored by hand. The network is the built-in one
// when the build has one, otherwise a seeded one of the trained shape.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "board/position.h"
#include "eval/eval_weights.h"
#include "nnue/accumulator.h"
#include "nnue/kernels.h"
#include "nnue/network_slot.h"
#include "nnue/seeded_network.h"
#include "strong/strong_search.h"

namespace {

// Opening, middle games with both castlings, a tactical position, end games.
constexpr const char* kFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - ",
    "r2q1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - ",
    "2rq1rk1/pb1nbppp/1p2pn2/2ppN3/3P1B2/2PBP3/PP1N1PPP/R2QK2R b KQ - ",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - ",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ",
    "6k1/5pp1/4p2p/8/2R5/6P1/r4P1P/6K1 b - - ",
};
constexpr int kSearchDepth = 11;
// A fixed seed gives the fallback network the same weights on every run, so its figures stay
// comparable.
constexpr uint64_t kSeed = 38;

// Built on the first call and kept for the rest of the process. The slot is destroyed when the
// lambda returns, so a built-in network is copied through its serialized bytes instead of being
// referred to. The seeded network also passes through Serialize and Load, so either kind reaches
// the benchmarks as a loaded network.
const nnue::CNetwork& Network() {
  static const auto network = [] {
    auto slot = std::make_unique<nnue::CNetworkSlot>();
    if (slot->Network() == nullptr) {
      nnue::CNetwork seeded;
      nnue::MakeSeededNetwork(seeded, nnue::NetworkShape{256, 8, nnue::kActivationSCReLU}, kSeed);
      const std::vector<uint8_t> bytes = seeded.Serialize();
      std::string reason;
      auto fallback = std::make_unique<nnue::CNetwork>();
      fallback->Load(bytes.data(), bytes.size(), reason);
      return fallback;
    }
    auto copy = std::make_unique<nnue::CNetwork>();
    const std::vector<uint8_t> bytes = slot->Network()->Serialize();
    std::string reason;
    copy->Load(bytes.data(), bytes.size(), reason);
    return copy;
  }();
  return *network;
}

// Argument 1 selects AVX2, any other value the portable kernels. SkipWithError does not leave this
// function: it makes the caller's timed loop run no iterations, so the returned kernels should be
// used inside that loop alone.
const nnue::Kernels& KernelsOfArg(benchmark::State& state) {
  const auto choice = state.range(0) == 1 ? nnue::KernelChoice::kAvx2 : nnue::KernelChoice::kPortable;
  if (choice == nnue::KernelChoice::kAvx2 && !nnue::Avx2Available()) state.SkipWithError("no AVX2 here");
  return nnue::KernelsOf(choice);
}

// Every legal move of the positions above, with the accumulators before it.
struct MoveSample {
  // Two pairs of parallel lists: deltas[i] is a move made in positions[positionOf[i]], and
  // roots[positionOf[i]] is the accumulator it starts from.
  std::vector<nnue::MoveDelta> deltas;
  std::vector<int> positionOf;
  std::vector<nnue::CAccumulator> roots;
  std::vector<CPosition> positions;
};

// Keeps one sample for quiet moves and one for captures, each filled on its first request; an
// empty positions list marks a sample not yet filled. Callers ask for it before their timed loop,
// which keeps the filling out of the measurement.
const MoveSample& Moves(bool captures) {
  static MoveSample samples[2];
  MoveSample& sample = samples[captures ? 1 : 0];
  if (sample.positions.empty()) {
    for (const char* fen : kFens) {
      CPosition position;
      position.SetupFromFen(fen);
      sample.positions.push_back(position);
      sample.roots.emplace_back();
      nnue::Refresh(Network(), position, sample.roots.back());
      MoveList list;
      position.GenerateAllMoves(list);
      for (int i = 0; i < list.count; ++i) {
        nnue::MoveDelta delta;
        nnue::RecordMove(position, list.moves[i], delta);
        // A capture takes two pieces off the board and puts one on, a quiet move takes one off and
        // puts one on. Castling moves both king and rook, two off and two on, so the test on added
        // keeps it out of both samples.
        if ((delta.removed == 2) != captures || delta.added != 1) continue;
        sample.deltas.push_back(delta);
        // The position was appended before its moves are walked, so the last index is its own.
        sample.positionOf.push_back(static_cast<int>(sample.positions.size()) - 1);
      }
    }
  }
  return sample;
}

// Each update reads an unchanged root accumulator and overwrites the same target, so no update
// builds on the one before it and every pass repeats the same work.
void RunUpdate(benchmark::State& state, bool captures) {
  const nnue::Kernels& kernels = KernelsOfArg(state);
  const MoveSample& sample = Moves(captures);
  auto target = std::make_unique<nnue::CAccumulator>();
  int64_t updates = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < sample.deltas.size(); ++i) {
      nnue::ApplyDelta(Network(), sample.roots[sample.positionOf[i]], sample.deltas[i], *target, kernels);
      // Nothing here reads the target, so this barrier makes the compiler treat the stores to it
      // as needed.
      benchmark::ClobberMemory();
    }
    updates += static_cast<int64_t>(sample.deltas.size());
  }
  state.counters["updates/s"] = benchmark::Counter(static_cast<double>(updates), benchmark::Counter::kIsRate);
}

void BM_NetworkUpdateQuiet(benchmark::State& state) { RunUpdate(state, false); }
void BM_NetworkUpdateCapture(benchmark::State& state) { RunUpdate(state, true); }

void BM_NetworkRefresh(benchmark::State& state) {
  // Called only for its check that AVX2 is there; the returned kernels are not used.
  KernelsOfArg(state);
  const nnue::KernelChoice before = nnue::ActiveKernelChoice();
  // Refresh takes no kernels as an argument, unlike ApplyDelta and Evaluate, so the process-wide
  // choice is switched for this run.
  nnue::UseKernels(state.range(0) == 1 ? nnue::KernelChoice::kAvx2 : nnue::KernelChoice::kPortable);
  const MoveSample& sample = Moves(false);
  auto target = std::make_unique<nnue::CAccumulator>();
  int64_t refreshes = 0;
  for (auto _ : state) {
    for (const CPosition& position : sample.positions) {
      nnue::Refresh(Network(), position, *target);
      benchmark::ClobberMemory();
    }
    refreshes += static_cast<int64_t>(sample.positions.size());
  }
  // Without this the choice made here would carry over into the benchmarks that run later.
  nnue::UseKernels(before);
  state.counters["refreshes/s"] = benchmark::Counter(static_cast<double>(refreshes), benchmark::Counter::kIsRate);
}

void BM_NetworkEvaluate(benchmark::State& state) {
  const nnue::Kernels& kernels = KernelsOfArg(state);
  const MoveSample& sample = Moves(false);
  int64_t evaluations = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < sample.positions.size(); ++i) {
      const CPosition& position = sample.positions[i];
      // The accumulators were refreshed when the sample was filled, so only the step from
      // accumulator to score is timed.
      benchmark::DoNotOptimize(nnue::Evaluate(Network(), sample.roots[i], position.SideToMove(),
                                              CountSquares(position.Occupied()), kernels));
    }
    evaluations += static_cast<int64_t>(sample.positions.size());
  }
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}

// The strong search to a fixed depth over the positions, each from a fresh
// search, scored by hand (0) or by the network (1).
void BM_StrongSearch(benchmark::State& state) {
  CEvalWeights weights;
  weights.LoadSet(WeightSet::kStrong);
  int64_t nodes = 0;
  for (auto _ : state) {
    for (const char* fen : kFens) {
      // A new table and a new search for each position keep results of one search from speeding up
      // the next. Both are created inside the timed loop, so their set-up counts in nodes/s.
      CStrongTable table;
      table.Resize(16);
      auto search = std::make_unique<CStrongSearch>(table, weights);
      // A null network selects the scoring by hand.
      search->UseNetwork(state.range(0) == 1 ? &Network() : nullptr);
      CPosition root;
      root.SetupFromFen(fen);
      StrongLimits limits;
      limits.depth = kSearchDepth;
      search->Run(root, limits, nullptr, nullptr);
      // The two ways of scoring can lead to different trees at the same depth, so the runs are
      // compared by nodes per second and not by time.
      nodes += search->Nodes();
    }
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_NetworkUpdateQuiet)->ArgName("avx2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_NetworkUpdateCapture)->ArgName("avx2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_NetworkRefresh)->ArgName("avx2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_NetworkEvaluate)->ArgName("avx2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StrongSearch)->ArgName("network")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
