// The frame every search of the tree runs in, and the memory of the engine:
// the tree gets what the probe tables leave of Hash, and Clear Hash empties
// both.
#include "tree/engine.h"

#include <cstring>

#include "core/invariant.h"
#include "search/search_stop.h"
#include "search/transtable.h"
#include "tree/expansion.h"
#include "tree/limits.h"
#include "tree/reporting.h"

int64_t TreeNodeCapacity(const CWorkerPool& workers, int32_t hashMegabytes) {
  int64_t treeBytes = (static_cast<int64_t>(hashMegabytes) << 20) - workers.ProbeTableBytes();
  if (treeBytes < kMinimumTreeBytes) treeBytes = kMinimumTreeBytes;
  return treeBytes / static_cast<int64_t>(sizeof(CNode));
}

void ClearHash(CEngine& engine) {
  engine.nodePool.ForgetTree();
  for (CWorker& slot : engine.workerPool.slots) {
    if (slot.context.transTable != nullptr) slot.context.transTable->Clear();
  }
  // The full-width searches forget their tables and histories too.
  if (engine.strongSearch) engine.strongSearch->Forget();
  if (engine.yardstick && engine.yardstick->transTable != nullptr) engine.yardstick->transTable->Clear();
}

int64_t ApplyMemoryCap(CEngine& engine) {
  // Every search settles its memory here first: a tree whose root holds only
  // the moves of a `go searchmoves` would mislead the next search.
  engine.ForgetRestrictedTree();
  const int64_t capacity = TreeNodeCapacity(engine.workerPool, engine.hashMegabytes);
  engine.nodePool.SetCapacity(capacity);
  if (engine.nodePool.AllocatedCount() == 0) engine.nodePool.AllocateBlock();
  return capacity;
}

void CEngine::ForgetRestrictedTree() {
  if (!treeRestricted_) return;
  nodePool.ForgetTree();
  treeRestricted_ = false;
}

CTreeDriver& CEngine::DriverOf(TreeDriverKind kind) {
  if (kind == TreeDriverKind::kBound) return boundDriver_;
  return defaultDriver_;
}

void CEngine::StartClock(CTreeDriver& driver, const CSearchRequest& request) {
  driver.startTime = Now();
  driver.expansionCount = 0;
  driver.bestRootChild = nullptr;
  driver.depthLimit = request.depthLimit;
  driver.limits = request.limits;
  driver.rootMoves = request.rootMoves;
  driver.multiPv = request.multiPv;
  driver.showWdl = request.showWdl;
  driver.BeginSearch();
  driver.timeBudget = StartTimeBudget(request.timeBudget, request.depthLimit, request.limits.moveOverhead);
  ArmSearchDeadline(searchControl, driver.limits, driver.timeBudget, driver.depthLimit);
}

CNode* CEngine::SettleRoot(CTreeDriver& driver, const char* rootFen) {
  if (!ReuseOrCreateRoot(nodePool, rootFen, driver.ReusedRootNeedsChildren())) {
    driver.Expand(*this, nodePool.currentRoot);
  }
  return nodePool.currentRoot;
}

void CEngine::Answer(CTreeDriver& driver, CNode* root) {
  // An analysis search answers only when told to; while it waits with a tree
  // that can grow no more, a search without a depth still reports each interval.
  if (driver.depthLimit == 0) {
    while (!searchControl.HoldUntilReleasedFor(kProgressIntervalMs)) driver.PrintProgress(nodePool);
  } else {
    searchControl.HoldUntilReleased();
  }
  if (driver.bestRootChild == nullptr) driver.bestRootChild = BestChild(root);
  driver.PrintProgress(nodePool);
  searchControl.MarkAnswered();
  AnnounceBestMove(root, driver.bestMoveText, ponder);
}

CSearchResult CEngine::Go(const CSearchRequest& request) {
  CTreeDriver& driver = DriverOf(request.driver);
  treeGrownBy_ = request.driver;
  // A restricted root is a new one: a tree from an earlier search would hold
  // the root's other moves too.
  if (request.rootMoves.count > 0) {
    nodePool.ForgetTree();
    treeRestricted_ = true;
  }
  StartClock(driver, request);
  CNode* root = SettleRoot(driver, request.rootFen);
  if (root->firstChild == nullptr) {
    searchControl.HoldUntilReleased();
    searchControl.MarkAnswered();
  }
  if (!AnswerNoLegalMove(driver.position, nodePool.RootText(), root, driver.expansionCount, driver.startTime,
                         driver.bestMoveText, driver.showWdl)) {
    driver.Grow(*this, root);
    Answer(driver, root);
  }
  driver.endTime = Now();
  searchControl.DisarmDeadline();
  QUILLMARE_ASSERT(nodePool.EveryNodeAccountedFor());

  CSearchResult result;
  std::memcpy(result.bestMoveText, driver.bestMoveText, sizeof result.bestMoveText);
  result.expansions = driver.expansionCount;
  result.timeBudget = driver.timeBudget;
  result.bestRootChild = driver.bestRootChild;
  return result;
}
