// The time budget of a search and the time it has used.
#include "tree/limits.h"

#include "core/output.h"
#include "search/search_stop.h"

int32_t StartTimeBudget(int32_t timeBudget, int32_t depthLimit) {
  if (depthLimit != 0 || timeBudget == 0) return kDefaultTimeBudget;
  if (timeBudget > kTimeReserve) return timeBudget - kTimeReserve;
  return timeBudget;
}

int32_t ElapsedMillis(int64_t startTime) { return static_cast<int32_t>(NowMillis() - startTime); }

void ArmSearchDeadline(int32_t timeBudget, int32_t depthLimit) {
  search::ArmSearchStop(depthLimit != 0 ? search::kNoDeadline : NowMillis() + timeBudget);
}
