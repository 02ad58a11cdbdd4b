// CEngine: what lives for the whole process, in one object that the command
// loop owns and hands down: the node pool with the root of the last search,
// the game history, the worker pool with the probe depth, the two drivers'
// searchers and the choice between them.
#pragma once

#include "tree/game_history.h"
#include "tree/node.h"
#include "tree/searchers.h"
#include "tree/worker.h"

struct CEngine {
  CNodePool nodePool;
  GameHistory gameHistory;
  CWorkerPool workerPool;
  // Boards of the two best-first drivers.
  CDefaultSearcher defaultSearcher;
  CBoundSearcher boundSearcher;
  // Which driver `go` and the EPD runs use (option mcts_ab).
  bool mctsAb = true;
  // Which driver grew the tree of the last search (go or an EPD run), for `debug drawtree`.
  bool treeFromBoundDriver = false;
};
