// `go`: the search parameters, the time budget, and the hand-over to a driver.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "core/text.h"
#include "tree/engine.h"
#include "tree/limits.h"
#include "tree/strong_driver.h"
#include "uci/command_queue.h"
#include "uci/uci.h"

namespace {

// Share of the clock a move may use, and the milliseconds kept back besides.
constexpr double kClockShare = 0.95;
constexpr double kClockReserve = 1.0;
// A timed search with nothing to spend still expands the root (0 would mean
// "no budget given" to the drivers).
constexpr int32_t kSmallestTimedBudget = 1;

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

// The strong search keeps this much of every clock back for its own output,
// beside Move Overhead, and spreads a clock without moves to go over this many
// moves.
constexpr int32_t kStrongOutputReserve = 10;
constexpr int32_t kStrongMovesToGo = 20;
constexpr int32_t kStrongMaxMovesToGo = 50;
// Against a bare king the game ends within fifty moves, and the mates need
// depth: the clock is spread over fewer moves.
constexpr int32_t kStrongMovesToGoAgainstBareKing = 8;

}  // namespace

CStrongRequest StrongGoRequest(const GoParameters& parameters, int sideToMove, bool fewMovesLeft,
                               int32_t moveOverhead) {
  const int32_t kept = kStrongOutputReserve + std::max(moveOverhead, 0);
  CStrongRequest request;
  for (int i = 0; i < parameters.searchMoves.count; ++i) request.limits.rootMoves.push_back(parameters.searchMoves.moves[i]);
  request.limits.depth = parameters.depth > 0 ? parameters.depth : 0;
  request.limits.nodes = parameters.nodes > 0 ? parameters.nodes : 0;
  request.limits.mate = parameters.mate > 0 ? parameters.mate : 0;
  if (parameters.infinite) return request;
  const bool countLimited = request.limits.depth != 0 || request.limits.nodes != 0 || request.limits.mate != 0;
  if (!parameters.timed) {
    // A plain `go` thinks for the default time; a count alone has no clock.
    if (countLimited) return request;
    request.timed = true;
    request.softMillis = request.hardMillis = kDefaultTimeBudget;
    return request;
  }
  request.timed = true;
  if (parameters.movetime > 0) {
    request.softMillis = request.hardMillis = std::max(parameters.movetime - kept, 1);
    return request;
  }
  const bool white = sideToMove == kWhite;
  const int32_t clock = white ? parameters.wtime : parameters.btime;
  const int32_t increment = std::max(white ? parameters.winc : parameters.binc, 0);
  const int32_t left = std::max(clock - kept, 1);
  const int movesToGo = parameters.movestogo >= 1 && parameters.movestogo <= kStrongMaxMovesToGo
                            ? parameters.movestogo
                        : fewMovesLeft ? kStrongMovesToGoAgainstBareKing
                                       : kStrongMovesToGo;
  const double ideal = static_cast<double>(left) / movesToGo + 0.75 * increment;
  // Never more than a share of what is left, most of it on the last move before the control.
  const double ceiling = movesToGo == 1 ? 0.9 * left : 0.5 * left;
  request.hardMillis = static_cast<int32_t>(std::max(1.0, std::min(4.0 * ideal, ceiling)));
  request.softMillis = static_cast<int32_t>(std::max(1.0, std::min(0.75 * ideal, static_cast<double>(request.hardMillis))));
  return request;
}

int32_t GoTimeBudget(const GoParameters& parameters, int sideToMove) {
  if (parameters.movetime > 0) return parameters.movetime;
  const int movesToGo =
      parameters.movestogo >= 1 && parameters.movestogo <= kDefaultMovesToGo ? parameters.movestogo : kDefaultMovesToGo;
  const bool white = sideToMove == kWhite;
  const double clock = white ? parameters.wtime : parameters.btime;
  const double increment = white ? parameters.winc : parameters.binc;

  double mine = clock * kClockShare - kClockReserve;
  if (mine < 0) mine = 0;
  // What is left spread over the moves to go, each adding its increment.
  const double share = (increment * (movesToGo - 1) + mine) / movesToGo;
  double budget = share < mine ? share : mine;
  const double aboveFloor = clock - kClockFloor;
  if (budget > aboveFloor) budget = aboveFloor > 0 ? aboveFloor : 0;
  return static_cast<int32_t>(std::trunc(budget));
}

int32_t DriverTimeBudget(const GoParameters& parameters, int sideToMove) {
  if (!parameters.timed) return 0;
  const int32_t budget = GoTimeBudget(parameters, sideToMove);
  return budget > kSmallestTimedBudget ? budget : kSmallestTimedBudget;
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
  if (parameters.depth == 0) request.timeBudget = DriverTimeBudget(parameters, frontEndBoard.SideToMove());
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
  CStrongRequest request =
      StrongGoRequest(parameters, frontEndBoard.SideToMove(), BareKingOnBoard(frontEndBoard), engine.moveOverhead);
  if (engine.limitStrength) {
    const int64_t budget = LimitedStrengthNodes(engine.limitedElo);
    if (request.limits.nodes == 0 || request.limits.nodes > budget) request.limits.nodes = budget;
  }
  BeginSearchFrame(parameters);
  engine.GoStrong(frontEndBoard, request);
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
