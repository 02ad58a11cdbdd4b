// What each search family makes of the parameters of `go`.
#include "tree/go_parameters.h"

// Translates one `go` into a clock for the side to move, limits for the full-width search and
// limits for the tree search. The functions only read the parameters and share no state, so their
// order does not matter. Clock values pass through unchanged, while negative node and mate counts
// become 0.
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

bool ClockDecides(const GoParameters& parameters) {
  return parameters.timed && parameters.depth == 0 && !parameters.infinite && !parameters.ponder;
}

StrongLimits StrongGoLimits(const GoParameters& parameters) {
  StrongLimits limits;
  for (int i = 0; i < parameters.searchMoves.count; ++i) limits.rootMoves.push_back(parameters.searchMoves.moves[i]);
  limits.depth = parameters.depth > 0 ? parameters.depth : 0;
  limits.nodes = parameters.nodes > 0 ? parameters.nodes : 0;
  limits.mate = parameters.mate > 0 ? parameters.mate : 0;
  return limits;
}

SearchLimits GoSearchLimits(const GoParameters& parameters, int64_t nodeCapacity, RecycleCounts recycle) {
  SearchLimits limits;
  limits.expansionLimit = parameters.nodes > 0 ? parameters.nodes : 0;
  limits.mateLimit = parameters.mate > 0 ? parameters.mate : 0;
  // The node and mate limits are set before this return, so `go depth 6 nodes 500` keeps
  // expansionLimit 500 beside the default cap, recycling and clock setting.
  if (parameters.depth != 0) return limits;
  const bool analysis = parameters.infinite || parameters.ponder;
  const bool countLimited = limits.expansionLimit != 0 || limits.mateLimit != 0;
  // Without the raised cap, GrowthMustEnd would stop `go nodes 20000` just past the default 8000
  // expansions, well short of its own limit.
  if (parameters.timed || analysis || countLimited) {
    limits.expansionCap = nodeCapacity;
    limits.recycle = recycle;
  }
  // `go infinite` never runs out of time; nodes or mate alone have no clock.
  if (parameters.infinite || (!parameters.timed && !parameters.ponder && countLimited)) limits.timed = false;
  return limits;
}
