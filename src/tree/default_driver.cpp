// The default best-first driver.
#include "tree/default_driver.h"

#include <cmath>

#include "core/invariant.h"
#include "core/output.h"
#include "tree/engine.h"
#include "tree/expansion.h"
#include "tree/limits.h"
#include "tree/reporting.h"
#include "tree/snapshot.h"
#include "tree/worker.h"

namespace {

// Weight of the exploration bonus against centipawn values.
constexpr double kExplorationWeight = 2000.0;
// Start of the best selection score, below every value plus bonus.
constexpr int kBelowEverySelectionScore = -32001;
// Expansions per unit of the depth code of a depth limit.
constexpr int64_t kExpansionsPerDepthStep = 18;
// Probe mode that values a child only.
constexpr int kValueOnlyProbe = 0;
// Centipawns a child loses in the selection for every expansion in flight at
// it or below it, so that the next selections spread while those probes run.
constexpr int kVirtualLoss = 10;

// Children that repeat an earlier position are drawn and closed; all others
// get a placeholder value and are handed to the workers, in `group`, all in
// one dispatch. Once the search is stopped no further probe is handed out.
void ProbeChildren(CEngine& engine, CNode* node, int group) {
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (IsRepetition(engine.NodePool(), child, engine.History())) {
      child->value = 0;
      child->status = -1;
    } else {
      child->probedValue = kNoValue;
      child->value = -kMateScore;
    }
  }
  if (engine.Control().SearchStopped()) return;
  CNode* probed[kMaxChildren];
  int count = 0;
  for (CNode* child = node->firstChild; child != nullptr && count < kMaxChildren; child = child->nextSibling) {
    if (child->status != -1) probed[count++] = child;
  }
  engine.Workers().DispatchAll(probed, count, kValueOnlyProbe, group);
}

// The first half of an expansion: the repetition test, the children, and
// their probes handed out in `group`. Returns true when the node has
// children whose values the probes still owe; FinishExpansion completes it
// once they are in.
bool BeginExpansion(CEngine& engine, CDefaultDriver& searcher, CNode* node, int group) {
  ++searcher.expansionCount;
  if (node->parent != nullptr && IsRepetition(engine.NodePool(), node, engine.History())) {
    CloseAsRepetition(node);
    return false;
  }
  RebuildNodePosition(engine.NodePool(), node, searcher.position);
  node->sideToMove = searcher.position.SideToMove();
  node->visits = 1;
  // Only the root's children are restricted, to the moves of `go searchmoves`.
  const RootMoves* allowed = node->parent == nullptr ? &searcher.rootMoves : nullptr;
  if (CreateChildren(engine.NodePool(), searcher.position, node, allowed) == 0) {
    // Mate scores are from the side that moved into the node: it has mated.
    node->value = searcher.position.InCheck() ? kMateScore : 0;
    return false;
  }
  ProbeChildren(engine, node, group);
  return true;
}

// Every probe of the node's children is in: the node's value by negamax. An
// expansion whose probes the deadline or a stop cut is taken back, the node
// keeping `visitsBefore`; the root keeps its children instead, those whose
// probes were cut valued by quiescence.
void FinishExpansion(CEngine& engine, const CDefaultDriver& searcher, CNode* node, int64_t visitsBefore) {
  const int64_t answerBy = searcher.AnswerDeadline(engine.Control());
  if (KeepExpansion(engine.NodePool(), engine.Weights(), node, visitsBefore, answerBy)) {
    node->value = ParentValue(BestChild(node)->value);
  }
  QUILLMARE_ASSERT(engine.NodePool().CountsAgree() && LinksHoldUpFrom(node));
}

// Selection, expansion and back-up until a limit, a mate score at the root or
// a fully closed tree ends the search.
void RunMainLoop(CEngine& engine, CDefaultDriver& searcher, CNode* root) {
  CProgressPacer pacer(searcher.depthLimit == 0);
  for (;;) {
    searcher.bestRootChild = BestChild(root);
    if (pacer.Due(searcher.bestRootChild)) {
      searcher.PrintProgress(engine.NodePool());
      pacer.Printed(searcher.bestRootChild);
    }
    ServeSnapshotRequest(engine, searcher);
    if (RootMateEndsSearch(searcher.limits, root)) break;
    if (GrowthMustEnd(engine.Control(), engine.NodePool(), searcher.limits, searcher.expansionCount)) break;
    CNode* leaf = SelectLeaf(root);
    if (leaf == nullptr || leaf->status != 0) break;
    ExpandNode(engine, searcher, leaf);
    BackUpValues(leaf);
    if (SearchLimitReached(engine, searcher)) break;
  }
}

// The selection while expansions are in flight: as SelectLeaf, but a child
// being expanded is passed over and every expansion in flight below a child
// costs it kVirtualLoss. Returns null when every open way down ends at a
// child being expanded: the caller waits for one of them.
CNode* SelectParallelLeaf(CNode* root) {
  CNode* node = root;
  while (node->firstChild != nullptr) {
    CNode* chosen = nullptr;
    bool expandingSeen = false;
    int bestScore = kBelowEverySelectionScore;
    for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      if (child->status == -1) continue;
      if (child->expanding != 0) {
        expandingSeen = true;
        continue;
      }
      const int score = ExplorationScore(child->value - kVirtualLoss * child->inFlight, node->visits, child->visits);
      if (chosen == nullptr || score > bestScore) {
        if (score > bestScore) bestScore = score;
        chosen = child;
      }
    }
    if (chosen == nullptr) {
      if (expandingSeen) return nullptr;
      break;
    }
    ++node->visits;
    node = chosen;
  }
  if (node->status > 0) node->status = -1;  // children exist, but every one is closed
  return node;
}

// Counts an expansion in flight at a leaf and its ancestors (delta 1) or
// takes it back (delta -1).
void MarkInFlight(CNode* leaf, int delta) {
  leaf->expanding = static_cast<int16_t>(delta > 0 ? 1 : 0);
  for (CNode* node = leaf; node != nullptr; node = node->parent) {
    node->inFlight = static_cast<int16_t>(node->inFlight + delta);
  }
}

// Expansions in flight at once: enough that the probes of later expansions
// wait in the queue while the last probes of an earlier one run, so that a
// worker finds a job whenever it finishes one and seldom sleeps; few enough
// that the selections still follow the values.
int ExpansionsInFlight(int workerCount) {
  const int wanted = workerCount + 2;
  return wanted < kProbeGroups ? wanted : kProbeGroups;
}

struct Flight {
  CNode* leaf;
  int group;
  int64_t visitsBefore;  // the leaf's count, for an expansion taken back
};

// The main loop with several workers on a clock: several leaves are expanded
// at once, so that no worker waits while the last probes of one expansion
// run. Each expansion is backed up as soon as its probes are in; the limits
// and the mate test are applied after every one, and once one says stop, the
// expansions still in flight are finished and backed up.
void RunParallelMainLoop(CEngine& engine, CDefaultDriver& searcher, CNode* root) {
  CWorkerPool& pool = engine.Workers();
  Flight flights[kProbeGroups];
  int flightCount = 0;
  const int maxFlights = ExpansionsInFlight(pool.workerCount);
  CProgressPacer pacer(searcher.depthLimit == 0);
  bool stopping = false;
  auto afterBackUp = [&] {
    searcher.bestRootChild = BestChild(root);
    if (pacer.Due(searcher.bestRootChild)) {
      searcher.PrintProgress(engine.NodePool());
      pacer.Printed(searcher.bestRootChild);
    }
    ServeSnapshotRequest(engine, searcher);
    if (RootMateEndsSearch(searcher.limits, root) || SearchLimitReached(engine, searcher)) stopping = true;
  };
  afterBackUp();
  for (;;) {
    while (!stopping && flightCount < maxFlights) {
      // Between two expansions begun the tree is settled but for the
      // children of those in flight.
      ServeSnapshotRequest(engine, searcher);
      // The node pool must have room for every expansion begun.
      if (GrowthMustEnd(engine.Control(), engine.NodePool(), searcher.limits, searcher.expansionCount)) {
        stopping = true;
        break;
      }
      CNode* leaf = SelectParallelLeaf(root);
      if (leaf == nullptr) break;  // every way down is being expanded
      if (leaf->status != 0) {
        // A node found with all its children closed is closed now; only a
        // closed root ends the search.
        if (leaf == root) stopping = true;
        continue;
      }
      const int group = pool.OpenGroup();
      if (group == kNoProbeGroup) break;
      const int64_t visitsBefore = leaf->visits;
      const bool probed = BeginExpansion(engine, searcher, leaf, group);
      if (pool.CloseGroup(group)) {
        MarkInFlight(leaf, 1);
        flights[flightCount++] = {leaf, group, visitsBefore};
        if (SearchLimitReached(engine, searcher)) stopping = true;
        continue;
      }
      if (probed) FinishExpansion(engine, searcher, leaf, visitsBefore);
      BackUpValues(leaf);
      afterBackUp();
    }
    if (flightCount == 0) break;
    const int group = pool.WaitForGroup();
    int i = 0;
    while (i < flightCount && flights[i].group != group) ++i;
    if (i == flightCount) break;  // cannot happen: every group in flight is listed
    const Flight done = flights[i];
    flights[i] = flights[--flightCount];
    MarkInFlight(done.leaf, -1);
    FinishExpansion(engine, searcher, done.leaf, done.visitsBefore);
    BackUpValues(done.leaf);
    afterBackUp();
  }
  pool.WaitForIdle();
}

}  // namespace

int ExplorationScore(int value, int64_t parentVisits, int64_t childVisits) {
  // ln 1 is 0: a node visited once chooses by value alone.
  const double bonus = parentVisits > 1 ? std::sqrt(std::log(static_cast<double>(parentVisits)) * kExplorationWeight /
                                                static_cast<double>(childVisits + 1))
                                     : 0.0;
  return static_cast<int>(static_cast<double>(value) + bonus);
}

CNode* SelectLeaf(CNode* root) {
  if (root == nullptr) return nullptr;
  CNode* node = root;
  while (node->firstChild != nullptr) {
    CNode* chosen = nullptr;
    int bestScore = kBelowEverySelectionScore;
    for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      if (child->status == -1) continue;
      const int score = ExplorationScore(child->value, node->visits, child->visits);
      // Only a strictly higher score replaces: the earliest of equal scores wins.
      if (chosen == nullptr || score > bestScore) {
        if (score > bestScore) bestScore = score;
        chosen = child;
      }
    }
    if (chosen == nullptr) break;
    ++node->visits;
    node = chosen;
  }
  if (node->status > 0) node->status = -1;  // children exist, but every one is closed
  return node;
}

void ExpandNode(CEngine& engine, CDefaultDriver& searcher, CNode* node) {
  if (node == nullptr) return;
  const int64_t visitsBefore = node->visits;
  if (!BeginExpansion(engine, searcher, node, kNoProbeGroup)) return;
  engine.Workers().WaitForIdle();
  FinishExpansion(engine, searcher, node, visitsBefore);
}

void BackUpValues(CNode* leaf) {
  if (leaf == nullptr) return;
  CNode* start = leaf->parent;
  // A repetition changes nothing at its parent's level worth carrying up.
  if (leaf->value == 0 && leaf->status == -1 && start != nullptr) start = start->parent;
  for (CNode* ancestor = start; ancestor != nullptr; ancestor = ancestor->parent) {
    if (ancestor->firstChild == nullptr) continue;
    ancestor->value = ParentValue(BestChild(ancestor)->value);
  }
}

int64_t DepthExpansionBudget(int32_t depthLimit) {
  // An exclusive or, not a power: depths 1 to 10 allow 36, 18, 0, 126, 108, 90, 72, 198, 180, 162.
  return kExpansionsPerDepthStep * static_cast<int64_t>(depthLimit ^ 3);
}

bool SearchLimitReached(CEngine& engine, const CDefaultDriver& searcher) {
  if (GrowthMustEnd(engine.Control(), engine.NodePool(), searcher.limits, searcher.expansionCount)) return true;
  if (TimeBudgetSpent(engine.Control(), searcher.limits, searcher.startTime, searcher.timeBudget, engine.Now())) {
    return true;
  }
  return searcher.depthLimit != 0 && searcher.expansionCount > DepthExpansionBudget(searcher.depthLimit);
}

void CDefaultDriver::Expand(CEngine& engine, CNode* node) { ExpandNode(engine, *this, node); }

void CDefaultDriver::Grow(CEngine& engine, CNode* root) {
  // The root's expansion may have spent the budget: its best child is still reported.
  if (TimeBudgetSpent(engine.Control(), limits, startTime, timeBudget, engine.Now()) || engine.Control().SearchStopped()) {
    return;
  }
  // A depth limit keeps the one-at-a-time loop, whose output does not depend
  // on the number of workers.
  if (depthLimit == 0 && engine.Workers().workerCount > 1) {
    RunParallelMainLoop(engine, *this, root);
  } else {
    RunMainLoop(engine, *this, root);
  }
}
