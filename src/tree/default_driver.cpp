// The default best-first driver.
#include "tree/default_driver.h"

#include <cmath>

#include "core/output.h"
#include "search/search_stop.h"
#include "tree/engine.h"
#include "tree/expansion.h"
#include "tree/limits.h"
#include "tree/reporting.h"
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

// Children that repeat an earlier position are drawn and closed; all others
// get a placeholder value and are handed to the workers. Once the search is
// stopped no further probe is handed out.
void ProbeChildren(CEngine& engine, CNode* node) {
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (IsRepetition(child, engine.gameHistory)) {
      child->value = 0;
      child->status = -1;
    } else {
      child->probedValue = kNoValue;
      child->value = -kMateScore;
    }
  }
  for (CNode* child = node->firstChild; child != nullptr && !search::SearchStopped(); child = child->nextSibling) {
    if (child->status != -1) engine.workerPool.Dispatch(child, kValueOnlyProbe);
  }
  engine.workerPool.WaitForIdle();
}

// Selection, expansion and back-up until a limit, a mate score at the root or
// a fully closed tree ends the search.
void RunMainLoop(CEngine& engine, CDefaultSearcher& searcher, CNode* root) {
  const CNode* reported = nullptr;
  for (;;) {
    searcher.bestRootChild = BestChild(root);
    if (searcher.bestRootChild != reported) {
      PrintSearchInfo(root, searcher);
      reported = searcher.bestRootChild;
    }
    if (RootMateEndsSearch(searcher.limits, root)) break;
    if (GrowthMustEnd(engine.nodePool, searcher.limits, searcher.expansionCount)) break;
    CNode* leaf = SelectLeaf(root);
    if (leaf == nullptr || leaf->status != 0) break;
    ExpandNode(engine, searcher, leaf);
    BackUpValues(leaf);
    if (SearchLimitReached(engine, searcher)) break;
  }
  // An analysis search answers only when told to.
  engine.searchControl.HoldUntilReleased();
  PrintSearchInfo(root, searcher);
}

}  // namespace

int ExplorationScore(int value, int parentVisits, int childVisits) {
  // ln 1 is 0: a node visited once chooses by value alone.
  const double bonus =
      parentVisits > 1 ? std::sqrt(std::log(static_cast<double>(parentVisits)) * kExplorationWeight / (childVisits + 1))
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

void ExpandNode(CEngine& engine, CDefaultSearcher& searcher, CNode* node) {
  if (node == nullptr) return;
  ++searcher.expansionCount;
  if (node->parent != nullptr && IsRepetition(node, engine.gameHistory)) {
    CloseAsRepetition(node);
    return;
  }
  searcher.position.SetupFromFen(node->position);
  const int32_t visitsBefore = node->visits;
  node->sideToMove = searcher.position.sideToMove;
  node->visits = 1;
  if (CreateChildren(engine.nodePool, searcher.position, node) == 0) {
    // Mate scores are from the side that moved into the node: it has mated.
    node->value = searcher.position.InCheck() ? kMateScore : 0;
    return;
  }
  ProbeChildren(engine, node);
  if (ChildValuesMissing(node)) {
    if (node->parent != nullptr) {
      UndoExpansion(engine.nodePool, node, visitsBefore);
      return;
    }
    ValueCutChildren(node);
  }
  node->value = ParentValue(BestChild(node)->value);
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

void PrintSearchInfo(const CNode* root, const CDefaultSearcher& searcher) {
  PrintTreeProgress(root, searcher.bestRootChild, searcher.expansionCount, searcher.startTime);
}

int64_t DepthExpansionBudget(int32_t depthLimit) {
  // An exclusive or, not a power: depths 1 to 10 allow 36, 18, 0, 126, 108, 90, 72, 198, 180, 162.
  return kExpansionsPerDepthStep * static_cast<int64_t>(depthLimit ^ 3);
}

bool SearchLimitReached(CEngine& engine, const CDefaultSearcher& searcher) {
  if (GrowthMustEnd(engine.nodePool, searcher.limits, searcher.expansionCount)) return true;
  if (TimeBudgetSpent(engine.searchControl, searcher.limits, searcher.startTime, searcher.timeBudget, NowMillis())) {
    return true;
  }
  return searcher.depthLimit != 0 && searcher.expansionCount > DepthExpansionBudget(searcher.depthLimit);
}

void DefaultSearch(CEngine& engine, CDefaultSearcher& searcher, const char* rootFen) {
  searcher.startTime = NowMillis();
  searcher.expansionCount = 0;
  searcher.bestRootChild = nullptr;
  searcher.timeBudget = StartTimeBudget(searcher.timeBudget, searcher.depthLimit);
  ArmSearchDeadline(engine.searchControl, searcher.limits, searcher.timeBudget, searcher.depthLimit);
  if (!ReuseOrCreateRoot(engine.nodePool, rootFen, false)) ExpandNode(engine, searcher, engine.nodePool.currentRoot);
  CNode* root = engine.nodePool.currentRoot;
  if (root->firstChild == nullptr) engine.searchControl.HoldUntilReleased();
  if (!AnswerNoLegalMove(searcher.position, root, searcher.expansionCount, searcher.startTime,
                         searcher.bestMoveText)) {
    const bool timeLeft =
        !TimeBudgetSpent(engine.searchControl, searcher.limits, searcher.startTime, searcher.timeBudget, NowMillis());
    if (timeLeft && !search::SearchStopped()) {
      RunMainLoop(engine, searcher, root);
    } else {
      // The root's expansion spent the budget: its best child is still reported.
      engine.searchControl.HoldUntilReleased();
      searcher.bestRootChild = BestChild(root);
      PrintSearchInfo(root, searcher);
    }
    AnnounceBestMove(searcher.position, root, searcher.bestMoveText);
  }
  search::DisarmSearchStop();
}
