// Pieces both best-first drivers share.
#include "tree/tree_common.h"

#include <cstring>
#include <string>
#include <string_view>

#include "search/search_stop.h"
#include "tree/game_history.h"
#include "tree/output.h"
#include "tree/search_control.h"

namespace {

constexpr int kFewMovesForDepth3 = 9;
constexpr int kFewMovesForDepth2 = 18;
constexpr int kNullBoundBase = 5000;
constexpr int kNullBoundStep = 70;
// The probe-depth setting of a bare quiescence search.
constexpr int kQuiescenceProbe = 0;

// Copies a NUL-terminated text, cut to fit `size` characters with its NUL.
void CopyText(char* destination, const char* source, int size) {
  int i = 0;
  for (; i < size - 1 && source[i] != '\0'; ++i) destination[i] = source[i];
  destination[i] = '\0';
}

}  // namespace

int32_t StartTimeBudget(int32_t timeBudget, int32_t depthLimit) {
  if (depthLimit != 0 || timeBudget == 0) return kDefaultTimeBudget;
  if (timeBudget > kTimeReserve) return timeBudget - kTimeReserve;
  return timeBudget;
}

void CloseAsRepetition(CNode* node) {
  node->value = 0;
  node->optimistic = 0;
  node->pessimistic = 0;
  node->probability = 0.0;
  node->status = -1;
}

int32_t ElapsedMillis(int64_t startTime) { return static_cast<int32_t>(NowMillis() - startTime); }

bool TimeBudgetSpent(const CSearchLimits& limits, int64_t startTime, int32_t timeBudget, int64_t now) {
  if (!limits.timed || searchControl.Pondering()) return false;
  return static_cast<int32_t>(now - searchControl.BudgetStart(startTime)) >= timeBudget;
}

bool GrowthMustEnd(const CSearchLimits& limits, int64_t expansionCount) {
  if (search::SearchStopped()) return true;
  if (expansionCount > limits.expansionCap) return true;
  if (limits.expansionLimit != 0 && expansionCount >= limits.expansionLimit) return true;
  // Room for the children of any position, so an expansion never runs dry.
  return !EnsureFreeNodes(kMaxChildren);
}

namespace {

// Free nodes a reused subtree must leave: room for a few dozen expansions.
constexpr int64_t kMinimumRoomForReuse = 64 * kMaxChildren;

// A node that was expanded: it has children, or it was found without a legal
// move. A closed leaf with a count (a repetition marked by the bound-based
// driver) was never expanded.
bool WasExpanded(const CNode* node) {
  return node->visits != 0 && (node->firstChild != nullptr || node->status != -1);
}

}  // namespace

bool ReuseOrCreateRoot(const char* rootFen, bool requireChildren) {
  CNode* found = FindNodeByPosition(currentRoot, rootFen);
  if (found != nullptr && WasExpanded(found) && (!requireChildren || found->firstChild != nullptr)) {
    CNode* oldRoot = currentRoot;
    currentRoot = found;
    ReleaseTree(oldRoot);
    // A kept subtree that leaves the pool no room to grow is given up.
    if (EnsureFreeNodes(kMinimumRoomForReuse)) return true;
  }
  ReleaseTree(currentRoot);
  EnsureFreeNodes(kMaxChildren + 1);
  CNode* root = AcquireNode();
  CopyText(root->position, rootFen, kNodePositionSize);
  currentRoot = root;
  return false;
}

void ArmSearchDeadline(const CSearchLimits& limits, int32_t timeBudget, int32_t depthLimit) {
  searchControl.ArmDeadline(limits.timed && depthLimit == 0, timeBudget, NowMillis());
}

bool RootMateEndsSearch(const CSearchLimits& limits, const CNode* root) {
  if (!IsTreeMateValue(root->value)) return false;
  if (limits.mateLimit == 0) return true;
  const CNode* best = BestChild(root);
  const bool mating = best != nullptr && IsMateScore(best->value) && best->value > 0;
  return !mating || MateInMoves(best->value) <= limits.mateLimit;
}

bool IsRepetition(const CNode* node) {
  const std::string_view position(node->position);
  for (const CNode* ancestor = node->parent; ancestor != nullptr; ancestor = ancestor->parent) {
    if (position == ancestor->position) return true;
  }
  for (auto entry = GameHistory.rbegin(); entry != GameHistory.rend(); ++entry) {
    if (position == *entry) return true;
  }
  return false;
}

int CreateChildren(CBoard& board, CNode* node) {
  MoveList list;
  board.GenerateAllMoves(list);
  CNode* last = nullptr;
  int count = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    // Written before the move is made, so that a promotion carries its letter.
    char text[kNodeMoveTextSize];
    board.MoveToText(move, text);
    UndoInfo undo;
    board.MakeMove(move, undo);
    if (board.LastMoveWasLegal()) {
      CNode* child = AcquireNode();
      child->parent = node;
      child->sideToMove = board.sideToMove;
      child->move = move;
      child->optimistic = kNoValue;
      child->pessimistic = node->optimistic;
      child->resolved = 0;
      CopyText(child->moveText, text, kNodeMoveTextSize);
      board.WriteFen(child->position);
      if (last == nullptr) {
        node->firstChild = child;
      } else {
        last->nextSibling = child;
      }
      last = child;
      ++count;
    }
    board.UnmakeMove(move, undo);
  }
  node->status = count;
  return count;
}

bool ChildValuesMissing(const CNode* node) {
  for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->status != -1 && child->probedValue == kNoValue) return true;
  }
  return false;
}

void UndoExpansion(CNode* node, int32_t visits) {
  ReleaseTree(node->firstChild);  // the first child and all its siblings
  node->firstChild = nullptr;
  node->status = 0;
  node->visits = visits;
}

namespace {

bool HasLegalMove(CBoard& board) {
  MoveList list;
  board.GenerateAllMoves(list);
  for (int i = 0; i < list.count; ++i) {
    UndoInfo undo;
    board.MakeMove(list.moves[i], undo);
    const bool legal = board.LastMoveWasLegal();
    board.UnmakeMove(list.moves[i], undo);
    if (legal) return true;
  }
  return false;
}

// A child's value from a quiescence search of its position, from the side
// that moved into it; quiescence sees no stalemate, so that is tested first.
int QuickChildValue(CBoard& board, const CNode& child) {
  board.SetupFromFen(child.position);
  if (!HasLegalMove(board)) return board.InCheck() ? kMateScore : 0;
  return board.ProbeSearch();
}

}  // namespace

void ValueCutChildren(CBoard& board, CNode* node) {
  const search::CUncutProbes uncut;
  const int savedSetting = board.probeDepthSetting;
  board.probeDepthSetting = kQuiescenceProbe;
  for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->status == -1 || child->probedValue != kNoValue) continue;
    child->value = QuickChildValue(board, *child);
    child->probedValue = child->value;
  }
  board.probeDepthSetting = savedSetting;
}

int PrincipalVariation(const CNode* root, char* text) {
  int moves = 0;
  char* end = text;
  *end = '\0';
  for (const CNode* node = BestChild(root); node != nullptr && moves < kPvMaxMoves; node = BestChild(node)) {
    const size_t length = std::strlen(node->moveText);
    std::memcpy(end, node->moveText, length);
    end += length;
    *end++ = ' ';
    *end = '\0';
    ++moves;
  }
  return moves;
}

void PrintProgressLine(int score, int pvMoves, int32_t expansions, int64_t startTime, const char* pv) {
  int32_t elapsed = ElapsedMillis(startTime);
  if (elapsed <= 0) elapsed = 1;
  const int32_t nps = expansions * 1000 / elapsed;
  const bool mate = IsMateScore(score);
  LogMessage("info score %s %d depth %d nodes %d time %ld nps %d seldepth %d hashfull %d pv %s\n", mate ? "mate" : "cp",
             mate ? MateInMoves(score) : score, pvMoves, expansions, static_cast<long>(elapsed), nps, pvMoves, 0, pv);
}

void PrintTreeProgress(const CNode* root, const CNode* scoreNode, int32_t expansions, int64_t startTime) {
  char pv[kPvTextSize];
  const int moves = PrincipalVariation(root, pv);
  PrintProgressLine(scoreNode != nullptr ? scoreNode->value : 0, moves, expansions, startTime, pv);
}

bool AnswerNoLegalMove(CBoard& board, const CNode* root, int32_t expansions, int64_t startTime, char* bestMoveText) {
  if (root != nullptr && root->firstChild != nullptr) return false;
  int score = 0;
  if (root != nullptr && board.SetupFromFen(root->position) && board.InCheck()) score = -kMateScore;
  PrintProgressLine(score, 0, expansions, startTime, "");
  std::strcpy(bestMoveText, kNullMoveText);
  LogMessage("bestmove %s\n", bestMoveText);
  return true;
}

void AnnounceBestMove(CBoard& board, const CNode* root, char* bestMoveText) {
  const CNode* best = BestChild(root);
  if (best != nullptr) {
    board.SetupFromFen(root->position);
    board.MoveToText(static_cast<Move>(best->move), bestMoveText);
  } else {
    std::strcpy(bestMoveText, kNullMoveText);
  }
  LogMessage("bestmove %s\n", bestMoveText);
}

int AutomaticProbeDepth(int parentLegalMoves) {
  if (parentLegalMoves <= kFewMovesForDepth3) return 3;
  if (parentLegalMoves <= kFewMovesForDepth2) return 2;
  return 1;
}

int CompressNullMoveBound(int score) {
  if (score > kTreeMateBound) return kNullBoundBase + kNullBoundStep * (kMateScore + 1 - score);
  if (score < -kTreeMateBound) return kNullBoundStep * (score + kMateScore - 1) - kNullBoundBase;
  return score;
}
