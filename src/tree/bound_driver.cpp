// The bound-based best-first driver.
#include "tree/bound_driver.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/invariant.h"
#include "core/output.h"
#include "tree/engine.h"
#include "tree/expansion.h"
#include "tree/game_history.h"
#include "tree/limits.h"
#include "tree/reporting.h"
#include "tree/snapshot.h"
#include "tree/worker.h"

namespace {

// Phase limits without a depth limit.
constexpr int32_t kDefaultAlternativesLimit = 72;
constexpr int32_t kDefaultBestLineLimit = 40;
// A one-ply depth limit: the expansion budget and its split between the phases.
constexpr int32_t kShallowBudget = 18;
constexpr int32_t kShallowAlternativesLimit = 10;
constexpr int32_t kShallowBestLineLimit = 8;
// Each further ply of a depth limit triples the budget; 6 tenths go to the alternatives.
constexpr int64_t kBudgetGrowth = 3;
constexpr int64_t kAlternativesShareTenths = 6;
constexpr int64_t kLargestCount = std::numeric_limits<int32_t>::max();

// Probe modes: the value only, or the value and the optimistic bound.
constexpr int kValueProbe = 0;
constexpr int kBoundProbe = 1;
// Back-up modes: which side chooses at the parent.
constexpr int kAlternativesBackup = 0;
constexpr int kBestLineBackup = 1;

// Below this chance for every other root move the alternatives are not worth a look.
constexpr double kAlternativeChanceFloor = 0.17;
// A child of probability 0 must have a value above this to be chosen by probability.
constexpr int32_t kProbabilityTieValue = -30000;
// The best-line phase makes at least this many expansions, even once time is up.
constexpr int32_t kBestLineMinimumExpansions = 4;
// Values beyond this at the best root move end the best-line phase: a mate is known.
constexpr int32_t kBestLineMateBound = 31949;
// Target value of a root without children.
constexpr int32_t kNoRootChildTarget = -999998;
// A descent accepts a side line that ends no deeper than this many levels past
// the length of its own best line.
constexpr int32_t kDescentSlack = 2;

// --- small readings -------------------------------------------------------------

// A stop (the probes' deadline passed, or a request) counts as time up.
bool TimeIsUp(const CEngine& engine, const CBoundDriver& searcher) {
  return engine.Control().SearchStopped() || TimeBudgetSpent(engine.Control(), searcher.limits, searcher.startTime,
                                                    searcher.timeBudget, engine.Now());
}


// A leaf closed as a repetition of an earlier position: a draw, exact.
bool IsClosedRepetition(const CNode* node) { return node->value == 0 && node->optimistic == 0 && node->status == -1; }

// A repetition is a draw whose value is exact.
void CloseAsResolvedRepetition(CNode* node) {
  CloseAsRepetition(node);
  node->resolved = 1;
}

// The target as the side that moved into the node sees it: for the root's
// opponent it stands as it is, for the root's side it is turned round.
int32_t TargetSeenFrom(const CNode& node, int32_t targetValue, int32_t rootSide) {
  return node.sideToMove == rootSide ? -targetValue : targetValue;
}

double ClampProbability(double p) { return p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p; }

// A child is open while neither it nor its best reply is known exactly; a
// child without children has no best reply and counts as open if unresolved.
bool IsOpen(const CNode* child) {
  if (child->resolved != 0) return false;
  const CNode* reply = BestChild(child);
  return reply == nullptr || reply->resolved == 0;
}

double HighestChildProbability(const CNode* node) {
  double highest = -1.0;
  for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    highest = std::max(highest, child->probability);
  }
  return highest;
}

// Chance that every child gets there; the product stops at the first 0.
double ChildProbabilityProduct(const CNode* node) {
  const CNode* child = node->firstChild;
  if (child == nullptr) return 1.0;
  double product = child->probability;
  for (child = child->nextSibling; child != nullptr && product != 0.0; child = child->nextSibling) {
    product *= child->probability;
  }
  return product;
}

int32_t LevelsBelowRoot(const CNode* node) {
  int32_t levels = 0;
  for (; node->parent != nullptr; node = node->parent) ++levels;
  return levels;
}

// Number of moves on the chain of best children below the node.
int32_t BestLineLength(const CNode* node) {
  int32_t moves = 0;
  for (const CNode* child = BestChild(node); child != nullptr; child = BestChild(child)) ++moves;
  return moves;
}

int32_t HighestOtherOptimistic(const CNode* root, const CNode* excluded) {
  int32_t highest = kBelowEveryScore;
  for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
    if (child != excluded) highest = std::max(highest, child->optimistic);
  }
  return highest;
}

int32_t HighestOtherValue(const CNode* root, const CNode* excluded) {
  int32_t highest = kBelowEveryScore;
  for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
    if (child != excluded) highest = std::max(highest, child->value);
  }
  return highest;
}

// The strongest rival of the best root move: highest value, then highest
// optimistic bound, then the earlier child. Null when there is none.
const CNode* StrongestRival(const CNode* root, const CNode* excluded) {
  const CNode* rival = nullptr;
  for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
    if (child == excluded) continue;
    if (rival == nullptr || child->value > rival->value ||
        (child->value == rival->value && child->optimistic > rival->optimistic)) {
      rival = child;
    }
  }
  return rival;
}

// Carries a change at `node` up to the root, one (child, parent) pair at a time.
void BackupToRoot(const CBoundDriver& searcher, CNode* node, int mode) {
  for (; node != nullptr && node->parent != nullptr; node = node->parent) {
    BoundBackup(searcher, node, node->parent, mode);
  }
}

// Gives the new children of a just expanded node their starting bounds (the
// parent's bounds turned round) and hands them to the workers. The bound is
// probed along with the value where the expanding side is the root's side.
// Once the search is stopped no further probe is handed out.
void ProbeNewChildren(CEngine& engine, const CBoundDriver& searcher, CNode* node) {
  const int mode = node->sideToMove == searcher.rootSide ? kBoundProbe : kValueProbe;
  CNode* probed[kMaxChildren];
  int count = 0;
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (IsRepetition(engine.NodePool(), child, engine.History())) {
      CloseAsResolvedRepetition(child);
      continue;
    }
    child->probedValue = kNoValue;
    child->value = -kMateScore;  // placeholder while the probe runs
    child->optimistic = -node->pessimistic;
    child->pessimistic = -node->optimistic;
    if (count < kMaxChildren) probed[count++] = child;
  }
  // The probes go out together, once every child has its starting bounds.
  if (!engine.Control().SearchStopped()) engine.Workers().DispatchAll(probed, count, mode);
  engine.Workers().WaitForIdle();
}

// Probes the optimistic bounds still missing among the node's children; on a
// clock, no new probe is handed out once the time is up.
void ProbeMissingBounds(CEngine& engine, const CBoundDriver& searcher, CNode* node) {
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->optimistic != kNoValue) continue;
    if (engine.Control().SearchStopped() || (searcher.depthLimit == 0 && TimeIsUp(engine, searcher))) break;
    engine.Workers().Dispatch(child, kBoundProbe);
  }
  engine.Workers().WaitForIdle();
}

// --- best-line descent ---------------------------------------------------------------

// The open reply with the highest probability; the first of equal ones.
CNode* MostProbableOpenReply(const CNode* node) {
  CNode* picked = nullptr;
  double highest = -1.0;
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (IsOpen(child) && child->probability > highest) {
      highest = child->probability;
      picked = child;
    }
  }
  return picked;
}

// The root's side follows its best move; the other side tries its most
// probable open reply, kept only when the reply's own descent ends short of
// `reach` levels and not in a mate. The recursion goes one level deeper per
// call, so its depth is bounded by the depth of the tree.
DescentEnd Descend(const CBoundDriver& searcher, CDescentMemo& memo, CNode* start, int32_t level) {
  const CDescentMemo::Entry& known = memo.SlotOf(start);
  if (known.stamp == memo.stamp && known.start == start) return known.end;

  const int32_t reach = kDescentSlack + BestLineLength(start);
  CNode* node = start;
  while (node->firstChild != nullptr) {
    CNode* next = BestChild(node);
    if (node->sideToMove != searcher.rootSide) {
      CNode* reply = MostProbableOpenReply(node);
      if (reply == nullptr) break;
      // A reply already at the reach cannot end short of it: no need to follow it.
      if (level + 1 < reach) {
        const DescentEnd end = Descend(searcher, memo, reply, level + 1);
        if (!IsMateScore(end.node->value) && end.level < reach) next = reply;
      }
    }
    node = next;
    ++level;
  }
  const DescentEnd end{node, level};
  memo.SlotOf(start) = CDescentMemo::Entry{start, end, memo.stamp};
  return end;
}

// --- the search -------------------------------------------------------------------------

enum class Phase { kAlternatives, kBestLine, kRestart, kFinal };

// One search from its root: the two phases and the restart rule, until the
// final move is due.
class CBoundRun {
 public:
  CBoundRun(CEngine& engine, CBoundDriver& searcher, CNode* root, const BoundLimits& limits)
      : engine_(engine), searcher_(searcher), root_(root), limits_(limits), restartMark_(searcher.expansionCount) {}

  void Run() {
    Phase phase = Phase::kAlternatives;
    while (phase != Phase::kFinal) {
      switch (phase) {
        case Phase::kAlternatives: phase = Alternatives(); break;
        case Phase::kBestLine: phase = BestLine(); break;
        case Phase::kRestart: phase = Restart(); break;
        case Phase::kFinal: break;
      }
    }
  }

 private:
  void PrintProgress() const { searcher_.PrintProgress(engine_.NodePool()); }

  bool ExpansionBudgetPassed() const { return searcher_.expansionCount > limits_.budget; }

  // The tree must grow no further: stopped, the caps, or no room in the pool.
  // Every expansion of both phases asks first: a snapshot asked for is answered here.
  bool GrowthEnds() const {
    ServeSnapshotRequest(engine_, searcher_);
    return GrowthMustEnd(engine_.Control(), engine_.NodePool(), searcher_.limits, searcher_.expansionCount);
  }

  // On a depth limit the budget decides, on a clock the time.
  bool DepthBudgetOrTimeUp() const {
    if (engine_.Control().SearchStopped()) return true;
    return searcher_.depthLimit != 0 ? ExpansionBudgetPassed() : TimeIsUp(engine_, searcher_);
  }

  // A restart that made no expansion since the previous one would only repeat
  // itself. The cap is checked here too: a best line that keeps running into the
  // same repetition restarts after every expansion without reaching the limits.
  Phase Restart() {
    if (searcher_.expansionCount == restartMark_ || GrowthEnds()) {
      return Phase::kFinal;
    }
    restartMark_ = searcher_.expansionCount;
    return Phase::kAlternatives;
  }

  // Chance of every root move to reach the target; returns the best chance
  // among the moves other than `best`.
  double SetRootProbabilities(const CNode* best) {
    double otherChance = -1.0;
    for (CNode* child = root_->firstChild; child != nullptr; child = child->nextSibling) {
      child->probability = RootProbability(*child, searcher_.targetValue, searcher_.rootSide);
      if (child != best) otherChance = std::max(otherChance, child->probability);
    }
    return otherChance;
  }

  // The root move the next alternatives walks start from: the most probable
  // one, unless a walk down from it would end deeper than the principal
  // variation reaches, in which case the best move itself.
  CNode* ScoutingStart() const {
    CNode* start = nullptr;
    double highest = 0.0;
    for (CNode* child = root_->firstChild; child != nullptr; child = child->nextSibling) {
      if (child->probability > highest) {
        highest = child->probability;
        start = child;
      }
    }
    if (start == nullptr) start = BestChild(root_);
    CNode* node = start;
    int32_t level = 1;
    for (bool valueTurn = true; node->firstChild != nullptr; valueTurn = !valueTurn) {
      node = valueTurn ? OpenValueChoice(node) : ProbabilityChoice(node);
      ++level;
    }
    return level > BestLineLength(root_) ? BestChild(root_) : start;
  }

  // Down from `start` by value and probability in turn; a node whose chosen
  // child is exact is marked exact itself on the way.
  static CNode* ExpansionWalk(CNode* start) {
    CNode* node = start;
    for (bool valueTurn = true; node->firstChild != nullptr; valueTurn = !valueTurn) {
      CNode* chosen = valueTurn ? BestChild(node) : ProbabilityChoice(node);
      if (chosen->resolved != 0) node->resolved = 1;
      node = chosen;
    }
    return node;
  }

  // Down from `start` by open value and probability in turn.
  static CNode* BackupWalk(CNode* start) {
    CNode* node = start;
    for (bool valueTurn = true; node->firstChild != nullptr; valueTurn = !valueTurn) {
      node = valueTurn ? OpenValueChoice(node) : ProbabilityChoice(node);
    }
    return node;
  }

  // Probabilities from the leaf's parent up to the root: the best child's
  // chance where the side below is the root's side, all of them together elsewhere.
  void RecomputePathProbabilities(const CNode* leaf) const {
    for (const CNode* below = leaf; below->parent != nullptr; below = below->parent) {
      CNode* node = below->parent;
      node->probability =
          below->sideToMove == searcher_.rootSide ? HighestChildProbability(node) : ChildProbabilityProduct(node);
    }
  }

  Phase Alternatives() {
    for (;;) {
      CNode* best = BestChild(root_);
      searcher_.bestRootChild = best;
      if (best == nullptr) return Phase::kFinal;  // no root move to compare
      searcher_.otherOptimistic = HighestOtherOptimistic(root_, best);
      if (best->value > searcher_.otherOptimistic) return Phase::kBestLine;

      if (pacer_.Due(best)) {
        // A new best move is announced twice; the interval's line once.
        if (best != pacer_.Reported() && pacer_.Reported() != nullptr) PrintProgress();
        PrintProgress();
        pacer_.Printed(best);
      }
      if (IsTreeMateValue(root_->value)) return Phase::kFinal;

      searcher_.targetValue = (searcher_.otherOptimistic + best->value) / 2;
      const double otherChance = SetRootProbabilities(best);
      if (otherChance < kAlternativeChanceFloor) {
        const int32_t rivalValue = HighestOtherValue(root_, best);
        searcher_.bestRootChild = BestChild(root_);
        if (searcher_.bestRootChild->value > rivalValue) return Phase::kBestLine;
      }

      if (GrowthEnds()) return Phase::kFinal;
      CNode* start = ScoutingStart();
      CNode* leaf = ExpansionWalk(start);
      if (leaf->status != 0) return Phase::kBestLine;
      BoundExpand(engine_, searcher_, leaf);

      CNode* last = BackupWalk(start);
      // A repetition changes nothing at its parent worth carrying up.
      BackupToRoot(searcher_, IsClosedRepetition(last) ? last->parent : last, kAlternativesBackup);

      searcher_.bestRootChild = BestChild(root_);
      const CNode* rival = StrongestRival(root_, searcher_.bestRootChild);
      const int32_t rivalOptimistic = rival != nullptr ? rival->optimistic : 0;
      searcher_.targetValue = (searcher_.bestRootChild->value + rivalOptimistic) / 2;
      RecomputePathProbabilities(last);

      if (GrowthEnds() || DepthBudgetOrTimeUp()) {
        return Phase::kFinal;
      }
      if (searcher_.phaseCount > searcher_.alternativesLimit) {
        searcher_.phaseCount = 0;
        return Phase::kBestLine;
      }
    }
  }

  Phase BestLine() {
    if (root_->firstChild == nullptr) {
      searcher_.targetValue = kNoRootChildTarget;
      return Phase::kFinal;
    }
    if (searcher_.bestRootChild == nullptr) searcher_.bestRootChild = BestChild(root_);
    const bool hasRival = StrongestRival(root_, searcher_.bestRootChild) != nullptr;
    searcher_.targetValue = HighestOtherValue(root_, searcher_.bestRootChild) + 1;
    if (!hasRival) return Phase::kFinal;
    if (DepthBudgetOrTimeUp()) return Phase::kFinal;

    RefreshBounds(engine_, searcher_, root_);
    if (engine_.Control().SearchStopped() || (searcher_.depthLimit == 0 && TimeIsUp(engine_, searcher_))) {
      return Phase::kFinal;
    }

    CNode* best = BestChild(root_);
    searcher_.bestRootChild = best;
    if (best->value < searcher_.targetValue) {
      // Shared first place: it ends here once no other move can climb above it.
      searcher_.otherOptimistic = HighestOtherOptimistic(root_, best);
      if (best->value > searcher_.otherOptimistic) return Phase::kFinal;
    }
    if (best->value > kBestLineMateBound || best->value < -kBestLineMateBound) return Phase::kFinal;
    searcher_.phaseCount = 0;
    if (best->value < searcher_.targetValue) return Phase::kRestart;

    for (;;) {
      if (pacer_.Due(searcher_.bestRootChild)) {
        PrintProgress();
        pacer_.Printed(searcher_.bestRootChild);
      }
      if (GrowthEnds()) return Phase::kFinal;
      CNode* leaf = DescendBestLine(searcher_, descentMemo_, searcher_.bestRootChild);
      if (IsMateScore(leaf->value)) return Phase::kRestart;
      BoundExpand(engine_, searcher_, leaf);
      if (leaf->firstChild != nullptr) {
        BackupToRoot(searcher_, DescendBestLine(searcher_, descentMemo_, leaf), kBestLineBackup);
      } else if (IsClosedRepetition(leaf)) {
        return Phase::kRestart;
      }

      // A stopped search makes no further expansion: each would be cut at once.
      if (GrowthEnds()) return Phase::kFinal;
      if (searcher_.depthLimit != 0) {
        if (ExpansionBudgetPassed()) return Phase::kFinal;
      } else {
        const bool timeUp = TimeIsUp(engine_, searcher_);
        if (searcher_.phaseCount > searcher_.bestLineLimit ||
            (timeUp && searcher_.phaseCount >= kBestLineMinimumExpansions)) {
          searcher_.phaseCount = 0;
          return timeUp ? Phase::kFinal : Phase::kRestart;
        }
      }
      if (searcher_.bestRootChild->value < searcher_.targetValue) return Phase::kRestart;
    }
  }

  CEngine& engine_;
  CBoundDriver& searcher_;
  CNode* root_;
  BoundLimits limits_;
  int32_t restartMark_;
  CProgressPacer pacer_{searcher_.depthLimit == 0};
  CDescentMemo descentMemo_;
};

}  // namespace

BoundLimits BoundLimitsForDepth(int32_t depthLimit) {
  if (depthLimit == 0) return {0, kDefaultAlternativesLimit, kDefaultBestLineLimit};
  if (depthLimit <= 1) return {kShallowBudget, kShallowAlternativesLimit, kShallowBestLineLimit};
  int64_t budget = kShallowBudget;
  for (int32_t ply = 1; ply < depthLimit && budget < kLargestCount; ++ply) {
    budget = std::min(budget * kBudgetGrowth, kLargestCount);
  }
  const int64_t alternatives = budget * kAlternativesShareTenths / 10;
  return {static_cast<int32_t>(budget), static_cast<int32_t>(alternatives),
          static_cast<int32_t>(budget - alternatives)};
}

CNode* OpenValueChoice(const CNode* node) {
  CNode* chosen = nullptr;
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->value == kNoValue || child->resolved != 0) continue;
    if (chosen == nullptr || child->value > chosen->value ||
        (child->value == chosen->value && child->optimistic > chosen->optimistic)) {
      chosen = child;
    }
  }
  return chosen != nullptr ? chosen : node->firstChild;
}

CNode* ProbabilityChoice(const CNode* node) {
  CNode* chosen = nullptr;
  double highest = 0.0;
  int32_t tieValue = kProbabilityTieValue;
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (!IsOpen(child)) continue;
    if (child->probability > highest || (child->probability == highest && child->value > tieValue)) {
      chosen = child;
      highest = child->probability;
      tieValue = child->value;
    }
  }
  return chosen != nullptr ? chosen : BestChild(node);
}

double RootProbability(const CNode& child, int32_t targetValue, int32_t rootSide) {
  const int32_t target = TargetSeenFrom(child, targetValue, rootSide);
  if (target >= child.optimistic) return 0.0;
  if (target <= child.value) return 1.0;
  return ClampProbability(static_cast<double>(child.optimistic - target) /
                          static_cast<double>(child.optimistic - child.value));
}

double RefreshProbability(const CNode& node, int32_t targetValue) {
  const int32_t v = node.value;
  const int32_t o = node.optimistic;
  // The ratio is taken only where the target lies between value and bound, so o != v.
  const auto ratio = [&] { return ClampProbability(static_cast<double>(targetValue - o) / static_cast<double>(v - o)); };
  if (targetValue >= v) return o > targetValue ? ratio() : 0.0;
  return o < targetValue ? ratio() : 1.0;
}

void BoundExpand(CEngine& engine, CBoundDriver& searcher, CNode* node) {
  ++searcher.phaseCount;
  ++searcher.expansionCount;
  if (node->parent != nullptr && IsRepetition(engine.NodePool(), node, engine.History())) {
    ++node->visits;
    CloseAsResolvedRepetition(node);
    // A draw reaches the target exactly when the target lies below it.
    if (TargetSeenFrom(*node, searcher.targetValue, searcher.rootSide) < 0) node->probability = 1.0;
    UpdateSubtreeCounts(node);
    return;
  }
  if (node->status != 0) return;

  RebuildNodePosition(engine.NodePool(), node, searcher.position);
  if (node->parent == nullptr) {
    node->optimistic = kNoValue;
    node->pessimistic = kBelowEveryScore;
  }
  const int64_t visitsBefore = node->visits;
  node->sideToMove = searcher.position.SideToMove();
  node->visits = 1;
  // Only the root's children are restricted, to the moves of `go searchmoves`.
  const RootMoves* allowed = node->parent == nullptr ? &searcher.rootMoves : nullptr;
  if (CreateChildren(engine.NodePool(), searcher.position, node, allowed) == 0) {
    // Mate scores are from the side that moved into the node: it has mated.
    const int32_t value = searcher.position.InCheck() ? kMateScore : 0;
    node->value = value;
    node->optimistic = value;
    node->pessimistic = value;
    node->resolved = 1;
  } else {
    ProbeNewChildren(engine, searcher, node);
    const int64_t answerBy = searcher.AnswerDeadline(engine.Control());
    if (!KeepExpansion(engine.NodePool(), engine.Weights(), node, visitsBefore, answerBy)) return;
    node->value = ParentValue(BestChild(node)->value);
  }
  UpdateSubtreeCounts(node);
  QUILLMARE_ASSERT(engine.NodePool().CountsAgree() && LinksHoldUpFrom(node));
}

void UpdateSubtreeCounts(CNode* node) {
  for (CNode* ancestor = node->parent; ancestor != nullptr; ancestor = ancestor->parent) {
    int64_t visits = 1;
    int32_t resolved = 1;
    for (const CNode* child = ancestor->firstChild; child != nullptr; child = child->nextSibling) {
      visits += child->visits;
      if (child->resolved == 0) resolved = 0;
    }
    ancestor->visits = visits;
    ancestor->resolved = resolved;
  }
}

void BoundBackup(const CBoundDriver& searcher, CNode* child, CNode* parent, int mode) {
  const bool choosing =
      mode == kAlternativesBackup ? child->sideToMove != searcher.rootSide : child->sideToMove == searcher.rootSide;
  const CNode* best = BestChild(parent);
  if (best == nullptr) return;
  if (choosing) {
    parent->pessimistic = ParentValue(best->optimistic);
    parent->probability = HighestChildProbability(parent);
  } else {
    parent->optimistic = ParentValue(best->pessimistic);
    parent->probability = ChildProbabilityProduct(parent);
  }
  parent->value = ParentValue(best->value);
}

// Walks the subtree in the order a recursion would (a node's missing bounds
// are probed, then each child gets its probability and its own subtree is
// refreshed) but with a loop over the tree links, so a deep tree costs no stack.
void RefreshBounds(CEngine& engine, CBoundDriver& searcher, CNode* top) {
  if (top->status == 0) return;
  ProbeMissingBounds(engine, searcher, top);
  CNode* node = top->firstChild;
  while (node != nullptr) {
    node->probability = RefreshProbability(*node, searcher.targetValue);
    if (node->status != 0 && node->firstChild != nullptr) {
      ProbeMissingBounds(engine, searcher, node);
      node = node->firstChild;
      continue;
    }
    while (node->nextSibling == nullptr) {
      node = node->parent;
      if (node == top) return;
    }
    node = node->nextSibling;
  }
}

CDescentMemo::Entry& CDescentMemo::SlotOf(const CNode* start) {
  const auto address = reinterpret_cast<uintptr_t>(start) / sizeof(CNode);
  return entries[address % kSize];
}

void CDescentMemo::NextCall() {
  if (++stamp == 0) {
    for (Entry& entry : entries) entry = Entry{};
    stamp = 1;
  }
}

CNode* DescendBestLine(const CBoundDriver& searcher, CDescentMemo& memo, CNode* node) {
  memo.NextCall();
  return Descend(searcher, memo, node, LevelsBelowRoot(node)).node;
}

void CBoundDriver::BeginSearch() {
  phaseCount = 0;
  alternativesLimit = kDefaultAlternativesLimit;
  bestLineLimit = kDefaultBestLineLimit;
  targetValue = kBelowEveryScore;
  otherOptimistic = 0;
  rootSide = kWhite;  // still White while the root itself is expanded
}

void CBoundDriver::Expand(CEngine& engine, CNode* node) { BoundExpand(engine, *this, node); }

void CBoundDriver::Grow(CEngine& engine, CNode* root) {
  rootSide = root->sideToMove;
  const BoundLimits limits = BoundLimitsForDepth(depthLimit);
  alternativesLimit = limits.alternativesLimit;
  bestLineLimit = limits.bestLineLimit;
  CBoundRun(engine, *this, root, limits).Run();
}
