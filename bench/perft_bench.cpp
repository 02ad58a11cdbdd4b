// Perft speed: leaves per second of processor time, every leaf made, tested and unmade.
#include <benchmark/benchmark.h>

#include "board/position.h"

namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kKiwipeteFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

void RunPerft(benchmark::State& state, const char* fen) {
  // One board serves every run. Perft unmakes each move it makes, so the board is back at the root
  // for the next iteration without another set-up.
  static CPosition board;
  board.SetupFromFen(fen);
  const int depth = static_cast<int>(state.range(0));
  // leaves adds up all iterations for the rate, while last holds a single pass, which can be
  // checked against the known perft counts: 4,865,609 for the start position at depth 5.
  int64_t leaves = 0, last = 0;
  for (auto _ : state) {
    const int64_t count = board.Perft(depth);
    leaves += count;
    last = count;
    benchmark::DoNotOptimize(count);
  }
  state.counters["leaves/s"] = benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsRate);
  state.counters["leaves"] = static_cast<double>(last);
}

void BM_PerftStart(benchmark::State& state) { RunPerft(state, kStartFen); }
void BM_PerftKiwipete(benchmark::State& state) { RunPerft(state, kKiwipeteFen); }

}  // namespace

BENCHMARK(BM_PerftStart)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PerftKiwipete)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
