// Evaluation speed: static evaluations per second of processor time over a
// fixed set of varied positions, and the cost of the quiet evaluation's parts
// (attack maps, best capture, threat penalty) on the same set.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "board/position.h"
#include "eval/evaluator.h"
#include "eval/params.h"

namespace {

constexpr int kPositionCount = 300;
constexpr unsigned kSeed = 20240607;
constexpr int kMaxPlies = 60;

// Openings, middle games and end games the playouts start from.
constexpr const char* kStartFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ -",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - -",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -",
    "4r1k1/pp3ppp/2p5/8/3n4/P4NP1/1P3P1P/2R3K1 b - -",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq -",
};

bool PlayRandomMove(CPosition& board, std::mt19937& random) {
  Move legal[kMoveListCapacity];
  int count = 0;
  ForEachLegalMove(board, [&](Move move) { legal[count++] = move; });
  if (count == 0) return false;
  UndoInfo undo;
  board.MakeMove(legal[std::uniform_int_distribution<int>(0, count - 1)(random)], undo);
  return true;
}

// The weights every board of these benchmarks evaluates with.
CEvalWeights& Weights() {
  static CEvalWeights weights;
  return weights;
}

// A position with an evaluator of its own.
struct EvalBoard {
  EvalBoard() : evaluator(Weights()) { position.UsePieceSquareTable(Weights().PieceSquare()); }
  CPosition position;
  CEvaluator evaluator;
};

// The same positions on every run: seeded playouts of varied length, each
// position set up from its FEN on a board of its own.
std::vector<std::unique_ptr<EvalBoard>>& Positions() {
  static std::vector<std::unique_ptr<EvalBoard>> boards = [] {
    std::vector<std::unique_ptr<EvalBoard>> result;
    std::mt19937 random(kSeed);
    CPosition walker;
    char fen[kFenBufferSize];
    for (int i = 0; i < kPositionCount; ++i) {
      walker.SetupFromFen(kStartFens[i % std::size(kStartFens)]);
      const int plies = static_cast<int>(random() % kMaxPlies);
      for (int ply = 0; ply < plies && PlayRandomMove(walker, random); ++ply) {
      }
      walker.WriteFen(fen);
      auto board = std::make_unique<EvalBoard>();
      board->position.SetupFromFen(fen);
      result.push_back(std::move(board));
    }
    return result;
  }();
  return boards;
}

// Evaluates every position once per iteration at the given level.
void RunEvaluate(benchmark::State& state, int level) {
  Weights().SelectLevel(level);
  auto& boards = Positions();
  for (auto& board : boards) {  // totals follow the tables of the level just selected
    char fen[kFenBufferSize];
    board->position.WriteFen(fen);
    board->position.SetupFromFen(fen);
  }
  int64_t evaluations = 0;
  for (auto _ : state) {
    for (auto& board : boards) benchmark::DoNotOptimize(board->evaluator.Evaluate(board->position));
    evaluations += static_cast<int64_t>(boards.size());
  }
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
  Weights().SelectLevel(kStartEvalLevel);
}

void BM_EvaluateLevel2(benchmark::State& state) { RunEvaluate(state, 2); }
void BM_EvaluateLevel0(benchmark::State& state) { RunEvaluate(state, 0); }

// The static part of a quiet evaluation: maps, best capture and threats.
void BM_QuietEvalParts(benchmark::State& state) {
  auto& boards = Positions();
  int64_t positions = 0;
  for (auto _ : state) {
    for (auto& board : boards) {
      board->evaluator.BuildAttackMaps(board->position);
      benchmark::DoNotOptimize(board->evaluator.BestCaptureGain(board->position) -
                               board->evaluator.ThreatPenalty(board->position));
    }
    positions += static_cast<int64_t>(boards.size());
  }
  state.counters["positions/s"] = benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
}

// Evaluation plus the exchange parts, as the quiet evaluation runs them out of check.
void BM_QuietEvalStatic(benchmark::State& state) {
  auto& boards = Positions();
  int64_t positions = 0;
  for (auto _ : state) {
    for (auto& board : boards) {
      int score = board->evaluator.Evaluate(board->position);
      if (board->position.SideToMove() == kBlack) score = -score;
      board->evaluator.BuildAttackMaps(board->position);
      benchmark::DoNotOptimize(score + board->evaluator.BestCaptureGain(board->position) -
                               board->evaluator.ThreatPenalty(board->position));
    }
    positions += static_cast<int64_t>(boards.size());
  }
  state.counters["positions/s"] = benchmark::Counter(static_cast<double>(positions), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_EvaluateLevel2)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EvaluateLevel0)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_QuietEvalParts)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_QuietEvalStatic)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
