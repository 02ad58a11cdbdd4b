// The stop flag and the deadline of the probe searches.
#include "search/search_stop.h"

#include "core/output.h"

namespace search {

void ArmSearchStop(int64_t deadlineMillis) {
  stop_detail::deadlineMillis.store(deadlineMillis, std::memory_order_relaxed);
  stop_detail::stopRaised.store(false, std::memory_order_relaxed);
}

void DisarmSearchStop() { ArmSearchStop(kNoDeadline); }

bool PollSearchDeadline() {
  if (SearchStopped()) return true;
  const int64_t deadline = stop_detail::deadlineMillis.load(std::memory_order_relaxed);
  if (deadline == kNoDeadline || NowMillis() < deadline) return false;
  RequestSearchStop();
  return true;
}

}  // namespace search
