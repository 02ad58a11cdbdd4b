// `go`: the search parameters, the time budget, and the hand-over to a driver.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tree/searchers.h"
#include "uci/uci.h"

char goFenText[kFenBufferSize];

namespace {

// Share of the clock a move may use, and the milliseconds kept back besides.
constexpr double kClockShare = 0.95;
constexpr double kClockReserve = 1.0;

bool Equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The parameter named by `keyword`, or null for any other token.
int32_t* ParameterField(GoParameters& parameters, const char* keyword) {
  if (Equals(keyword, "wtime")) return &parameters.wtime;
  if (Equals(keyword, "btime")) return &parameters.btime;
  if (Equals(keyword, "winc")) return &parameters.winc;
  if (Equals(keyword, "binc")) return &parameters.binc;
  if (Equals(keyword, "movestogo")) return &parameters.movestogo;
  if (Equals(keyword, "depth")) return &parameters.depth;
  if (Equals(keyword, "movetime")) return &parameters.movetime;
  return nullptr;
}

}  // namespace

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
  return static_cast<int32_t>(std::trunc(share < mine ? share : mine));
}

GoParameters CUci::ReadGoParameters() {
  GoParameters parameters;
  while (const char* token = NextToken()) {
    if (int32_t* field = ParameterField(parameters, token)) {
      // A keyword that ends the line has no value and is ignored.
      if (const char* value = NextToken()) *field = ParseDecimal(value);
    } else if (Equals(token, "nodes") || Equals(token, "mate")) {
      NextToken();
    } else if (Equals(token, "searchmoves")) {
      // Restricting the root moves is not supported: the rest of the line goes.
      DiscardRestOfLine();
      break;
    }
    // "infinite", "ponder" and anything else are ignored.
  }
  return parameters;
}

void CUci::HandleGo() {
  const GoParameters parameters = ReadGoParameters();
  const int32_t budget = GoTimeBudget(parameters, frontEndBoard.sideToMove);
  frontEndBoard.WriteFen(goFenText);
  treeFromBoundDriver = !mctsAb;

  if (mctsAb) {
    // In depth mode the driver sets its own budget.
    mctsAbSearcher.depthLimit = parameters.depth;
    if (parameters.depth == 0) mctsAbSearcher.timeBudget = budget;
    DefaultSearch(mctsAbSearcher, goFenText);
  } else {
    boundSearcher.depthLimit = parameters.depth;
    if (parameters.depth == 0) boundSearcher.timeBudget = budget;
    BoundSearch(boundSearcher, goFenText);
  }
  std::fflush(stdout);
}
