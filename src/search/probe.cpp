// Probe entry points: iterative deepening over the main search, the dispatch
// by probe depth, and the optimistic estimate for a side in check.
#include <cstring>

#include "board/board.h"
#include "search/search_internal.h"
#include "search/search_stop.h"
#include "search/transtable.h"

namespace {
constexpr int kMaxIterations = 65;
// Probe-depth settings that pick a probe other than the fixed-depth search.
constexpr int kQuietEvalSetting = -1;
constexpr int kQuiesceSetting = 0;
constexpr int kFixedDepthLimit = 3;  // deeper settings run iterative deepening
// Bonus of a side in check: few replies mean the check may be less dangerous than it looks.
constexpr int kFewRepliesBonus = 2600, kManyRepliesBonus = 2000;
constexpr int kFewReplies = 2;
}  // namespace

CBoard::~CBoard() { delete transTable; }

void CBoard::ClearKeyHistory() {
  ply = 0;
  std::memset(keyHistory, 0, sizeof keyHistory);
}

int CBoard::IterativeDeepening() {
  nodes = 0;
  if (transTable == nullptr) transTable = new CTransTable(CTransTable::kSearchBucketCount);
  ClearKeyHistory();
  transTable->NextGeneration();
  iterationDepth = 1;
  int score = Search(1, -kNoValue, kNoValue, 0);
  for (iterationDepth = 2;
       iterationDepth <= maxIterationDepth && iterationDepth <= kMaxIterations && !search::ProbeCut();
       ++iterationDepth) {
    ClearKeyHistory();
    score = Search(iterationDepth, -kNoValue, kNoValue, 0);
  }
  return -score;
}

int CBoard::ProbeSearch() {
  ClearKeyHistory();
  const int setting = probeDepthSetting;
  if (setting > kFixedDepthLimit) {
    maxIterationDepth = setting;
    return IterativeDeepening();
  }
  if (setting == kQuietEvalSetting) return -QuietEval();
  if (setting == kQuiesceSetting) return -Quiesce(-search::kProbeInfinity, search::kProbeInfinity);
  return -FixedDepthSearch(setting, -search::kProbeInfinity, search::kProbeInfinity);
}

int CBoard::InCheckEstimate() {
  MoveList list;
  GenerateAllMoves(list);
  int legal = 0;
  for (int i = 0; i < list.count; ++i) {
    UndoInfo undo;
    MakeMove(list.moves[i], undo);
    legal += LastMoveWasLegal();
    UnmakeMove(list.moves[i], undo);
  }
  if (legal == 0) return kMateScore;
  const int bonus = legal <= kFewReplies ? kFewRepliesBonus : kManyRepliesBonus;
  const int estimate = search::FromSideToMove(*this, Evaluate()) + bonus;
  return estimate < 0 ? 0 : estimate;
}
