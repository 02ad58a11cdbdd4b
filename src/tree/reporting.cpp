// What the drivers print: the progress line with its principal variation and
// the final best-move line.
#include "tree/reporting.h"

#include <cstring>

#include "core/output.h"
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


bool AnswerNoLegalMove(Position& board, const CNode* root, int32_t expansions, int64_t startTime, char* bestMoveText) {
  if (root != nullptr && root->firstChild != nullptr) return false;
  int score = 0;
  if (root != nullptr && board.SetupFromFen(root->position) && board.InCheck()) score = -kMateScore;
  PrintProgressLine(score, 0, expansions, startTime, "");
  std::strcpy(bestMoveText, kNullMoveText);
  LogMessage("bestmove %s\n", bestMoveText);
  return true;
}


void AnnounceBestMove(Position& board, const CNode* root, char* bestMoveText, bool withPonder) {
  const CNode* best = BestChild(root);
  if (best != nullptr) {
    board.SetupFromFen(root->position);
    board.MoveToText(static_cast<Move>(best->move), bestMoveText);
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

