// How a tree search is asked for and what it answers, and the small interface
// each best-first driver fills in with its own loop. The frame every search
// shares (clock, budget, deadline, root reuse, no legal move, the answer) is
// CEngine::Go; a driver supplies only how it expands a node and grows the tree.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/search_control.h"
#include "search/search_stop.h"
#include "tree/node.h"
#include "tree/reporting.h"
#include "tree/searchers.h"

class CEngine;

// The two best-first drivers: the default driver (option mcts_ab on) and the
// bound-based driver (option mcts_ab off).
enum class TreeDriverKind { kDefault, kBound };

// Room for a move in coordinate text, or "0000", and its terminator.
constexpr int kBestMoveTextSize = 12;

// One search of the tree: from where, by which driver, under which limits.
// The defaults are those of a plain search without a clock (the EPD runs, the
// bench, self-play).
struct SearchRequest {
  // The root position as FEN text.
  const char* rootFen = nullptr;
  TreeDriverKind driver = TreeDriverKind::kDefault;
  // `go depth`; 0: none.
  int32_t depthLimit = 0;
  // Milliseconds the clock grants; 0: none given (the search gets the default
  // budget, as it does with a depth).
  int32_t timeBudget = 0;
  SearchLimits limits;
  // `go searchmoves`: the root moves the search may choose among.
  RootMoves rootMoves;
  // Option MultiPV: root moves each progress report shows.
  int32_t multiPv = kDefaultMultiPv;
  // Option UCI_ShowWDL: the progress lines give win, draw and loss chances.
  bool showWdl = false;
};

// What a search answered.
struct SearchResult {
  // The move announced on the "bestmove" line ("0000" without a legal move).
  char bestMoveText[kBestMoveTextSize] = {};
  int64_t expansions = 0;
  // The budget in milliseconds the search ran on.
  int32_t timeBudget = 0;
  // The root move the last progress line was scored by; null without a legal move.
  const CNode* bestRootChild = nullptr;
};

// A best-first driver: its loop behind four operations, and the state of the
// running search, which the frame sets up and the loop advances.
class CTreeDriver {
 public:
  virtual ~CTreeDriver() = default;

  // A new search begins: the driver resets what it keeps of its own (the
  // frame has set the shared state below).
  virtual void BeginSearch() = 0;
  // True when a node kept from the last tree may become the root only if it
  // has children.
  virtual bool ReusedRootNeedsChildren() const = 0;
  // Expands a node: its children, their probes, its value.
  virtual void Expand(CEngine& engine, CNode* node) = 0;
  // Grows the tree of a root that has legal moves until a limit, a mate or a
  // closed tree ends the search. The frame then waits for a release if it
  // must, prints the last progress line and announces the move.
  virtual void Grow(CEngine& engine, CNode* root) = 0;

  // The progress line of the pool's tree, scored by the best root child.
  void PrintProgress(const CNodePool& pool) const {
    PrintTreeProgress(pool.currentRoot, pool.RootText(), bestRootChild, expansionCount, startTime, multiPv, showWdl);
  }

  // --- the running search -------------------------------------------------------
  // The board the driver expands nodes on.
  CPosition position;
  int64_t expansionCount = 0;
  // Milliseconds the search may take, from TreeStartBudget.
  int32_t timeBudget = 0;
  int32_t depthLimit = 0;
  // When the search started, on the engine's clock.
  int64_t startTime = 0;
  // When the search answered, on the engine's clock.
  int64_t endTime = 0;
  // A search on a short clock: when its share of the clock's limit ends
  // (SearchShareOfLimit), after which a root expansion cut by the clock values
  // what its probes left with quick values; kNoDeadline for a search without
  // such a limit.
  int64_t answerBy = search::kNoDeadline;
  // The answer's deadline as it stands now: passed once a stop was asked for,
  // which wants the answer at once whatever the clock.
  int64_t AnswerDeadline(const CSearchControl& control) const {
    return control.StopRequested() ? search::kPassedDeadline : answerBy;
  }
  CNode* bestRootChild = nullptr;
  char bestMoveText[kBestMoveTextSize] = {};
  SearchLimits limits;
  // Only the root's children are restricted, to these moves (none: every move).
  RootMoves rootMoves;
  int32_t multiPv = kDefaultMultiPv;
  bool showWdl = false;
};
