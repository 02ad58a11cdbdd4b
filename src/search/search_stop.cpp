// The stop flag and the deadline of the probe searches.
#include "search/search_stop.h"

#include <chrono>

namespace search {

int64_t SteadyMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ArmSearchStop(int64_t deadlineMillis) {
  stop_detail::deadlineMillis.store(deadlineMillis, std::memory_order_relaxed);
  stop_detail::stopRaised.store(false, std::memory_order_relaxed);
}

void DisarmSearchStop() { ArmSearchStop(kNoDeadline); }

bool PollSearchDeadline() {
  if (SearchStopped()) return true;
  const int64_t deadline = stop_detail::deadlineMillis.load(std::memory_order_relaxed);
  if (deadline == kNoDeadline || SteadyMillis() < deadline) return false;
  RequestSearchStop();
  return true;
}

}  // namespace search
