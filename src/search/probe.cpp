// Probe entry points: iterative deepening over the main search, the dispatch
// by probe depth, and the optimistic estimate for a side in check.
#include <cstring>
#include <memory>

#include "search/search_internal.h"
#include "search/search_stop.h"
#include "search/transtable.h"

namespace {
constexpr int kMaxIterations = 65;
// Bonus of a side in check: few replies mean the check may be less dangerous than it looks.
constexpr int kFewRepliesBonus = 2600, kManyRepliesBonus = 2000;
constexpr int kFewReplies = 2;
}  // namespace

void CSearchContext::ClearKeyHistory() {
  ply = 0;
  std::memset(keyHistory, 0, sizeof keyHistory);
}

int CSearchContext::IterativeDeepening(int maxDepth) {
  nodes = 0;
  if (transTable == nullptr) transTable = std::make_unique<CTransTable>(CTransTable::kSearchBucketCount);
  ClearKeyHistory();
  transTable->NextGeneration();
  iterationDepth = 1;
  int score = Search(1, -kNoValue, kNoValue, 0);
  for (iterationDepth = 2; iterationDepth <= maxDepth && iterationDepth <= kMaxIterations && !stop->Stopped();
       ++iterationDepth) {
    ClearKeyHistory();
    score = Search(iterationDepth, -kNoValue, kNoValue, 0);
  }
  return -score;
}

int CSearchContext::ProbeSearch(CProbeSetting setting) {
  ClearKeyHistory();
  if (setting.UsesTable()) return IterativeDeepening(setting.Code());
  if (setting.IsQuietEvaluation()) return -QuietEval();
  if (setting.IsQuiescence()) return -Quiesce(-search::kProbeInfinity, search::kProbeInfinity);
  return -FixedDepthSearch(setting.Code(), -search::kProbeInfinity, search::kProbeInfinity);
}

int CSearchContext::InCheckEstimate() {
  int legal = 0;
  ForEachLegalMove(position, [&](Move) { ++legal; });
  if (legal == 0) return kMateScore;
  const int bonus = legal <= kFewReplies ? kFewRepliesBonus : kManyRepliesBonus;
  const int estimate = FromSideToMove(position, evaluator.Evaluate(position)) + bonus;
  return estimate < 0 ? 0 : estimate;
}
