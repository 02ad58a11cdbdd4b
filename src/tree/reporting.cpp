// What the drivers print: the progress line with its principal variation and
// the final best-move line.
#include "tree/reporting.h"

#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "core/wdl.h"
#include "tree/limits.h"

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


void PrintProgressLine(int score, int pvMoves, int64_t expansions, int64_t startTime, const char* pv,
                       int multiPvRank, const Wdl* wdl) {
  int64_t elapsed = ElapsedMillis(startTime);
  if (elapsed <= 0) elapsed = 1;
  const int64_t nps = expansions * 1000 / elapsed;
  const bool mate = IsMateScore(score);
  char rank[24] = "";
  if (multiPvRank > 0) std::snprintf(rank, sizeof rank, "multipv %d ", multiPvRank);
  char chances[32] = "";
  if (wdl != nullptr) WdlText(*wdl, chances, sizeof chances);
  LogMessage("info %sscore %s %d%s depth %d nodes %lld time %lld nps %lld seldepth %d hashfull %d pv %s\n", rank,
             mate ? "mate" : "cp", mate ? MateInMoves(score) : score, chances, pvMoves,
             static_cast<long long>(expansions), static_cast<long long>(elapsed), static_cast<long long>(nps), pvMoves,
             0, pv);
}

namespace {

// The chances a tree value gives the side to move at the root: a mate is
// certain, any other value goes through the model.
Wdl ChancesOfValue(int value, int material) {
  if (IsMateScore(value)) return value > 0 ? WdlWin() : WdlLoss();
  return WdlFromScore(value, material);
}

// True when `a` ranks above `b` as BestChild sees them: a higher value, then
// a higher optimistic bound; `a` is the earlier child.
bool RanksAbove(const CNode* a, const CNode* b) {
  return a->value > b->value || (a->value == b->value && a->optimistic > b->optimistic);
}

}  // namespace

int RankRootMoves(const CNode* root, const CNode* first, const CNode** ranked, int most) {
  int count = 0;
  if (first != nullptr && most > 0) ranked[count++] = first;
  // One pass a rank: the best child not yet taken, the earliest of equals.
  while (count < most) {
    const CNode* best = nullptr;
    for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      if (child->value == kNoValue) continue;
      bool taken = false;
      for (int i = 0; i < count && !taken; ++i) taken = ranked[i] == child;
      if (!taken && (best == nullptr || RanksAbove(child, best))) best = child;
    }
    if (best == nullptr) break;
    ranked[count++] = best;
  }
  return count;
}


void PrintTreeProgress(const CNode* root, const char* rootText, const CNode* scoreNode, int64_t expansions, int64_t startTime, int multiPv,
                       bool showWdl) {
  char pv[kPvTextSize];
  const int moves = PrincipalVariation(root, pv);
  const int score = scoreNode != nullptr ? scoreNode->value : 0;
  const int material = showWdl && root != nullptr ? MaterialOfFen(rootText) : 0;
  Wdl chances{};
  if (showWdl) chances = ChancesOfValue(score, material);
  const Wdl* wdl = showWdl ? &chances : nullptr;
  if (multiPv <= 1 || root == nullptr) {
    PrintProgressLine(score, moves, expansions, startTime, pv, 0, wdl);
    return;
  }
  PrintProgressLine(score, moves, expansions, startTime, pv, 1, wdl);
  // The first line is the principal variation's; the others follow the ranking.
  const CNode* ranked[kMaxMultiPv + 1];
  const CNode* lead = BestChild(root);
  const int count = RankRootMoves(root, lead, ranked, multiPv < kMaxMultiPv ? multiPv : kMaxMultiPv);
  char line[kNodeMoveTextSize + kPvTextSize];
  for (int k = 1; k < count; ++k) {
    const CNode* move = ranked[k];
    // The move itself, then the line BestChild follows below it.
    const size_t length = std::strlen(move->moveText);
    std::memcpy(line, move->moveText, length);
    line[length] = ' ';
    line[length + 1] = '\0';
    int lineMoves = 1;
    if (move->expanding == 0) lineMoves += PrincipalVariation(move, line + length + 1);
    Wdl moveChances{};
    if (showWdl) moveChances = ChancesOfValue(move->value, material);
    PrintProgressLine(move->value, lineMoves, expansions, startTime, line, k + 1, showWdl ? &moveChances : nullptr);
  }
}


bool AnswerNoLegalMove(CPosition& board, const char* rootText, const CNode* root, int64_t expansions, int64_t startTime, char* bestMoveText,
                       bool showWdl) {
  if (root != nullptr && root->firstChild != nullptr) return false;
  int score = 0;
  if (root != nullptr && board.SetupFromFen(rootText) && board.InCheck()) score = -kMateScore;
  // Mated or stalemated: the result is known.
  const Wdl chances = score != 0 ? WdlLoss() : WdlDraw();
  PrintProgressLine(score, 0, expansions, startTime, "", 0, showWdl ? &chances : nullptr);
  std::strcpy(bestMoveText, kNullMoveText);
  LogMessage("bestmove %s\n", bestMoveText);
  return true;
}


void AnnounceBestMove(const CNode* root, char* bestMoveText, bool withPonder) {
  const CNode* best = BestChild(root);
  if (best != nullptr) {
    // The child's move text was written on the root's position.
    std::strcpy(bestMoveText, best->moveText);
  } else {
    std::strcpy(bestMoveText, kNullMoveText);
  }
  // The reply the principal variation expects: the move the GUI ponders on.
  const CNode* reply = withPonder && best != nullptr ? BestChild(best) : nullptr;
  if (reply != nullptr) {
    LogMessage("bestmove %s ponder %s\n", bestMoveText, reply->moveText);
  } else {
    LogMessage("bestmove %s\n", bestMoveText);
  }
}

