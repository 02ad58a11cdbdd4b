// How long the engine takes to answer `stop` and `quit`: the built engine is
// driven over pipes as a GUI drives it, `go infinite` on a middlegame position
// (or a deep perft), `stop` or `quit` after a while, and the wall time from
// writing it to reading the answer (`bestmove`, the perft's line, or the end
// of the process after its `bestmove`) is one measurement. The counters give
// the mean and the worst of the iterations in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../tests/protocol/engine_process.h"

namespace {

constexpr char kMiddlegame[] =
    "position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9";
constexpr int kThinkMs = 2000;
constexpr int kAnswerMs = 60000;
constexpr int kStrongThinkMs = 500;

// The command runs for `thinkMs`, then `ender` is written; the milliseconds
// until a line starting with `answer` arrives (or, for a null `answer`, until
// the process has ended), or -1.
double AnswerLatencyMs(const std::vector<std::string>& setUp, const std::string& command, const char* ender,
                       const char* answer, int thinkMs) {
  EngineProcess engine;
  if (!engine.Start(QUILLMARE_ENGINE_PATH)) return -1;
  for (const std::string& line : setUp) engine.Send(line);
  engine.Send("isready");
  if (!engine.ReadUntil("readyok", nullptr, kAnswerMs)) return -1;
  engine.Send(command);
  // Read what it prints while it thinks, so that no backlog in the pipe is
  // counted against the answer.
  const auto stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(thinkMs);
  std::string line;
  while (std::chrono::steady_clock::now() < stopAt) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stopAt - std::chrono::steady_clock::now());
    engine.ReadLine(line, static_cast<int>(std::max<long>(1, left.count())));
  }
  const auto sent = std::chrono::steady_clock::now();
  engine.Send(ender);
  if (answer != nullptr) {
    if (!engine.ReadUntil(answer, nullptr, kAnswerMs)) return -1;
  } else {
    std::string rest;
    engine.ReadToEnd(rest, kAnswerMs);
    if (engine.WaitExit(kAnswerMs) != 0 || rest.find("bestmove ") == std::string::npos) return -1;
  }
  const auto answered = std::chrono::steady_clock::now();
  engine.Send("quit");
  engine.WaitExit(kAnswerMs);
  return std::chrono::duration<double, std::milli>(answered - sent).count();
}

// One search stopped after kThinkMs; the milliseconds to its bestmove, or -1.
double StopLatencyMs(int probeDepth, int workers) {
  return AnswerLatencyMs({"setoption name probedepth value " + std::to_string(probeDepth),
                          "setoption name threads value " + std::to_string(workers), kMiddlegame},
                         "go infinite", "stop", "bestmove ", kThinkMs);
}

// Runs `measure` once an iteration and reports its milliseconds.
template <typename Measure>
void ReportLatency(benchmark::State& state, Measure measure) {
  double total = 0;
  double worst = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const double ms = measure();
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

void BM_StopLatency(benchmark::State& state) {
  const int probeDepth = static_cast<int>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  ReportLatency(state, [&] { return StopLatencyMs(probeDepth, workers); });
}

// `quit` during a search: the search answers, then the process ends.
void BM_QuitLatency(benchmark::State& state) {
  const std::string probeDepth = std::to_string(state.range(0));
  const std::string workers = std::to_string(state.range(1));
  ReportLatency(state, [&] {
    return AnswerLatencyMs({"setoption name probedepth value " + probeDepth, "setoption name threads value " + workers,
                            kMiddlegame},
                           "go infinite", "quit", nullptr, kThinkMs);
  });
}

// Mode strong on `threads` threads (range 0), stopped after half a second:
// every helper must end before the answer is printed.
void BM_StrongStopLatency(benchmark::State& state) {
  const std::string threads = std::to_string(state.range(0));
  ReportLatency(state, [&] {
    return AnswerLatencyMs({"setoption name Mode value strong", "setoption name Hash value 64",
                            "setoption name Threads value " + threads, kMiddlegame},
                           "go infinite", "stop", "bestmove ", kStrongThinkMs);
  });
}

// `stop` during a perft deep enough never to end, from the start position
// (range 0) or from kiwipete (range 1), whose subtrees are larger.
void BM_PerftStopLatency(benchmark::State& state) {
  const std::string setUp = state.range(0) == 0 ? "position startpos" : "debug kiwipete";
  ReportLatency(state, [&] {
    return AnswerLatencyMs({setUp}, "debug perft 12", "stop", "info string perft 12 stopped", kThinkMs / 4);
  });
}

BENCHMARK(BM_StopLatency)
    ->ArgNames({"probedepth", "workers"})
    ->ArgsProduct({{1, 3, 5}, {1, 4}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_QuitLatency)
    ->ArgNames({"probedepth", "workers"})
    ->ArgsProduct({{1, 5}, {1, 4}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_StrongStopLatency)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(8)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PerftStopLatency)->ArgName("kiwipete")->DenseRange(0, 1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
