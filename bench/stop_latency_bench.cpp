// How long the engine takes to answer `stop`: the built engine is driven over
// pipes as a GUI drives it, `go infinite` on a middlegame position, `stop`
// after two seconds, and the wall time from writing `stop` to reading its
// `bestmove` line is one measurement. The counters give the mean and the
// worst of the iterations in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "../tests/protocol/engine_process.h"

namespace {

constexpr char kMiddlegame[] =
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";
constexpr int kThinkMs = 2000;
constexpr int kAnswerMs = 60000;

// One search stopped after kThinkMs; the milliseconds to its bestmove, or -1.
double StopLatencyMs(int probeDepth, int workers) {
  EngineProcess engine;
  if (!engine.Start(QUILLMARE_ENGINE_PATH)) return -1;
  engine.Send("setoption name probedepth value " + std::to_string(probeDepth));
  engine.Send("setoption name threads value " + std::to_string(workers));
  engine.Send(kMiddlegame);
  engine.Send("isready");
  if (!engine.ReadUntil("readyok", nullptr, kAnswerMs)) return -1;
  engine.Send("go infinite");
  // Read what it prints while it thinks, so that no backlog in the pipe is
  // counted against the answer.
  const auto stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kThinkMs);
  std::string line;
  while (std::chrono::steady_clock::now() < stopAt) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stopAt - std::chrono::steady_clock::now());
    engine.ReadLine(line, static_cast<int>(std::max<long>(1, left.count())));
  }
  const auto sent = std::chrono::steady_clock::now();
  engine.Send("stop");
  if (!engine.ReadUntil("bestmove ", nullptr, kAnswerMs)) return -1;
  const auto answered = std::chrono::steady_clock::now();
  engine.Send("quit");
  engine.WaitExit(kAnswerMs);
  return std::chrono::duration<double, std::milli>(answered - sent).count();
}

void BM_StopLatency(benchmark::State& state) {
  const int probeDepth = static_cast<int>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  double total = 0;
  double worst = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const double ms = StopLatencyMs(probeDepth, workers);
    if (ms < 0) {
      state.SkipWithError("the engine did not answer");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
    total += ms;
    worst = std::max(worst, ms);
    ++runs;
  }
  state.counters["mean_ms"] = runs > 0 ? total / static_cast<double>(runs) : 0;
  state.counters["worst_ms"] = worst;
}

BENCHMARK(BM_StopLatency)
    ->ArgNames({"probedepth", "workers"})
    ->ArgsProduct({{1, 3, 5}, {1, 4}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
