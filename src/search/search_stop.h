// Ending the probe searches early. A tree search arms a deadline on the
// monotonic clock before its probes run, and any thread may ask for the search
// to end at once (a "stop"). The probe searches look at the stop flag at every
// node and at the clock every kStopPollNodes nodes; once it is raised they
// unwind at once, storing nothing, and the probe job drops the cut result.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace search {

// No deadline: only a stop request ends the probes early.
constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();
// Probe nodes between two looks at the clock (a power of two).
constexpr int32_t kStopPollNodes = 2048;
static_assert((kStopPollNodes & (kStopPollNodes - 1)) == 0, "the node test is a mask");

namespace stop_detail {
inline std::atomic<bool> stopRaised{false};
inline std::atomic<int64_t> deadlineMillis{kNoDeadline};
inline thread_local bool uncutProbes = false;
}  // namespace stop_detail

// Starts a search: clears any earlier stop; the probes end once NowMillis
// (the monotonic clock of core/) reaches `deadlineMillis` (kNoDeadline for none).
void ArmSearchStop(int64_t deadlineMillis);

// Ends a search: no deadline and no stop, so probes run outside a tree search
// (the debug commands, the tests) are never cut.
void DisarmSearchStop();

// Moves the deadline of the running search (a ponderhit starts its clock),
// keeping any stop already raised. Safe from any thread.
inline void SetSearchDeadline(int64_t deadlineMillis) {
  stop_detail::deadlineMillis.store(deadlineMillis, std::memory_order_relaxed);
}

// Asks every running probe, and the driver, to end now. Safe from any thread.
inline void RequestSearchStop() { stop_detail::stopRaised.store(true, std::memory_order_relaxed); }

// True once a stop was requested or the deadline was seen to pass; reads no clock.
inline bool SearchStopped() { return stop_detail::stopRaised.load(std::memory_order_relaxed); }

// Reads the clock and raises the stop once the deadline has passed. Returns
// SearchStopped().
bool PollSearchDeadline();

// While one lives on a thread, the probes that thread runs are never cut. For
// the driver's quick valuation of root moves whose probes were cut, which only
// runs quiescence searches.
class CUncutProbes {
 public:
  CUncutProbes() { stop_detail::uncutProbes = true; }
  ~CUncutProbes() { stop_detail::uncutProbes = false; }
  CUncutProbes(const CUncutProbes&) = delete;
  CUncutProbes& operator=(const CUncutProbes&) = delete;
};

// The test the probe searches make at every node they count: true when the
// search must end now. `nodes` is the board's node counter.
inline bool ProbeMustStop(int32_t nodes) {
  if (stop_detail::uncutProbes) return false;
  return SearchStopped() || ((nodes & (kStopPollNodes - 1)) == 0 && PollSearchDeadline());
}

// The test after a child's search has returned: true when the search was cut
// and must unwind, storing nothing.
inline bool ProbeCut() { return SearchStopped() && !stop_detail::uncutProbes; }

}  // namespace search
