// The stop flag and the deadline of the probe searches.
#include "search/search_stop.h"

#include "core/output.h"

bool CSearchStop::PollDeadline() {
  if (Stopped()) return true;
  // The deadline itself counts as passed: with 5000 set, a clock at 5000 raises the flag.
  const int64_t deadline = deadline_.load(std::memory_order_relaxed);
  if (deadline == search::kNoDeadline || NowMillis() < deadline) return false;
  raised_.store(true, std::memory_order_relaxed);
  return true;
}

void CSearchStop::Arm(int64_t deadlineMillis) {
  deadline_.store(deadlineMillis, std::memory_order_relaxed);
  raised_.store(false);
  // Must follow the clear: a Request whose raise was just wiped had already set requested_, so it
  // is caught here.
  if (requested_.load()) raised_.store(true);
}

void CSearchStop::Disarm() {
  deadline_.store(search::kNoDeadline, std::memory_order_relaxed);
  // requested_ is left alone, so a request still standing raises the flag again at the next Arm.
  raised_.store(false, std::memory_order_relaxed);
}

void CSearchStop::Request() {
  requested_.store(true);
  raised_.store(true);
}

CSearchStop& NeverStop() {
  // One object for all callers: arming or requesting it would affect every context that points
  // here.
  static CSearchStop never;
  return never;
}
