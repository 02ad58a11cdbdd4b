// The driver of `Mode strong`.
#include "strong/strong_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "core/output.h"
#include "core/wdl.h"
#include "search/quick_choice.h"
#include "search/search_context.h"
#include "search/search_stop.h"
#include "core/time_manager.h"
#include "search/transtable.h"

namespace {

struct StrongRun {
  CSearchControl* control;
  const StrongRequest* request;
  int64_t (*now)();
  const CPosition* root;
  int64_t start;
  Move lastBest = kNoMove;
  int stableIterations = 0;
  int changes = 0;
  int lastDepth = 0;
  // The table whose use the lines report; null for the yardstick, which reports none.
  const CStrongTable* table = nullptr;
  // The search whose lines an iteration's report shows; null for the yardstick.
  const CStrongSearch* search = nullptr;
  int64_t lastLine = 0;  // when the last progress line was printed
};

// A search without a depth says something at least once a second.
constexpr int64_t kQuietestMillis = 1000;

void ScoreText(int score, char* buffer, size_t size) {
  if (score >= kStrongMateBound)
    std::snprintf(buffer, size, "mate %d", (kMateScore - score + 1) / 2);
  else if (score <= -kStrongMateBound)
    std::snprintf(buffer, size, "mate %d", -((kMateScore + score) / 2));
  else
    std::snprintf(buffer, size, "cp %d", score);
}

// " wdl W D L" for a score of the search when the option asks for it, else
// nothing: a mate is certain, any other score goes through the model at the
// root's material.
void ChancesText(const StrongRun& run, int score, char* buffer, int size) {
  buffer[0] = '\0';
  if (!run.request->showWdl) return;
  Wdl chances{};
  if (score >= kStrongMateBound) {
    chances = WdlWin();
  } else if (score <= -kStrongMateBound) {
    chances = WdlLoss();
  } else {
    char fen[kFenBufferSize];
    run.root->WriteFen(fen);
    chances = WdlFromScore(score, MaterialOfFen(fen));
  }
  WdlText(chances, buffer, size);
}

// The moves of the line as coordinate text, each made on a copy of the root.
std::string LineText(const CPosition& root, const StrongIteration& iteration, int count) {
  CPosition position = root;
  std::string text;
  char move[8];
  for (int i = 0; i < count; ++i) {
    position.MoveToText(iteration.pv[i], move);
    if (i > 0) text += ' ';
    text += move;
    UndoInfo undo;
    position.MakeMove(iteration.pv[i], undo);
  }
  return text;
}

// One line of the report at `now`; a `rank` above 0 puts "multipv <rank>"
// before the score.
void PrintIteration(StrongRun& run, const StrongIteration& iteration, int64_t nodes, int64_t now, int rank = 0) {
  const int64_t elapsed = std::max<int64_t>(now - run.start, 0);
  char score[32];
  ScoreText(iteration.score, score, sizeof score);
  char chances[32];
  ChancesText(run, iteration.score, chances, sizeof chances);
  char rankText[24] = "";
  if (rank > 0) std::snprintf(rankText, sizeof rankText, "multipv %d ", rank);
  const int64_t nps = elapsed > 0 ? nodes * 1000 / elapsed : nodes * 1000;
  const int hashfull = run.table != nullptr ? run.table->Hashfull() : 0;
  run.lastLine = now;
  const std::string line = LineText(*run.root, iteration, iteration.pvLength);
  // The live view follows the best line.
  if (run.request->progress != nullptr && rank <= 1)
    *run.request->progress = StrongProgress{iteration.depth, iteration.selDepth, iteration.score, nodes, nps, elapsed, hashfull, line};
  LogMessage("info depth %d seldepth %d %sscore %s%s nodes %lld nps %lld hashfull %d time %lld pv %s\n",
             iteration.depth, iteration.selDepth, rankText, score, chances, static_cast<long long>(nodes),
             static_cast<long long>(nps), hashfull, static_cast<long long>(elapsed), line.c_str());
}

// The report of a completed iteration: its best line alone, or with option
// MultiPV above 1 every line, "multipv 1" the best, all at the same time.
void PrintLines(StrongRun& run, const StrongIteration& best, int64_t nodes) {
  const int64_t now = run.now();
  if (run.search == nullptr || run.request->limits.multiPv <= 1) {
    PrintIteration(run, best, nodes, now);
    return;
  }
  int rank = 0;
  for (const StrongIteration& line : run.search->Lines()) PrintIteration(run, line, nodes, now, ++rank);
}

// After each iteration: the progress line, then whether another may start.
bool AfterIteration(void* context, const StrongIteration& iteration, int64_t nodes) {
  StrongRun& run = *static_cast<StrongRun*>(context);
  PrintLines(run, iteration, nodes);
  run.lastDepth = iteration.depth;
  const Move best = iteration.pv[0];
  if (best == run.lastBest) {
    ++run.stableIterations;
  } else {
    run.stableIterations = 0;
    if (run.lastBest != kNoMove) ++run.changes;
  }
  run.lastBest = best;
  const StrongClock& clock = run.request->clock;
  const CSearchControl& control = *run.control;
  if (!clock.timed || control.Pondering()) return true;
  const double share = StrongSoftShare(iteration.depth, run.stableIterations, run.changes);
  const int64_t used = run.now() - control.BudgetStart(run.start);
  return used < static_cast<int64_t>(clock.softMillis * share);
}

// While an iteration takes long: the nodes and the time so far.
void WhileSearching(void* context, int64_t nodes) {
  StrongRun& run = *static_cast<StrongRun*>(context);
  const int64_t now = run.now();
  if (run.request->limits.depth != 0 || now - run.lastLine < kQuietestMillis) return;
  run.lastLine = now;
  const int64_t elapsed = std::max<int64_t>(now - run.start, 1);
  LogMessage("info depth %d nodes %lld nps %lld hashfull %d time %lld\n", run.lastDepth + 1,
             static_cast<long long>(nodes), static_cast<long long>(nodes * 1000 / elapsed),
             run.table != nullptr ? run.table->Hashfull() : 0, static_cast<long long>(elapsed));
}

}  // namespace

// The budgets' bounds: below the first a search sees too little to be any
// rating; the last is beyond what a thread searches a move at 10+0.1.
constexpr int64_t kFewestLimitedNodes = 64;
constexpr int64_t kMostLimitedNodes = 1000000;

int64_t LimitedStrengthNodes(int32_t elo) {
  // Node budgets measured with the built-in network on the Stockfish ladder at
  // 10+0.1, each against the rung nearest an even score (100 games each), the
  // budget in between interpolated by its logarithm. The top is the search
  // unlimited (200 games): a budget beyond what one thread searches in a move
  // on that clock, so the clock decides.
  struct Point {
    int32_t elo;
    double nodes;
  };
  static constexpr Point kMeasured[] = {
      {1404, 650}, {1537, 2900}, {1886, 30000}, {2115, 300000}, {kMaxLimitedElo, kMostLimitedNodes}};
  constexpr int kCount = static_cast<int>(std::size(kMeasured));
  int i = 0;
  while (i < kCount - 2 && elo > kMeasured[i + 1].elo) ++i;
  const Point& low = kMeasured[i];
  const Point& high = kMeasured[i + 1];
  const double t = static_cast<double>(elo - low.elo) / (high.elo - low.elo);
  const double nodes = low.nodes * std::pow(high.nodes / low.nodes, t);
  return std::clamp<int64_t>(static_cast<int64_t>(nodes), kFewestLimitedNodes, kMostLimitedNodes);
}

namespace {

// No budget: the quickest legal choice, with one line for it. False, having
// printed nothing, when the root has no move to choose (the search answers that).
bool AnswerAtOnce(const CStrongSearch& search, CSearchControl& control, const StrongRequest& request,
                  int64_t (*now)()) {
  const CPosition& root = *request.root;
  StrongRun run{&control, &request, now, &root, now()};
  CSearchContext context(search.Weights());
  const QuickChoice choice = QuickOnePlyChoice(context, root, request.limits.rootMoves);
  if (choice.move == kNoMove) return false;
  StrongIteration line;
  line.depth = line.selDepth = 1;
  // The search's mates count plies from the root: the move itself mates.
  line.score = choice.value >= kMateScore ? kMateScore - 1 : choice.value;
  line.pvLength = 1;
  line.pv[0] = choice.move;
  PrintIteration(run, line, choice.positions, now());
  control.MarkAnswered();
  LogMessage("bestmove %s\n", LineText(root, line, 1).c_str());
  return true;
}

}  // namespace

void RunStrongSearch(CStrongThreads& threads, CSearchControl& control, const StrongRequest& request,
                     int64_t (*now)()) {
  CStrongSearch& search = threads.Main();
  search.gameKeys = *request.gameKeys;
  search.rootHalfmoves = request.halfmoves;
  search.stop = &control.Stop();
  const CPosition& root = *request.root;
  if (request.answerAtOnce && AnswerAtOnce(search, control, request, now)) return;

  StrongRun run{&control, &request, now, &root, now()};
  run.lastLine = run.start;
  run.table = &threads.Table();
  run.search = &search;
  control.ArmDeadline(request.clock.timed, request.clock.hardMillis, run.start);
  // On a short clock even the first iteration ends within the clock's limit.
  CSearchStop clockLimit;
  if (request.clockLimit != kNoClockLimit) clockLimit.Arm(run.start + SearchShareOfLimit(request.clockLimit));
  search.firstIterationStop = &clockLimit;
  search.clockHook = WhileSearching;
  search.clockContext = &run;
  threads.StartHelpers(root, request.limits, *request.gameKeys, request.halfmoves, control.Stop());
  const StrongIteration result = search.Run(root, request.limits, AfterIteration, &run);
  // The helpers' work ends with the main search's, and the answer is its:
  // it is printed while they unwind, and the driver returns once they have.
  threads.TellHelpersToStop();
  search.clockHook = nullptr;
  search.firstIterationStop = &NeverStop();
  // An analysis search answers only when told to.
  while (!control.HoldUntilReleasedFor(kQuietestMillis)) WhileSearching(&run, threads.TotalNodes());
  if (search.FirstIterationCut() && AnswerAtOnce(search, control, request, now)) {
    threads.WaitForHelpers();
    control.DisarmDeadline();
    return;
  }
  control.MarkAnswered();
  if (result.depth == 0) {
    // No legal move: stalemated or mated.
    char chances[32] = "";
    if (request.showWdl) WdlText(result.score == 0 ? WdlDraw() : WdlLoss(), chances, sizeof chances);
    LogMessage("info depth 0 score %s%s\n", result.score == 0 ? "cp 0" : "mate 0", chances);
    LogMessage("bestmove 0000\n");
  } else {
    PrintLines(run, result, threads.TotalNodes());
    const std::string best = LineText(root, result, 1);
    if (request.ponderMove && result.pvLength >= 2) {
      const std::string line = LineText(root, result, 2);
      LogMessage("bestmove %s ponder %s\n", best.c_str(), line.c_str() + best.size() + 1);
    } else {
      LogMessage("bestmove %s\n", best.c_str());
    }
  }
  threads.WaitForHelpers();
  control.DisarmDeadline();
}

namespace {

// The line the yardstick's table holds from the root: each position's stored
// move while it is legal there, at most kStrongMaxPly moves, no position twice.
void TableLine(CSearchContext& context, StrongIteration& iteration) {
  CPosition saved = context.position;
  iteration.pvLength = 0;
  uint64_t seen[kStrongMaxPly];
  while (iteration.pvLength < 32) {
    const uint64_t key = context.NodeKey();
    for (int i = 0; i < iteration.pvLength; ++i)
      if (seen[i] == key) {
        context.position = saved;
        return;
      }
    uint32_t data = 0, move = 0;
    context.transTable->Probe(key, data, move);
    Move found = kNoMove;
    ForEachLegalMove(context.position, [&](Move legal) {
      if (legal == static_cast<Move>(move)) found = legal;
    });
    if (move == 0 || found == kNoMove) break;
    seen[iteration.pvLength] = key;
    iteration.pv[iteration.pvLength++] = found;
    UndoInfo undo;
    context.position.MakeMove(found, undo);
  }
  context.position = saved;
}

}  // namespace

void RunYardstickSearch(CSearchContext& context, CSearchControl& control, const StrongRequest& request,
                        int64_t (*now)()) {
  const CPosition& root = *request.root;
  context.stop = &control.Stop();
  if (context.transTable == nullptr) context.transTable = std::make_unique<CTransTable>(CTransTable::kSearchBucketCount);
  context.SetPosition(root);
  context.nodes = 0;
  context.transTable->NextGeneration();

  StrongRun run{&control, &request, now, &root, now()};
  run.lastLine = run.start;
  control.ArmDeadline(request.clock.timed, request.clock.hardMillis, run.start);
  StrongIteration best;
  bool anyLegal = false;
  ForEachLegalMove(context.position, [&](Move) { anyLegal = true; });
  int64_t nodes = 0;
  const int maxDepth = request.limits.depth > 0 ? std::min(request.limits.depth, 60) : 60;
  for (int depth = 1; anyLegal && depth <= maxDepth; ++depth) {
    context.ClearKeyHistory();
    context.iterationDepth = depth;
    context.nodes = 0;
    // The first iteration is never cut, so there is a move to play.
    int score;
    if (depth == 1) {
      CUncutProbes uncut(context);
      score = context.RootSearch(depth);
    } else {
      score = context.RootSearch(depth);
    }
    nodes += context.nodes;
    if (depth > 1 && context.stop->Stopped()) break;
    StrongIteration iteration;
    iteration.depth = depth;
    iteration.selDepth = depth;
    iteration.score = score;
    TableLine(context, iteration);
    if (iteration.pvLength == 0) break;
    best = iteration;
    if (!AfterIteration(&run, best, nodes)) break;
    if (request.limits.nodes != 0 && nodes >= request.limits.nodes) break;
  }
  control.HoldUntilReleased();
  control.MarkAnswered();
  if (best.depth == 0) {
    LogMessage("info depth 0 score %s\n", context.position.InCheck() ? "mate 0" : "cp 0");
    LogMessage("bestmove 0000\n");
  } else {
    LogMessage("bestmove %s\n", LineText(root, best, 1).c_str());
  }
  control.DisarmDeadline();
}
