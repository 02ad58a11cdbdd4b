// CEngine: what lives for the whole process, in one object that the command
// loop owns and hands down: the node pool with the root of the last search,
// the game history, the worker pool with the probe depth, the two tree
// drivers, and Go, the one way a search of the tree starts.
#pragma once

#include <memory>
#include <vector>

#include "eval/eval_weights.h"
#include "search/search_context.h"
#include "search/strong_search.h"
#include "core/output.h"
#include "tree/bound_driver.h"
#include "tree/default_driver.h"
#include "tree/game_history.h"
#include "tree/node.h"
#include "tree/search_control.h"
#include "tree/snapshot.h"
#include "tree/strong_driver.h"
#include "tree/tree_driver.h"
#include "tree/worker.h"

// The memory cap `Hash` in megabytes: its default, suited to a two-core
// machine with 24 GB, and its range.
constexpr int32_t kDefaultHashMegabytes = 4096;
constexpr int32_t kMinHashMegabytes = 1;
constexpr int32_t kMaxHashMegabytes = 16384;
// The range of UCI_Elo and its default.
constexpr int32_t kMinLimitedElo = 1350;
constexpr int32_t kMaxLimitedElo = 2100;
constexpr int32_t kDefaultLimitedElo = 1700;
// The node budget per move of a limited engine at `elo`.
int64_t LimitedStrengthNodes(int32_t elo);
// The tree keeps at least this much room whatever the probe tables take.
constexpr int64_t kMinimumTreeBytes = INT64_C(1) << 20;

struct CEngine {
  // The workers probe the engine's tree, end on the control's stop and read `weights`.
  CEngine() {
    workerPool.tree = &nodePool;
    workerPool.StopProbesBy(searchControl.Stop());
    workerPool.UseWeights(weights);
  }
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;

  // One search of the tree from the request's root by the request's driver,
  // in the frame every such search shares: the clock starts and the budget
  // and the probes' deadline are set; the root is taken from the last tree or
  // made and expanded; a root without a legal move is answered at once;
  // otherwise the driver grows the tree, and the search waits for a release
  // when it must, prints its last progress line and announces its move. The
  // probes' deadline is disarmed at the end.
  CSearchResult Go(const CSearchRequest& request);
  // One search of Mode strong (or of the yardstick it is measured against)
  // from `root`. It grows no tree, so it has no part in the frame above: its
  // clock is a soft and a hard limit, its answer comes from its own line.
  void GoStrong(const Position& root, const CStrongRequest& request);

  // The driver that option mcts_ab selects for `go` and the EPD runs.
  TreeDriverKind SelectedDriver() const { return mctsAb ? TreeDriverKind::kDefault : TreeDriverKind::kBound; }
  // The driver that grew the tree of the last search, for `debug drawtree`.
  TreeDriverKind TreeGrownBy() const { return treeGrownBy_; }
  // A tree grown from a root restricted to some of its moves (`go
  // searchmoves`) serves no other search: it is forgotten here.
  void ForgetRestrictedTree();

  // The clock every search reads its time from: wall-clock milliseconds
  // (NowMillis), replaceable so that tests can decide when a budget runs out.
  int64_t Now() const { return clock_(); }
  void SetClock(int64_t (*clock)()) { clock_ = clock; }

  // The drivers, whose state after a search tests and benchmarks read.
  CDefaultDriver& DefaultDriver() { return defaultDriver_; }
  CBoundDriver& BoundDriver() { return boundDriver_; }

  // The evaluation's weights, the tables built from them and the level
  // (options klevel, paramfile and the weight set each Mode plays with).
  EvalWeights weights;
  CNodePool nodePool;
  GameHistory gameHistory;
  CWorkerPool workerPool;
  // Option mcts_ab: the default driver when set, the bound-based driver otherwise.
  bool mctsAb = true;
  // What the command reader tells the running search: stop, ponderhit, the end of input.
  CSearchControl searchControl;
  // Option Hash: the memory cap over the tree and the probe tables, in megabytes.
  int32_t hashMegabytes = kDefaultHashMegabytes;
  // Option Ponder: the answer names the move to ponder on ("bestmove X ponder
  // Y"); pondering itself is what `go ponder` asks for.
  bool ponder = false;
  // Option Mode: false `exact` (the tree drivers), true `strong` (the
  // full-width alpha-beta search of strong_driver.h).
  bool strongMode = false;
  // `setoption name Mode value yardstick` (not advertised): the probes' own
  // alpha-beta search deepened at the root, which Mode strong is measured against.
  bool yardstickMode = false;
  std::unique_ptr<SearchContext> yardstick;
  // Options UCI_LimitStrength and UCI_Elo: the strong search on a node budget
  // per move that plays at about that rating on the Stockfish ladder.
  bool limitStrength = false;
  int32_t limitedElo = kDefaultLimitedElo;
  // The strong search with its table, made by its first search.
  std::unique_ptr<CStrongSearch> strongSearch;
  // The keys of the game's positions before the current one since its last
  // capture or pawn move (oldest first), and its fifty-move counter in plies,
  // kept by the command loop for the strong search's repetition tests.
  std::vector<uint64_t> gameKeys;
  int32_t halfmoveClock = 0;
  // Option Move Overhead: milliseconds kept back from every clock budget.
  int32_t moveOverhead = kDefaultMoveOverhead;
  // Option MultiPV: how many root moves each progress report shows.
  int32_t multiPv = 1;
  // Option UCI_ShowWDL: every progress line with a score gives the chances it
  // means, " wdl W D L" in permille.
  bool showWdl = false;
  // Snapshots of the tree asked for by another thread (the live view), which
  // the drivers answer between expansions.
  CSnapshotMailbox snapshots;
  // The last iteration a Mode strong search reported (`debug savetree`).
  CStrongProgress strongProgress;

 private:
  CTreeDriver& DriverOf(TreeDriverKind kind);
  // The frame's steps, in the order Go takes them.
  void StartClock(CTreeDriver& driver, const CSearchRequest& request);
  CNode* SettleRoot(CTreeDriver& driver, const char* rootFen);
  void Answer(CTreeDriver& driver, CNode* root);

  CDefaultDriver defaultDriver_;
  CBoundDriver boundDriver_;
  TreeDriverKind treeGrownBy_ = TreeDriverKind::kDefault;
  // The tree was grown from a root restricted to some of its moves: it serves
  // no other search and is forgotten before the next.
  bool treeRestricted_ = false;
  int64_t (*clock_)() = NowMillis;
};

// The range of the option Move Overhead.
constexpr int32_t kMaxMoveOverhead = 5000;

// Option Clear Hash: the tree of the last search is forgotten and every probe
// table emptied, so that the next search starts afresh.
void ClearHash(CEngine& engine);

// Tree nodes that fit in `hashMegabytes` beside the probe tables the workers
// have, or will have for probes of the pool's probe depth.
int64_t TreeNodeCapacity(const CWorkerPool& workers, int32_t hashMegabytes);

// Sets the node pool's cap from Hash and the probe tables, with a first block
// of nodes in place (set up here, before any clock runs, so that a short first
// search is not charged with it); returns the cap. A tree grown from a
// restricted root is forgotten first.
int64_t ApplyMemoryCap(CEngine& engine);
