// Pieces both best-first drivers share.
#include "tree/tree_common.h"

#include <cstring>
#include <string>
#include <string_view>

#include "tree/game_history.h"
#include "tree/output.h"

namespace {

// Sets a search's time budget, finds its root in the tree left by the last search or makes a new
// one, creates children one node at a time and prints the outcome. The steps meet in two node
// fields: CreateChildren writes `firstChild` and `status`, ReuseOrCreateRoot reads both to tell an
// expanded node from a leaf, and AnswerNoLegalMove reads the child link. The root must therefore
// be expanded before AnswerNoLegalMove is asked, since an unexpanded root has no child either.
constexpr int kFewMovesForDepth3 = 9;
constexpr int kFewMovesForDepth2 = 18;
constexpr int kNullBoundBase = 5000;
constexpr int kNullBoundStep = 70;

// Copies a NUL-terminated text, cut to fit `size` characters with its NUL.
void CopyText(char* destination, const char* source, int size) {
  int i = 0;
  for (; i < size - 1 && source[i] != '\0'; ++i) destination[i] = source[i];
  // The loop stops at `size - 1` at the latest, so the NUL always fits; `size` must be at least 1.
  destination[i] = '\0';
}

}  // namespace

int32_t StartTimeBudget(int32_t timeBudget, int32_t depthLimit) {
  if (depthLimit != 0 || timeBudget == 0) return kDefaultTimeBudget;
  // A budget of 16 becomes 1, while 15 stays 15, so the reserve never brings a positive budget
  // down to zero.
  if (timeBudget > kTimeReserve) return timeBudget - kTimeReserve;
  return timeBudget;
}

void CloseAsRepetition(CNode* node) {
  node->value = 0;
  node->optimistic = 0;
  node->pessimistic = 0;
  node->probability = 0.0;
  // With no children, this status makes WasExpanded false whatever the visit count, so
  // ReuseOrCreateRoot will not take the node as a finished root.
  node->status = -1;
}

int32_t ElapsedMillis(int64_t startTime) { return static_cast<int32_t>(CpuMillis() - startTime); }

namespace {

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
    // The old root is saved first, because once currentRoot moves to the kept node nothing else
    // here leads to the rest of the tree.
    CNode* oldRoot = currentRoot;
    currentRoot = found;
    ReleaseTree(oldRoot);
    return true;
  }
  ReleaseTree(currentRoot);
  CNode* root = AcquireNode();
  CopyText(root->position, rootFen, kNodePositionSize);
  currentRoot = root;
  return false;
}

bool IsRepetition(const CNode* node) {
  // The whole text is compared, and one earlier occurrence is enough. The walk starts at the
  // parent, so the node cannot match itself.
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
    // Legality is tested after the move is made, so a rejected move still has to reach UnmakeMove
    // below.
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
  // Zero marks a node expanded without a legal move, which WasExpanded tells apart from the -1 of
  // a closed leaf.
  node->status = count;
  return count;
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
    // The children of a node being expanded belong to the probes until they are in.
    if (node->expanding != 0) break;
  }
  return moves;
}

void PrintProgressLine(int score, int pvMoves, int32_t expansions, int64_t startTime, const char* pv) {
  int32_t elapsed = ElapsedMillis(startTime);
  // Keeps the division below from dividing by zero in the first millisecond.
  if (elapsed <= 0) elapsed = 1;
  const int32_t nps = expansions * 1000 / elapsed;
  LogMessage("info score cp %d depth %d nodes %d time %ld nps %d seldepth %d hashfull %d pv %s\n", MateDisplay(score),
             pvMoves, expansions, static_cast<long>(elapsed), nps, pvMoves, 0, pv);
}

void PrintTreeProgress(const CNode* root, const CNode* scoreNode, int32_t expansions, int64_t startTime) {
  char pv[kPvTextSize];
  const int moves = PrincipalVariation(root, pv);
  PrintProgressLine(scoreNode != nullptr ? scoreNode->value : 0, moves, expansions, startTime, pv);
}

bool AnswerNoLegalMove(CBoard& board, const CNode* root, int32_t expansions, int64_t startTime, char* bestMoveText) {
  if (root != nullptr && root->firstChild != nullptr) return false;
  int score = 0;
  // Being in check separates mate from stalemate; a missing root or a position that cannot be set
  // up keeps the score 0.
  if (root != nullptr && board.SetupFromFen(root->position) && board.InCheck()) score = -kMateScore;
  PrintProgressLine(score, 0, expansions, startTime, "");
  std::strcpy(bestMoveText, kNullMoveText);
  LogMessage("bestmove %s\n", bestMoveText);
  return true;
}

void AnnounceBestMove(CBoard& board, const CNode* root, char* bestMoveText) {
  const CNode* best = BestChild(root);
  if (best != nullptr) {
    // The move text is made from the board, which may hold another node's position by now.
    board.SetupFromFen(root->position);
    board.MoveToText(static_cast<Move>(best->move), bestMoveText);
  } else {
    std::strcpy(bestMoveText, kNullMoveText);
  }
  LogMessage("bestmove %s\n", bestMoveText);
}

int AutomaticProbeDepth(int parentLegalMoves) {
  // 9 moves give depth 3, 10 to 18 give 2, and 19 or more give 1.
  if (parentLegalMoves <= kFewMovesForDepth3) return 3;
  if (parentLegalMoves <= kFewMovesForDepth2) return 2;
  return 1;
}

int CompressNullMoveBound(int score) {
  // A score of 31999 becomes 5000 + 70 * 2 = 5140.
  if (score > kTreeMateBound) return kNullBoundBase + kNullBoundStep * (kMateScore + 1 - score);
  if (score < -kTreeMateBound) return kNullBoundStep * (score + kMateScore - 1) - kNullBoundBase;
  return score;
}
