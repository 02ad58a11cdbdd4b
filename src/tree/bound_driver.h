// The bound-based best-first driver: every node carries an optimistic and a
// pessimistic bound, a probability and a resolved flag besides its value. The
// search alternates between examining the other root moves (while one of them
// may still reach the best move's value) and deepening the best line.
#pragma once

#include <cstdint>

#include "tree/node.h"
#include "tree/tree_driver.h"

// The bound-based driver (option mcts_ab off), with the state of its two phases.
class CBoundDriver final : public CTreeDriver {
 public:
  void BeginSearch() override;
  bool ReusedRootNeedsChildren() const override { return true; }
  void Expand(CEngine& engine, CNode* node) override;
  // The alternatives and best-line phases, from the side to move at the root.
  void Grow(CEngine& engine, CNode* root) override;

  int32_t targetValue = -999999;
  int32_t otherOptimistic = 0;
  int32_t rootSide = 1;
  int32_t phaseCount = 0;
  int32_t alternativesLimit = 72;
  int32_t bestLineLimit = 40;
};

// --- expansion budget of a depth limit -----------------------------------------

// Expansion budget and phase limits that a `go depth` search runs under. A
// budget of 0 means none (no depth limit): the search runs on time.
struct BoundLimits {
  int32_t budget;
  int32_t alternativesLimit;
  int32_t bestLineLimit;
};

// Depth 1 (and below) allows 18 expansions split 10 / 8; each further ply
// triples the budget, which is split 6 : 4 between the phases. Computed in
// 64 bits and capped at the largest 32-bit count, so deep limits never wrap.
BoundLimits BoundLimitsForDepth(int32_t depthLimit);

// --- choice rules ----------------------------------------------------------------

// Like BestChild, but resolved children are passed over; the first child when
// nothing else is left.
CNode* OpenValueChoice(const CNode* node);

// The open child (not resolved, and whose own best child is not resolved) with
// the highest probability; a child of probability 0 wins only on its value.
// BestChild when no child qualifies.
CNode* ProbabilityChoice(const CNode* node);

// Chance that a root move reaches `targetValue`, from its value and optimistic
// bound. The target is turned round when the child has the root's side to move.
double RootProbability(const CNode& child, int32_t targetValue, int32_t rootSide);

// The probability a bound refresh gives a node from its value and optimistic
// bound against `targetValue` as it stands.
double RefreshProbability(const CNode& node, int32_t targetValue);

// --- tree operations ---------------------------------------------------------------

// Expands a leaf: a repetition is closed as a resolved draw; otherwise every
// legal child is created and probed (with its optimistic bound where the
// expanding side is the root's side), and the node takes its negamax value.
void BoundExpand(CEngine& engine, CBoundDriver& searcher, CNode* node);

// Recounts the subtree sizes and resolved flags of the node's ancestors.
void UpdateSubtreeCounts(CNode* node);

// Recomputes a parent from its children after `child` changed: a bound, the
// probability (best of the children at a choosing node, all of them together
// elsewhere) and the negamax value. Mode 0 and 1 differ in which side chooses.
void BoundBackup(const CBoundDriver& searcher, CNode* child, CNode* parent, int mode);

// Probes the optimistic bounds still missing below `node` and gives every node
// of its subtree a fresh probability against the current target value.
void RefreshBounds(CEngine& engine, CBoundDriver& searcher, CNode* node);

// Where a descent from a node ends, and how many levels below the root that is.
struct DescentEnd {
  CNode* node;
  int32_t level;
};

// Descents already made during one DescendBestLine call. The tree does not
// change during the call and a descent depends only on its start, so a side
// line that several walks look at is followed once. A slot lost to another
// node only costs a second walk. A search's run owns one; each call starts it
// afresh with a new stamp.
class CDescentMemo {
 public:
  struct Entry {
    const CNode* start;
    DescentEnd end;
    uint32_t stamp;
  };
  static constexpr int kSize = 2048;

  // Starts a new call: the entries of earlier calls no longer count.
  void NextCall();
  // The slot of a descent from `start` (it may hold another start's descent).
  Entry& SlotOf(const CNode* start);

  uint32_t stamp = 0;
  Entry entries[kSize] = {};
};

// The leaf where the best-line phase expands next: the best move for the
// root's side, and for the other side the most probable open reply, as long
// as its own line stays short and does not end in a mate.
CNode* DescendBestLine(const CBoundDriver& searcher, CDescentMemo& memo, CNode* node);
