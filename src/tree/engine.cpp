// The frame every search of the tree runs in, and the memory of the engine:
// the tree gets what the probe tables leave of Hash, and Clear Hash empties
// both.
#include "tree/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "core/invariant.h"
#include "core/score.h"
#include "core/wdl.h"
#include "search/quick_choice.h"
#include "search/search_stop.h"
#include "search/transtable.h"
#include "eval/endgame.h"
#include "tree/expansion.h"
#include "tree/limits.h"
#include "tree/reporting.h"

int64_t TreeNodeCapacity(const CWorkerPool& workers, int32_t hashMegabytes) {
  int64_t treeBytes = (static_cast<int64_t>(hashMegabytes) << 20) - workers.ProbeTableBytes();
  if (treeBytes < kMinimumTreeBytes) treeBytes = kMinimumTreeBytes;
  return treeBytes / static_cast<int64_t>(sizeof(CNode));
}

CEngine::CEngine() {
  workerPool_.tree = &nodePool_;
  workerPool_.StopProbesBy(searchControl_.Stop());
  workerPool_.UseWeights(weights_);
}

void CEngine::SetHash(int32_t megabytes) {
  hashMegabytes_ = megabytes;
  ApplyMemoryCap();
  if (UsesStrongSearch()) PrepareFullWidthSearch();
}

void CEngine::PrepareFullWidthSearch() {
  if (!strongThreads_) strongThreads_ = std::make_unique<CStrongThreads>(weights_);
  strongThreads_->ResizeTable(std::min(hashMegabytes_, kStrongTableMaxMegabytes));
}

void CEngine::ClearHash() {
  nodePool_.ForgetTree();
  for (CWorker& slot : workerPool_.slots) {
    if (slot.context.transTable != nullptr) slot.context.transTable->Clear();
  }
  // The full-width searches forget their tables and histories too.
  if (strongThreads_) strongThreads_->Forget();
  if (yardstick_ && yardstick_->transTable != nullptr) yardstick_->transTable->Clear();
}

void CEngine::NewGame() {
  if (strongThreads_) strongThreads_->Forget();
}

void CEngine::SetWorkerCount(int32_t count) {
  workerPool_.Start(count);
  strongThreadCount_ = std::clamp(count, 1, kMaxStrongThreads);
  if (strongThreads_) strongThreads_->SetCount(strongThreadCount_);
}

int64_t CEngine::ApplyMemoryCap() {
  // Every search settles its memory here first: a tree whose root holds only
  // the moves of a `go searchmoves` would mislead the next search.
  ForgetRestrictedTree();
  const int64_t capacity = TreeNodeCapacity(workerPool_, hashMegabytes_);
  nodePool_.SetCapacity(capacity);
  if (nodePool_.AllocatedCount() == 0) nodePool_.AllocateBlock();
  return capacity;
}

namespace {

// The full-width searches (Mode strong, the yardstick, a limited strength)
// play with the strong weights, the tree with the defaults.
bool PlaysFullWidth(PlayMode mode) { return mode != PlayMode::kExact; }

}  // namespace

void CEngine::FollowWeightSet(PlayMode before) {
  const bool strong = PlaysFullWidth(Mode());
  if (strong != PlaysFullWidth(before)) weights_.LoadSet(strong ? WeightSet::kStrong : WeightSet::kBuiltIn);
}

void CEngine::SetMode(PlayMode chosen) {
  const PlayMode before = Mode();
  chosenMode_ = chosen == PlayMode::kLimitedStrength ? PlayMode::kStrong : chosen;
  FollowWeightSet(before);
  if (UsesStrongSearch()) PrepareFullWidthSearch();
}

void CEngine::SetLimitStrength(bool on) {
  const PlayMode before = Mode();
  limitStrength_ = on;
  FollowWeightSet(before);
  if (UsesStrongSearch()) PrepareFullWidthSearch();
}

void CEngine::SetChess960(bool on, CPosition& board) {
  // Castling is sent and read as the king taking its rook; the tree's moves
  // were written the other way and are forgotten with it.
  if (on != chess960_) nodePool_.ForgetTree();
  chess960_ = on;
  board.UseChess960Text(on);
  defaultDriver_.position.UseChess960Text(on);
  boundDriver_.position.UseChess960Text(on);
}

void CEngine::StartGame(int32_t halfmoves) {
  halfmoveClock_ = halfmoves;
  gameKeys_.clear();
}

void CEngine::AddGameMove(uint64_t keyBefore, uint64_t keyAfter, const char* fenAfter, bool irreversible) {
  gameHistory_.Add(keyAfter, fenAfter, irreversible);
  if (irreversible) {
    gameKeys_.clear();
    halfmoveClock_ = 0;
  } else {
    gameKeys_.push_back(keyBefore);
    ++halfmoveClock_;
  }
}

void CEngine::Go(const CPosition& root, const GoParameters& parameters) {
  if (Mode() == PlayMode::kExact) {
    GoTree(root, parameters);
  } else {
    GoFullWidth(root, parameters);
  }
}

bool CEngine::AnswerTreeAtOnce(const CPosition& root, const GoParameters& parameters) {
  const int64_t start = Now();
  CSearchContext context(weights_);
  const RootMoves& allowed = parameters.searchMoves;
  const QuickChoice choice =
      QuickOnePlyChoice(context, root, std::span<const Move>(allowed.moves, static_cast<size_t>(allowed.count)));
  if (choice.move == kNoMove) return false;
  char move[kBestMoveTextSize];
  root.MoveToText(choice.move, move);
  char pv[kBestMoveTextSize + 1];
  std::snprintf(pv, sizeof pv, "%s ", move);
  Wdl chances{};
  if (showWdl_) {
    char fen[kFenBufferSize];
    root.WriteFen(fen);
    chances = IsMateScore(choice.value) ? WdlWin() : WdlFromScore(choice.value, MaterialOfFen(fen));
  }
  PrintProgressLine(choice.value, 1, choice.positions, start, pv, 0, showWdl_ ? &chances : nullptr);
  searchControl_.MarkAnswered();
  LogMessage("bestmove %s\n", move);
  return true;
}

void CEngine::GoTree(const CPosition& root, const GoParameters& parameters) {
  const TimeControl clock = ClockOf(parameters, root.SideToMove());
  // No budget: the tree is neither searched nor touched (finding the root in a
  // large one would cost more than such a clock).
  if (ClockDecides(parameters) && NoBudgetLeft(clock, moveOverhead_) && AnswerTreeAtOnce(root, parameters)) return;
  char rootFen[kFenBufferSize];
  root.WriteFen(rootFen);
  // Memory is settled before the clock starts.
  const int64_t nodeCapacity = ApplyMemoryCap();
  workerPool_.PrepareProbeTables();
  SearchRequest request;
  request.rootFen = rootFen;
  request.driver = SelectedDriver();
  request.depthLimit = parameters.depth;
  // A depth limit sets its own budget.
  if (parameters.depth == 0) request.timeBudget = TreeDriverBudget(clock);
  request.limits = GoSearchLimits(parameters, nodeCapacity,
                                  request.driver == TreeDriverKind::kDefault ? RecycleCounts::kSelections
                                                                             : RecycleCounts::kSubtreeSizes);
  request.limits.moveOverhead = moveOverhead_;
  if (ClockDecides(parameters)) request.limits.clockLimit = ClockLimit(clock, moveOverhead_);
  request.rootMoves = parameters.searchMoves;
  request.multiPv = multiPv_;
  request.showWdl = showWdl_;
  SearchTree(request);
}

void CEngine::GoFullWidth(const CPosition& root, const GoParameters& parameters) {
  StrongRequest request;
  request.root = &root;
  request.gameKeys = &gameKeys_;
  request.halfmoves = halfmoveClock_;
  request.limits = StrongGoLimits(parameters);
  const bool countLimited = request.limits.depth != 0 || request.limits.nodes != 0 || request.limits.mate != 0;
  request.clock = StrongClockBudget(ClockOf(parameters, root.SideToMove()), parameters.infinite, countLimited,
                                    BareKingOnBoard(root), moveOverhead_);
  request.ponderMove = ponder_;
  request.showWdl = showWdl_;
  strongProgress_ = StrongProgress{};
  request.progress = &strongProgress_;
  if (ClockDecides(parameters)) {
    const TimeControl clock = ClockOf(parameters, root.SideToMove());
    request.clockLimit = ClockLimit(clock, moveOverhead_);
    request.answerAtOnce = NoBudgetLeft(clock, moveOverhead_);
  }
  switch (Mode()) {
    case PlayMode::kYardstick:
      if (!yardstick_) yardstick_ = std::make_unique<CSearchContext>(weights_);
      RunYardstickSearch(*yardstick_, searchControl_, request, clock_);
      return;
    case PlayMode::kLimitedStrength: {
      const int64_t budget = LimitedStrengthNodes(limitedElo_);
      if (request.limits.nodes == 0 || request.limits.nodes > budget) request.limits.nodes = budget;
      break;
    }
    case PlayMode::kStrong:
      request.limits.multiPv = multiPv_;
      break;
    case PlayMode::kExact:
      break;
  }
  PrepareFullWidthSearch();
  strongThreads_->SetCount(Mode() == PlayMode::kLimitedStrength ? 1 : strongThreadCount_);
  strongThreads_->UseNetwork(NetworkInUse());
  RunStrongSearch(*strongThreads_, searchControl_, request, clock_);
}

void CEngine::ForgetRestrictedTree() {
  if (!treeRestricted_) return;
  nodePool_.ForgetTree();
  treeRestricted_ = false;
}

CTreeDriver& CEngine::DriverOf(TreeDriverKind kind) {
  if (kind == TreeDriverKind::kBound) return boundDriver_;
  return defaultDriver_;
}

void CEngine::StartClock(CTreeDriver& driver, const SearchRequest& request) {
  driver.startTime = Now();
  driver.expansionCount = 0;
  driver.bestRootChild = nullptr;
  driver.depthLimit = request.depthLimit;
  driver.limits = request.limits;
  driver.rootMoves = request.rootMoves;
  driver.multiPv = request.multiPv;
  driver.showWdl = request.showWdl;
  driver.BeginSearch();
  const int32_t clockLimit = request.limits.clockLimit;
  driver.timeBudget = TreeStartBudget(request.timeBudget, request.depthLimit, request.limits.moveOverhead, clockLimit);
  driver.answerBy =
      clockLimit == kNoClockLimit ? search::kNoDeadline : driver.startTime + SearchShareOfLimit(clockLimit);
  ArmSearchDeadline(searchControl_, driver.limits, driver.timeBudget, driver.depthLimit);
}

CNode* CEngine::SettleRoot(CTreeDriver& driver, const char* rootFen) {
  // A search on a clock gives the rest of the old tree back after its answer.
  const bool releaseLater = driver.limits.clockLimit != kNoClockLimit;
  if (!ReuseOrCreateRoot(nodePool_, rootFen, driver.ReusedRootNeedsChildren(), releaseLater)) {
    driver.Expand(*this, nodePool_.currentRoot);
  }
  return nodePool_.currentRoot;
}

void CEngine::Answer(CTreeDriver& driver, CNode* root) {
  // An analysis search answers only when told to; while it waits with a tree
  // that can grow no more, a search without a depth still reports each interval.
  if (driver.depthLimit == 0) {
    while (!searchControl_.HoldUntilReleasedFor(kProgressIntervalMs)) driver.PrintProgress(nodePool_);
  } else {
    searchControl_.HoldUntilReleased();
  }
  if (driver.bestRootChild == nullptr) driver.bestRootChild = BestChild(root);
  driver.PrintProgress(nodePool_);
  searchControl_.MarkAnswered();
  AnnounceBestMove(root, driver.bestMoveText, ponder_);
}

SearchResult CEngine::SearchTree(const SearchRequest& request) {
  CTreeDriver& driver = DriverOf(request.driver);
  treeGrownBy_ = request.driver;
  // A restricted root is a new one: a tree from an earlier search would hold
  // the root's other moves too.
  if (request.rootMoves.count > 0) {
    nodePool_.ForgetTree();
    treeRestricted_ = true;
  }
  StartClock(driver, request);
  CNode* root = SettleRoot(driver, request.rootFen);
  if (root->firstChild == nullptr) {
    searchControl_.HoldUntilReleased();
    searchControl_.MarkAnswered();
  }
  if (!AnswerNoLegalMove(driver.position, nodePool_.RootText(), root, driver.expansionCount, driver.startTime,
                         driver.bestMoveText, driver.showWdl)) {
    driver.Grow(*this, root);
    Answer(driver, root);
  }
  driver.endTime = Now();
  searchControl_.DisarmDeadline();
  // The answer is out: what is left of the old tree goes back now.
  nodePool_.ReleaseDeferred();
  QUILLMARE_ASSERT(nodePool_.EveryNodeAccountedFor());

  SearchResult result;
  std::memcpy(result.bestMoveText, driver.bestMoveText, sizeof result.bestMoveText);
  result.expansions = driver.expansionCount;
  result.timeBudget = driver.timeBudget;
  result.bestRootChild = driver.bestRootChild;
  return result;
}
