// The time budget of a search and the time it has used.
#include "tree/limits.h"

#include "tree/recycle.h"

#include "core/output.h"

int64_t ElapsedMillis(int64_t startTime) { return NowMillis() - startTime; }

void ArmSearchDeadline(CSearchControl& control, const SearchLimits& limits, int32_t timeBudget, int32_t depthLimit) {
  control.ArmDeadline(limits.timed && depthLimit == 0, timeBudget, NowMillis());
}

bool TimeBudgetSpent(const CSearchControl& control, const SearchLimits& limits, int64_t startTime,
                     int32_t timeBudget, int64_t now) {
  if (!limits.timed || control.Pondering()) return false;
  return now - control.BudgetStart(startTime) >= timeBudget;
}

bool GrowthMustEnd(const CSearchControl& control, CNodePool& pool, const SearchLimits& limits,
                   int64_t expansionCount) {
  if (control.SearchStopped()) return true;
  // A tree that recycles itself is not bounded by its memory's node count.
  if (expansionCount > limits.expansionCap && limits.recycle == RecycleCounts::kNone) return true;
  if (limits.expansionLimit != 0 && expansionCount >= limits.expansionLimit) return true;
  // Room for the children of any position, so an expansion never runs dry.
  if (pool.EnsureFree(kMaxChildren)) return false;
  return !MakeRoom(control, pool, limits.recycle, RecycleTarget(pool));
}

bool RootMateEndsSearch(const SearchLimits& limits, const CNode* root) {
  if (!IsTreeMateValue(root->value)) return false;
  if (limits.mateLimit == 0) return true;
  const CNode* best = BestChild(root);
  const bool mating = best != nullptr && IsMateScore(best->value) && best->value > 0;
  return !mating || MateInMoves(best->value) <= limits.mateLimit;
}
