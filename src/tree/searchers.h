// The searchers of the two best-first drivers: the position the driver expands
// nodes on, plus the driver's state.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "core/output.h"
#include "tree/node.h"

// `go searchmoves`: the root moves a search may choose among; with none
// listed, every legal move.
struct CRootMoves {
  int32_t count = 0;
  Move moves[kMaxChildren] = {};
  bool Allows(Move move) const {
    if (count == 0) return true;
    for (int32_t i = 0; i < count; ++i) {
      if (moves[i] == move) return true;
    }
    return false;
  }
  // Adds a move once; false when it was there already or there is no room.
  bool Add(Move move) {
    if (count >= kMaxChildren || (count > 0 && Allows(move))) return false;
    moves[count++] = move;
    return true;
  }
};

// Milliseconds kept back from every clock budget for the GUI's and the
// network's lag (option Move Overhead), by default.
constexpr int32_t kDefaultMoveOverhead = 10;

// Limits of one search besides its clock and depth, set by `go`; the defaults
// are those of a plain `go` (and of the EPD runs and the bench).
struct CSearchLimits {
  // The search ends once its expansion count passes this: 8000, or as many
  // nodes as the memory cap allows for searches on a clock and analysis.
  int64_t expansionCap = 8000;
  // `go nodes`: the search ends after this many expansions; 0 = no such limit.
  int64_t expansionLimit = 0;
  // `go mate`: the search ends once it knows a mate in this many moves or
  // fewer; 0 = no such limit.
  int32_t mateLimit = 0;
  // False when no clock limits the search (`go infinite`, `go nodes` or
  // `go mate` alone). A pondering search has its clock only from ponderhit.
  bool timed = true;
  // Option Move Overhead: kept back from the budget with the output's reserve.
  int32_t moveOverhead = kDefaultMoveOverhead;
  // A search without a depth frees subtrees once the pool is full (what the
  // driver's visit counts mean); kNone stops growing the tree instead.
  RecycleCounts recycle = RecycleCounts::kNone;
};

// Default best-first driver (option mcts_ab on).
class CDefaultSearcher {
 public:
  Position position;
  int32_t expansionCount = 0;
  int32_t timeBudget = 0;
  char bestMoveText[12] = {};
  int32_t depthLimit = 0;
  int64_t startTime = 0;
  CNode* bestRootChild = nullptr;
  CSearchLimits limits;
  // Root moves each progress report shows (option MultiPV for `go`).
  int32_t multiPv = 1;
  // Option UCI_ShowWDL: the progress lines give win, draw and loss chances.
  bool showWdl = false;
};

// Bound-based best-first driver (option mcts_ab off).
class CBoundSearcher {
 public:
  Position position;
  int32_t expansionCount = 0;
  int32_t timeBudget = 0;
  char bestMoveText[12] = {};
  int64_t startTime = 0;
  int32_t targetValue = -999999;
  CNode* bestRootChild = nullptr;
  int32_t otherOptimistic = 0;
  int32_t rootSide = 1;
  int32_t phaseCount = 0;
  int32_t alternativesLimit = 72;
  int32_t bestLineLimit = 40;
  int32_t depthLimit = 0;
  CSearchLimits limits;
  // Root moves each progress report shows (option MultiPV for `go`).
  int32_t multiPv = 1;
  // Option UCI_ShowWDL: the progress lines give win, draw and loss chances.
  bool showWdl = false;
  // Wall-clock milliseconds as the driver reads them: NowMillis, replaceable
  // so that tests can decide when the time budget runs out.
  int64_t (*clock)() = NowMillis;
};

struct CEngine;

// One search from `rootFen` over the engine's tree, workers and game history;
// prints the progress lines and the best move, which stays in `bestMoveText`.
void DefaultSearch(CEngine& engine, CDefaultSearcher& searcher, const char* rootFen);
void BoundSearch(CEngine& engine, CBoundSearcher& searcher, const char* rootFen);
