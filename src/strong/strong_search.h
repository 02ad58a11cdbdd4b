// CStrongSearch: the full-width alpha-beta search that plays `Mode strong`.
// Iterative deepening over a principal-variation search with aspiration
// windows and a transposition table (its own, or one that the threads of a
// search share), null move, reverse
// futility, late-move reductions and pruning, exchange pruning, killers,
// counter moves and a history of quiet moves; a quiescence search with
// exchange pruning below it. The positions are scored by the network (its
// accumulators follow the moves made) or by the hand-written evaluation, with
// knowledge of the bare-king mates and of the draws of too little material on
// top.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/position.h"
#include "board/slider_reach.h"
#include "core/score.h"
#include "eval/evaluator.h"
#include "nnue/accumulator.h"
#include "nnue/network.h"
#include "search/search_stop.h"
#include "strong/strong_table.h"

// Deepest iteration and longest line the search handles.
constexpr int kStrongMaxDepth = 100;
constexpr int kStrongMaxPly = 128;

// Scores beyond this are mates with their distance from the root.
constexpr int kStrongMateBound = kMateScore - 2 * kStrongMaxPly;

// Limits of one search; 0 means none.
struct StrongLimits {
  int32_t depth = 0;
  int64_t nodes = 0;
  int32_t mate = 0;
  // `go searchmoves`: the root moves searched; empty for all of them.
  std::vector<Move> rootMoves;
  // Option MultiPV: the best root moves searched as lines of their own, each
  // iteration searching line i without the root moves of the lines above it;
  // never more lines than the root has moves to search.
  int32_t multiPv = 1;
};

// What one completed iteration found.
struct StrongIteration {
  int depth = 0;
  int selDepth = 0;
  int score = 0;
  int pvLength = 0;
  Move pv[kStrongMaxPly] = {};
};

class CStrongSearch {
 public:
  // A search that stores what it learns in `table` (sized by the caller; the
  // threads of one search share theirs) and evaluates with `weights` (the
  // engine's). Its position, stack, histories, killers and counter moves are
  // its own.
  explicit CStrongSearch(CStrongTable& table, const CEvalWeights& weights = BuiltInEvalWeights());

  CStrongTable& Table() { return *table_; }

  // The game before the root: the keys of the positions since the last capture
  // or pawn move, oldest first, and the root's fifty-move counter.
  std::vector<uint64_t> gameKeys;
  int rootHalfmoves = 0;

  // Called after every completed iteration (for the progress line and the
  // time decisions); returns false to end the search there.
  using IterationHook = bool (*)(void* context, const StrongIteration& iteration, int64_t nodes);
  // Called whenever the search looks at the clock (every 1024 nodes), for a
  // progress line while an iteration takes long; may be null.
  using ClockHook = void (*)(void* context, int64_t nodes);
  ClockHook clockHook = nullptr;
  void* clockContext = nullptr;
  // What ends the search early besides its limits: the engine's stop when
  // the engine runs it, a stop that is never raised otherwise.
  CSearchStop* stop = &NeverStop();
  // A helper thread's search also ends once this is raised: when the main
  // search is over (null for the main search and a search alone).
  const CSearchStop* poolStop = nullptr;
  // The node count of all the threads of a search, which each adds its own
  // nodes to every kNodesBetweenClockLooks and at the end of Run; the node
  // limit and the hooks read the sum. Null for a search alone.
  std::atomic<int64_t>* nodeTotal = nullptr;

  // What may cut even the first iteration: on a short clock, the clock's own
  // limit; never raised otherwise. Run then returns depth 0 with
  // FirstIterationCut() true, and the caller answers without the search.
  CSearchStop* firstIterationStop = &NeverStop();

  // Searches `root` by iterative deepening until the limits, the stop or the
  // hook end it; returns the best line of the last completed iteration (depth
  // 0 only when the root has no legal move: score then -kMateScore or 0). An
  // iteration counts as completed once every one of its lines is. The caller starts
  // the table's new search (CStrongTable::NewSearch) when it wants one.
  StrongIteration Run(const CPosition& root, const StrongLimits& limits, IterationHook hook, void* context);

  // The lines of the last completed iteration, best score first (the first is
  // what Run returns); empty before one has completed. The hook may read them.
  const std::vector<StrongIteration>& Lines() const { return lines_; }

  // This search's nodes, and the nodes of every thread of the search (this
  // one's alone without a shared count).
  int64_t Nodes() const { return nodes_; }
  int64_t TotalNodes() const {
    return nodeTotal != nullptr ? nodeTotal->load(std::memory_order_relaxed) + (nodes_ - nodesAdded_) : nodes_;
  }
  // The last Run ended inside its first iteration, on firstIterationStop.
  bool FirstIterationCut() const { return firstIterationCut_; }
  // The weights the search evaluates with.
  const CEvalWeights& Weights() const { return evaluator_.Weights(); }
  // Forgets what earlier searches learnt: the table and the histories.
  void Forget();
  // Forgets the histories, killers and counter moves, not the table (which
  // the threads of a search clear once for all of them).
  void ForgetHistories();

  // The network the searches from now on score with; null for the
  // hand-written evaluation. The network must outlive those searches.
  void UseNetwork(const nnue::CNetwork* network) { network_ = network; }
  const nnue::CNetwork* Network() const { return network_; }

  // The evaluation this search uses, from the side to move's point of view.
  int StaticEval(const CPosition& position, int halfmoves, const SliderReach* reach = nullptr);

 private:
  struct Frame {
    int staticEval = 0;
    Move move = kNoMove;
    int movedPiece = 0;
    Move killers[2] = {kNoMove, kNoMove};
    Move excluded = kNoMove;
    int halfmoves = 0;
    bool nullMove = false;
  };

  // Every move and every pass of the search is made and unmade here: the one
  // place that follows the board through a search, and with it the network's
  // accumulators (a ply up with the move's men, a ply down on the unmake).
  // The table's slot of the new position is fetched while the move's
  // bookkeeping goes on: the probe that follows finds it in the cache.
  void DoMove(Move move, UndoInfo& undo) {
    if (network_ != nullptr) accumulators_.Push(position_, move);
    position_.MakeMove(move, undo);
    table_->Prefetch(Key());
  }
  void UndoMove(Move move, const UndoInfo& undo) {
    position_.UnmakeMove(move, undo);
    if (network_ != nullptr) accumulators_.Pop();
  }
  void DoNullMove(NullMoveUndo& undo) {
    if (network_ != nullptr) accumulators_.PushPass();
    position_.MakeNullMove(undo);
    table_->Prefetch(Key());
  }
  void UndoNullMove(const NullMoveUndo& undo) {
    position_.UnmakeNullMove(undo);
    if (network_ != nullptr) accumulators_.Pop();
  }
  int Search(int alpha, int beta, int depth, int ply, bool cutNode);
  // One line of an iteration: the root searched within aspiration windows
  // around `previous` (the line's score one iteration before) from depth 5 on.
  int SearchRootLine(int depth, int previous);
  // The root moves the limits let the search choose among.
  int SearchableRootMoves();
  // True for a root move a line above the one being searched has taken.
  bool TakenByLineAbove(Move move) const {
    return std::find(linesAbove_.begin(), linesAbove_.begin() + linesAboveCount_, move) !=
           linesAbove_.begin() + linesAboveCount_;
  }
  int Quiesce(int alpha, int beta, int ply);
  bool IsDraw(int ply, uint64_t key) const;
  bool MustStop();
  // Adds the nodes not yet counted to the shared count.
  void AddNodesToTotal();
  uint64_t Key() const;
  void ScoreMoves(MoveList& list, Move ttMove, int ply, bool quiescence);
  void UpdateQuietStats(Move best, const Move* quiets, int quietCount, int ply, int depth);
  int& HistoryOf(Move move) { return history_[position_.SideToMove() & 1][FromSquare(move)][ToSquare(move)]; }
  // The histories of quiet moves after the move `back` plies before this
  // node (1 the opponent's last move, 2 the side's own), indexed by mover
  // ordinal and arrival; null when there is no such move.
  int16_t* ContinuationBlock(int ply, int back);
  // The ordering score of a quiet move: its history and both continuations.
  int QuietScore(Move move, int16_t* const blocks[2]);

  CStrongTable* table_;
  CPosition position_;
  CEvaluator evaluator_;
  const nnue::CNetwork* network_ = nullptr;
  nnue::CAccumulatorStack accumulators_;
  Frame frames_[kStrongMaxPly + 4];
  uint64_t keys_[1024 + kStrongMaxPly];
  int rootKeyIndex_ = 0;
  Move pv_[kStrongMaxPly + 1][kStrongMaxPly + 1];
  int pvLength_[kStrongMaxPly + 1];
  int history_[2][64][64];
  Move counterMoves_[16][64];
  // [previous mover][its arrival][mover][arrival], as one block.
  static constexpr int kContinuationSize = 12 * 64 * 12 * 64;
  std::unique_ptr<int16_t[]> continuation_;
  int64_t nodes_ = 0;
  int64_t nodesAdded_ = 0;  // of nodes_, those already in *nodeTotal
  int64_t nodeLimit_ = 0;
  int selDepth_ = 0;
  bool stopped_ = false;
  bool firstIterationCut_ = false;
  const std::vector<Move>* rootMoves_ = nullptr;
  bool firstIteration_ = false;
  // The lines of the last completed iteration and of the one under way, and
  // the first moves of the lines above the one being searched.
  std::vector<StrongIteration> lines_;
  std::vector<StrongIteration> iterationLines_;
  std::vector<Move> linesAbove_;
  int linesAboveCount_ = 0;
};
