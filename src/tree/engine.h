// CEngine: what lives for the whole process, in one object that the command
// loop owns and drives through its verbs: the options (each applied by a
// setter), the play mode, the game before the position searched, the node
// pool with the root of the last search, the worker pool, the two tree
// drivers, the full-width searches, and Go, which picks the family the play
// mode names.
#pragma once

#include <memory>
#include <vector>

#include "core/output.h"
#include "eval/eval_weights.h"
#include "nnue/default_network.h"
#include "nnue/network_slot.h"
#include "search/search_context.h"
#include "search/search_control.h"
#include "strong/strong_driver.h"
#include "strong/strong_search.h"
#include "strong/strong_threads.h"
#include "tree/bound_driver.h"
#include "tree/default_driver.h"
#include "tree/game_history.h"
#include "tree/go_parameters.h"
#include "tree/node.h"
#include "tree/snapshot.h"
#include "tree/tree_driver.h"
#include "tree/worker.h"

// The memory cap `Hash` in megabytes: its default and its range. The tree
// recycles its subtrees within any cap, so a larger one buys little; GUIs and
// match managers start several engines at once with the default.
constexpr int32_t kDefaultHashMegabytes = 256;
constexpr int32_t kMinHashMegabytes = 1;
constexpr int32_t kMaxHashMegabytes = 16384;
// The tree keeps at least this much room whatever the probe tables take.
constexpr int64_t kMinimumTreeBytes = INT64_C(1) << 20;

// How the engine plays: the best-first tree (`Mode exact`), the full-width
// search (`Mode strong`), the probes' own search deepened at the root that
// Mode strong is measured against (`Mode yardstick`, not advertised), or the
// full-width search on a node budget per move (UCI_LimitStrength).
enum class PlayMode { kExact, kStrong, kYardstick, kLimitedStrength };

class CEngine {
 public:
  // The workers probe the engine's tree, end on the control's stop and read its weights.
  CEngine();
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;

  // --- searching ------------------------------------------------------------

  // `go`: searches `root` as `parameters` say, by the family the play mode
  // names, and prints the progress lines and the answer.
  void Go(const CPosition& root, const GoParameters& parameters);

  // One search of the tree from the request's root by the request's driver,
  // in the frame every such search shares: the clock starts and the budget
  // and the probes' deadline are set; the root is taken from the last tree or
  // made and expanded; a root without a legal move is answered at once;
  // otherwise the driver grows the tree, and the search waits for a release
  // when it must, prints its last progress line and announces its move. The
  // probes' deadline is disarmed at the end. `go` in Mode exact, the EPD runs,
  // the data generator and the bench come here.
  SearchResult SearchTree(const SearchRequest& request);

  // --- the options ----------------------------------------------------------

  // cpus / threads: the worker pool's threads, and the threads a strong
  // search runs on (at once when they exist, between searches; otherwise at
  // its first search). A limited strength searches on one, the node budget
  // it is measured by.
  void SetWorkerCount(int32_t count);
  // klevel, paramfile: the evaluation's level and weights.
  void SetEvalLevel(int32_t level) { weights_.SelectLevel(level); }
  void LoadParamFile(const char* path) { weights_.LoadFile(path); }
  // mcts_ab: the default driver when set, the bound-based driver otherwise.
  void SetTreeDriver(bool mctsAb) { mctsAb_ = mctsAb; }
  // probedepth: the probes' depth, as the option gives it.
  void SetProbeDepth(int32_t option) { workerPool_.probeDepth = ProbeDepth::FromOption(option); }
  // Hash: the memory cap over the tree and the tables, in megabytes. A
  // smaller cap gives memory back now, a larger one lets the tree grow at the
  // next search.
  void SetHash(int32_t megabytes);
  // Clear Hash: the tree of the last search is forgotten and every table
  // emptied, so that the next search starts afresh.
  void ClearHash();
  // ucinewgame: the strong search forgets its table and every thread's
  // histories; the tree and the probe tables serve the next game too.
  void NewGame();
  // Ponder: the answer names the move to ponder on ("bestmove X ponder Y").
  void SetPonder(bool on) { ponder_ = on; }
  // Move Overhead: milliseconds kept back from every clock budget.
  void SetMoveOverhead(int32_t millis) { moveOverhead_ = millis; }
  // MultiPV: how many root moves each progress report shows.
  void SetMultiPv(int32_t count) { multiPv_ = count; }
  // Mode (exact, strong, yardstick) and UCI_LimitStrength: the play mode; a
  // limited strength, while it is on, wins over the Mode chosen. The weights
  // follow: the full-width searches play with the strong set, the tree with
  // the defaults.
  void SetMode(PlayMode chosen);
  void SetLimitStrength(bool on);
  void SetLimitedElo(int32_t elo) { limitedElo_ = elo; }
  // UCI_ShowWDL: every progress line with a score gives the chances it means.
  void SetShowWdl(bool on) { showWdl_ = on; }
  // UCI_Chess960: castling is written as the king taking its rook on
  // `board` and on the drivers' boards; a tree whose moves were written the
  // other way is forgotten.
  void SetChess960(bool on, CPosition& board);

  // EvalFile: the network Mode strong scores with, the built-in one or a
  // file; false, with why in `message` and the network in use kept, for a
  // file that fails the checks. HoldsNetwork: `value` names the network in
  // use already (see CNetworkSlot::AlreadyHolds).
  bool SelectNetwork(const char* value, std::string& message) { return network_.Select(value, message); }
  bool HoldsNetwork(const char* value) const { return network_.AlreadyHolds(value); }
  // Use NNUE: Mode strong scores with the network, or by hand.
  void SetUseNetwork(bool on) { useNetwork_ = on; }

  // What the options hold.
  PlayMode Mode() const { return limitStrength_ ? PlayMode::kLimitedStrength : chosenMode_; }
  PlayMode ChosenMode() const { return chosenMode_; }
  int32_t HashMegabytes() const { return hashMegabytes_; }
  int32_t MoveOverhead() const { return moveOverhead_; }
  int32_t MultiPv() const { return multiPv_; }
  int32_t LimitedElo() const { return limitedElo_; }
  bool Chess960() const { return chess960_; }
  // The network the full-width search scores with; null when it scores by hand.
  const nnue::CNetwork* NetworkInUse() const { return useNetwork_ ? network_.Network() : nullptr; }
  bool HasNetwork() const { return network_.Network() != nullptr; }
  // The driver that option mcts_ab selects for `go` and the EPD runs.
  TreeDriverKind SelectedDriver() const { return mctsAb_ ? TreeDriverKind::kDefault : TreeDriverKind::kBound; }

  // --- the game -------------------------------------------------------------

  // `position`: the game starts afresh from a FEN whose fifty-move counter is
  // `halfmoves`; the moves played after it are forgotten (also when the moves
  // are played on from the board as it is).
  void StartGame(int32_t halfmoves);
  void ForgetGameMoves() { gameHistory_.Clear(); }
  // A move of the game was played from the position of `keyBefore` to the
  // position of `keyAfter` and text `fenAfter`; `irreversible` when it was a
  // capture or a pawn move.
  void AddGameMove(uint64_t keyBefore, uint64_t keyAfter, const char* fenAfter, bool irreversible);

  // --- what the harness, the tests and the bench reach into -----------------

  CEvalWeights& Weights() { return weights_; }
  const CEvalWeights& Weights() const { return weights_; }
  CNodePool& NodePool() { return nodePool_; }
  const CNodePool& NodePool() const { return nodePool_; }
  CGameHistory& History() { return gameHistory_; }
  const CGameHistory& History() const { return gameHistory_; }
  CWorkerPool& Workers() { return workerPool_; }
  const CWorkerPool& Workers() const { return workerPool_; }
  // What the command reader tells the running search: stop, ponderhit, the end of input.
  CSearchControl& Control() { return searchControl_; }
  const CSearchControl& Control() const { return searchControl_; }
  // The drivers, whose state after a search tests and benchmarks read.
  CDefaultDriver& DefaultDriver() { return defaultDriver_; }
  CBoundDriver& BoundDriver() { return boundDriver_; }
  // The driver that grew the tree of the last search, for `debug drawtree`.
  TreeDriverKind TreeGrownBy() const { return treeGrownBy_; }
  // A tree grown from a root restricted to some of its moves (`go
  // searchmoves`) serves no other search: it is forgotten here.
  void ForgetRestrictedTree();
  // Sets the node pool's cap from Hash and the probe tables, with a first block
  // of nodes in place (set up here, before any clock runs, so that a short first
  // search is not charged with it); returns the cap. A tree grown from a
  // restricted root is forgotten first.
  int64_t ApplyMemoryCap();

  // The clock every search reads its time from: wall-clock milliseconds
  // (NowMillis), replaceable so that tests can decide when a budget runs out.
  int64_t Now() const { return clock_(); }
  void SetClock(int64_t (*clock)()) { clock_ = clock; }

  // Snapshots of the tree asked for by another thread (the live view), which
  // the drivers answer between expansions.
  CSnapshotMailbox& Snapshots() { return snapshots_; }
  // The last iteration a Mode strong search reported (`debug savetree`).
  const ::StrongProgress& LastStrongProgress() const { return strongProgress_; }

 private:
  // The families `Go` chooses between.
  void GoTree(const CPosition& root, const GoParameters& parameters);
  // Move Overhead left the clock no budget: the quickest legal choice
  // (search/quick_choice.h) and a line for it, the tree untouched. False,
  // having printed nothing, when the root has no move to choose.
  bool AnswerTreeAtOnce(const CPosition& root, const GoParameters& parameters);
  void GoFullWidth(const CPosition& root, const GoParameters& parameters);
  // The play mode searches with the strong search (Mode strong, a limited strength).
  bool UsesStrongSearch() const { return Mode() == PlayMode::kStrong || Mode() == PlayMode::kLimitedStrength; }
  // The strong search and its table as Hash sizes it, made before any clock
  // runs: when the play mode or Hash changes, and at the latest by the first
  // `go`. The table's pages stay untouched until the search writes them.
  void PrepareFullWidthSearch();
  // After the play mode changed: the weights of the new way, replacing
  // whatever was loaded, when the family differs from `before`'s.
  void FollowWeightSet(PlayMode before);

  CTreeDriver& DriverOf(TreeDriverKind kind);
  // The tree frame's steps, in the order SearchTree takes them.
  void StartClock(CTreeDriver& driver, const SearchRequest& request);
  CNode* SettleRoot(CTreeDriver& driver, const char* rootFen);
  void Answer(CTreeDriver& driver, CNode* root);

  // The evaluation's weights, the tables built from them and the level.
  CEvalWeights weights_;
  CNodePool nodePool_;
  CGameHistory gameHistory_;
  CWorkerPool workerPool_;
  CSearchControl searchControl_;
  CDefaultDriver defaultDriver_;
  CBoundDriver boundDriver_;
  // The full-width searches, each made by its first search: the strong
  // search's threads with their table, and the yardstick.
  std::unique_ptr<CStrongThreads> strongThreads_;
  int32_t strongThreadCount_ = 1;
  std::unique_ptr<CSearchContext> yardstick_;
  // The keys of the game's positions before the current one since its last
  // capture or pawn move (oldest first), and its fifty-move counter in plies,
  // for the full-width search's repetition tests.
  std::vector<uint64_t> gameKeys_;
  int32_t halfmoveClock_ = 0;

  bool mctsAb_ = true;
  int32_t hashMegabytes_ = kDefaultHashMegabytes;
  bool ponder_ = false;
  // The Mode option's choice, and whether UCI_LimitStrength overrides it.
  PlayMode chosenMode_ = PlayMode::kExact;
  bool limitStrength_ = false;
  int32_t limitedElo_ = kDefaultLimitedElo;
  int32_t moveOverhead_ = kDefaultMoveOverhead;
  int32_t multiPv_ = 1;
  bool showWdl_ = false;
  bool chess960_ = false;
  nnue::CNetworkSlot network_;
  bool useNetwork_ = nnue::kPlaysWithNetworkByDefault;

  TreeDriverKind treeGrownBy_ = TreeDriverKind::kDefault;
  // The tree was grown from a root restricted to some of its moves: it serves
  // no other search and is forgotten before the next.
  bool treeRestricted_ = false;
  int64_t (*clock_)() = NowMillis;
  CSnapshotMailbox snapshots_;
  StrongProgress strongProgress_;
};

// Tree nodes that fit in `hashMegabytes` beside the probe tables the workers
// have, or will have for probes of the pool's probe depth.
int64_t TreeNodeCapacity(const CWorkerPool& workers, int32_t hashMegabytes);
