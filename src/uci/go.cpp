// `go`: the search parameters, the time budget, and the hand-over to a driver.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "core/text.h"
#include "core/time_manager.h"
#include "eval/endgame.h"
#include "strong/strong_driver.h"
#include "tree/engine.h"
#include "tree/limits.h"
#include "uci/command_queue.h"
#include "uci/uci.h"

namespace {

// The parameter named by `keyword`, or null for any other token.
int32_t* ParameterField(GoParameters& parameters, const char* keyword) {
  if (Equals(keyword, "wtime")) return &parameters.wtime;
  if (Equals(keyword, "btime")) return &parameters.btime;
  if (Equals(keyword, "winc")) return &parameters.winc;
  if (Equals(keyword, "binc")) return &parameters.binc;
  if (Equals(keyword, "movestogo")) return &parameters.movestogo;
  if (Equals(keyword, "depth")) return &parameters.depth;
  if (Equals(keyword, "movetime")) return &parameters.movetime;
  if (Equals(keyword, "nodes")) return &parameters.nodes;
  if (Equals(keyword, "mate")) return &parameters.mate;
  return nullptr;
}

}  // namespace

TimeControl ClockOf(const GoParameters& parameters, int sideToMove) {
  const bool white = sideToMove == kWhite;
  TimeControl control;
  control.time = white ? parameters.wtime : parameters.btime;
  control.increment = white ? parameters.winc : parameters.binc;
  control.movesToGo = parameters.movestogo;
  control.moveTime = parameters.movetime;
  control.timed = parameters.timed;
  return control;
}

StrongLimits StrongGoLimits(const GoParameters& parameters) {
  StrongLimits limits;
  for (int i = 0; i < parameters.searchMoves.count; ++i) limits.rootMoves.push_back(parameters.searchMoves.moves[i]);
  limits.depth = parameters.depth > 0 ? parameters.depth : 0;
  limits.nodes = parameters.nodes > 0 ? parameters.nodes : 0;
  limits.mate = parameters.mate > 0 ? parameters.mate : 0;
  return limits;
}

GoParameters CUci::ReadGoParameters() {
  GoParameters parameters;
  while (const char* token = NextToken()) {
    if (int32_t* field = ParameterField(parameters, token)) {
      // A keyword that ends the line has no value and is ignored.
      if (const char* value = NextToken()) {
        *field = ParseDecimal(value);
        // Every parameter but these four is a clock or a time.
        const bool count = field == &parameters.movestogo || field == &parameters.depth ||
                           field == &parameters.nodes || field == &parameters.mate;
        if (!count) parameters.timed = true;
      }
    } else if (Equals(token, "infinite")) {
      parameters.infinite = true;
    } else if (Equals(token, "ponder")) {
      parameters.ponder = true;
    } else if (Equals(token, "searchmoves")) {
      ReadSearchMoves(parameters.searchMoves);
    }
    // Anything else is ignored.
  }
  return parameters;
}

void CUci::ReadSearchMoves(CRootMoves& moves) {
  for (;;) {
    const std::size_t cursor = tokenCursor_;
    const char* token = NextToken();
    if (token == nullptr) return;
    if (token[0] == '\0') continue;  // two separators in a row
    const Move move = frontEndBoard.LegalMoveOfText(token);
    if (move == kNoMove) {
      tokenCursor_ = cursor;
      return;
    }
    moves.Add(move);
  }
}

CSearchLimits GoSearchLimits(const GoParameters& parameters, int64_t nodeCapacity, RecycleCounts recycle) {
  CSearchLimits limits;
  limits.expansionLimit = parameters.nodes > 0 ? parameters.nodes : 0;
  limits.mateLimit = parameters.mate > 0 ? parameters.mate : 0;
  if (parameters.depth != 0) return limits;
  const bool analysis = parameters.infinite || parameters.ponder;
  const bool countLimited = limits.expansionLimit != 0 || limits.mateLimit != 0;
  if (parameters.timed || analysis || countLimited) {
    limits.expansionCap = nodeCapacity;
    limits.recycle = recycle;
  }
  // `go infinite` never runs out of time; nodes or mate alone have no clock.
  if (parameters.infinite || (!parameters.timed && !parameters.ponder && countLimited)) limits.timed = false;
  return limits;
}

void CUci::HandleGo() {
  const GoParameters parameters = ReadGoParameters();
  if (positionRefused) {
    // No move of the board's position would be legal in the one the GUI sent.
    LogMessage("info string invalid position\nbestmove 0000\n");
    return;
  }
  if (engine.strongMode || engine.yardstickMode || engine.limitStrength) {
    RunStrongGo(parameters);
    return;
  }
  char rootFen[kFenBufferSize];
  frontEndBoard.WriteFen(rootFen);
  // Memory is settled before the clock starts.
  const int64_t nodeCapacity = ApplyMemoryCap(engine);
  engine.workerPool.PrepareProbeTables();
  CSearchRequest request;
  request.rootFen = rootFen;
  request.driver = engine.SelectedDriver();
  request.depthLimit = parameters.depth;
  // A depth limit sets its own budget.
  if (parameters.depth == 0) request.timeBudget = TreeDriverBudget(ClockOf(parameters, frontEndBoard.SideToMove()));
  request.limits = GoSearchLimits(parameters, nodeCapacity,
                                  request.driver == TreeDriverKind::kDefault ? RecycleCounts::kSelections
                                                                             : RecycleCounts::kSubtreeSizes);
  request.limits.moveOverhead = engine.moveOverhead;
  request.rootMoves = parameters.searchMoves;
  request.multiPv = engine.multiPv;
  request.showWdl = engine.showWdl;

  BeginSearchFrame(parameters);
  engine.Go(request);
  EndSearchFrame();
}

void CUci::RunStrongGo(const GoParameters& parameters) {
  StrongRequest request;
  request.root = &frontEndBoard;
  request.gameKeys = &engine.gameKeys;
  request.halfmoves = engine.halfmoveClock;
  request.limits = StrongGoLimits(parameters);
  const bool countLimited = request.limits.depth != 0 || request.limits.nodes != 0 || request.limits.mate != 0;
  request.clock = StrongClockBudget(ClockOf(parameters, frontEndBoard.SideToMove()), parameters.infinite,
                                    countLimited, BareKingOnBoard(frontEndBoard), engine.moveOverhead);
  request.ponderMove = engine.ponder;
  request.showWdl = engine.showWdl;
  if (engine.limitStrength) {
    const int64_t budget = LimitedStrengthNodes(engine.limitedElo);
    if (request.limits.nodes == 0 || request.limits.nodes > budget) request.limits.nodes = budget;
  }
  BeginSearchFrame(parameters);
  engine.GoStrong(request);
  EndSearchFrame();
}

void CUci::BeginSearchFrame(const GoParameters& parameters) {
  const SearchMode mode = parameters.infinite ? SearchMode::kInfinite
                          : parameters.ponder ? SearchMode::kPonder
                                              : SearchMode::kNormal;
  BeginJob(JobKind::kSearch, mode);
}

void CUci::EndSearchFrame() {
  std::fflush(stdout);
  EndJob();
}
