// Ending the searches early. One stop object per engine holds what ends a
// search: a stop asked for from outside (`stop`, `quit`, the end of input) and
// the probes' deadline on the monotonic clock. Every probe reaches it through
// its search context: the searches look at its flag at every node (one relaxed
// load) and at the clock every kStopPollNodes nodes; once it is raised they
// unwind at once, storing nothing, and the probe job drops the cut result.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace search {

// No deadline: only a stop request ends the probes early.
constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::max();
// A deadline long past: the first look at the clock raises the stop.
constexpr int64_t kPassedDeadline = 0;
// Probe nodes between two looks at the clock (a power of two).
constexpr int32_t kStopPollNodes = 2048;
static_assert((kStopPollNodes & (kStopPollNodes - 1)) == 0, "the node test is a mask");

}  // namespace search

class CSearchStop {
 public:
  // --- what the searches read ---

  // True once a stop was requested or the deadline was seen to pass; reads no clock.
  bool Stopped() const { return raised_.load(std::memory_order_relaxed); }
  // The test the probe searches make at every node they count: true when the
  // search must end now. `nodes` is the context's node counter.
  bool MustStop(int64_t nodes) {
    return Stopped() || ((nodes & (search::kStopPollNodes - 1)) == 0 && PollDeadline());
  }
  // Reads the clock and raises the stop once the deadline has passed. Returns Stopped().
  bool PollDeadline();

  // --- what the search's frame sets ---

  // A search starts its clock: the probes end once NowMillis (the monotonic
  // clock of core/) reaches `deadlineMillis` (kNoDeadline for none). A stop
  // raised for an earlier search is cleared; one requested for this search stays.
  void Arm(int64_t deadlineMillis);
  // The search has answered: no deadline and nothing raised, so that probes
  // run after it (the debug commands, the tests) are not cut. A request stays
  // until the next Begin or End.
  void Disarm();
  // Moves the deadline of the running search (a ponderhit starts its clock),
  // keeping any stop already raised. Safe from any thread.
  void SetDeadline(int64_t deadlineMillis) { deadline_.store(deadlineMillis, std::memory_order_relaxed); }

  // --- what the command reader asks for ---

  // `stop`, `quit` or the end of input: every running probe and the driver
  // end now. Safe from any thread.
  void Request();
  // True once a stop was requested for this search (a passed deadline is no request).
  bool Requested() const { return requested_.load(std::memory_order_acquire); }
  // A new search begins, stopped at once when `requested` (nobody could stop
  // it later); or, with false, a search has ended and the request is forgotten.
  void SetRequested(bool requested) { requested_.store(requested, std::memory_order_release); }

 private:
  // Arm and Request may meet from two threads: each writes its own flag before
  // it reads the other's (sequentially consistent), so a request is never lost.
  std::atomic<bool> raised_{false};
  std::atomic<bool> requested_{false};
  std::atomic<int64_t> deadline_{search::kNoDeadline};
};

// The stop of searches that nothing cuts: the debug commands, the tools, the
// tests, and the root's quick valuation of cut children. No deadline, never raised.
CSearchStop& NeverStop();
