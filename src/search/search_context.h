// CSearchContext: what one worker searches with. It owns the position it
// searches, the evaluator's scratch, the line from the probe's root (ply and
// the keys met on it), its transposition table with the killers, and the node
// counter; the probe searches are its members. Its evaluator and position read
// one set of weights: the engine's once given (UseWeights), the built-in ones
// until then.
#pragma once

#include <cstdint>
#include <memory>

#include "board/position.h"
#include "eval/evaluator.h"
#include "search/probe_setting.h"
#include "search/search_stop.h"
#include "search/transtable.h"

// Number of keys the searches can record on their current line.
constexpr int kKeyHistorySize = 256;

class CSearchContext {
 public:
  CSearchContext() { position.UsePieceSquareTable(evaluator.Weights().PieceSquare()); }
  explicit CSearchContext(const CEvalWeights& weights) { UseWeights(weights); }
  void UseWeights(const CEvalWeights& weights) {
    evaluator.UseWeights(weights);
    position.UsePieceSquareTable(weights.PieceSquare());
  }
  // Copies `root` in and keeps its totals from this context's weights,
  // whatever table the copy was summed from.
  void SetPosition(const CPosition& root) {
    position = root;
    position.UsePieceSquareTable(evaluator.Weights().PieceSquare());
  }

  CPosition position;
  CEvaluator evaluator;
  // What ends the probes early: the engine's stop for the workers' contexts,
  // a stop that is never raised for every other.
  CSearchStop* stop = &NeverStop();
  // Nodes searched since the caller last set it to 0.
  int64_t nodes = 0;
  int32_t ply = 0;
  uint64_t keyHistory[kKeyHistorySize] = {};
  int32_t iterationDepth = 0;
  // Allocated by the first iterative deepening; the shallower probes need none.
  std::unique_ptr<CTransTable> transTable;

  // The probe `setting` of the position: the score of the side that moved
  // into it (minus the side to move's).
  int ProbeSearch(CProbeSetting setting);
  // Optimistic score of a side in check, from the side to move's point of view.
  int InCheckEstimate();
  int IterativeDeepening(int maxDepth);
  int Search(int depth, int alpha, int beta, int allowNull);
  // The principal-variation search of `depth` from the position, over the full window.
  int RootSearch(int depth);
  int FixedDepthSearch(int depth, int alpha, int beta);
  int Quiesce(int alpha, int beta);
  // The evaluation with the exchanges of the side to move; a side in check searches.
  int QuietEval();
  void ScoreCaptures(MoveList& list) const;
  static void SortMoves(MoveList& list);
  void ClearKeyHistory();  // ply := 0, recorded keys cleared
  // The position's full key, which the probes look positions up by and record
  // on their line. A placement key of 0 (a mirrored set-up computes none) is
  // first replaced on the board by a fixed key of its own.
  uint64_t NodeKey() {
    position.SeedEmptyKey();
    return position.FullKey();
  }
  // Every move the probe searches play, and every pass, is made and unmade
  // here (search_internal.h): the one place that follows the board through a
  // search. The line's keys are recorded by the nodes themselves.
  inline void DoMove(Move move, UndoInfo& undo);
  inline void UndoMove(Move move, const UndoInfo& undo);
  inline void DoNullMove(NullMoveUndo& undo);
  inline void UndoNullMove(const NullMoveUndo& undo);
};

// While one lives, the probes of `context` are never cut, whatever its stop
// says (the first iteration of a search that must have a move to play).
class CUncutProbes {
 public:
  explicit CUncutProbes(CSearchContext& context) : context_(context), saved_(context.stop) {
    context.stop = &NeverStop();
  }
  ~CUncutProbes() { context_.stop = saved_; }
  CUncutProbes(const CUncutProbes&) = delete;
  CUncutProbes& operator=(const CUncutProbes&) = delete;

 private:
  CSearchContext& context_;
  CSearchStop* saved_;
};
