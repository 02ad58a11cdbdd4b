// What the command loop tells a running search from outside: stop now, the
// pondered move was played, the input has ended. The command reader sets these
// from its own thread while the driver searches; the driver reads them between
// expansions and, when an analysis search has nothing left to grow, sleeps on
// them until it may answer. The control owns the engine's one stop, which the
// probes of every search reach through their contexts.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "search/search_stop.h"

// How a search may end. A normal search ends on its own limits; an infinite
// one only on `stop`; a pondering one on `stop`, or continues on its clock
// after `ponderhit`.
enum class SearchMode { kNormal, kInfinite, kPonder };

class CSearchControl {
 public:
  // A new search starts: no stop yet. With `inputOpen` false nobody can send
  // `stop` any more, so an infinite or pondering search is stopped at once.
  void Begin(SearchMode mode, bool inputOpen);
  // The search is over: the control is back at rest (no stop, no ponder),
  // as the searches of the EPD runs and the bench expect it.
  void End();

  // The driver's clock starts: arms the probes' deadline `timeBudget` ms from
  // `now` when `timed` (from the ponderhit for a search that pondered; none
  // while it still ponders), none otherwise. A stop that came before stays.
  void ArmDeadline(bool timed, int32_t timeBudget, int64_t now);
  // The driver has answered: the probes' deadline is gone and nothing cuts
  // them, so that probes run after it (the debug commands, the tests) run
  // whole; a stop request stays until End.
  void DisarmDeadline() { stop_.Disarm(); }

  // `stop`, `quit` or the end of input: the search ends as soon as it can,
  // its probes cut.
  void RequestStop();
  // `stop` for the running `go`: true when the search had not yet chosen its
  // move (it is stopped now), false when it had, so that the stop is meant
  // for a search still to come.
  bool StopUnlessAnswered();
  // The search has chosen its move and prints it next: a stop from now on is
  // not for it.
  void MarkAnswered();
  // True once the running search has chosen its move.
  bool Answered();
  // `ponderhit`: a pondering search becomes a normal one, its clock starting
  // now. Nothing happens when no pondering search runs.
  void PonderHit(int64_t now);
  // The input has ended: an infinite or pondering search would wait forever.
  void InputEnded();

  bool StopRequested() const { return stop_.Requested(); }
  // True once the search must end: a stop request, or its deadline seen to pass.
  bool SearchStopped() const { return stop_.Stopped(); }
  // The stop the probes of the engine's searches read.
  CSearchStop& Stop() { return stop_; }
  // True while the search still ponders (no ponderhit yet).
  bool Pondering() const { return pondering_.load(std::memory_order_acquire); }
  // When the time budget started: the ponderhit for a search that pondered,
  // otherwise `searchStart`.
  int64_t BudgetStart(int64_t searchStart) const;

  // For an infinite or pondering search whose tree can grow no more: sleeps
  // until `stop` (or `ponderhit`) lets it answer. Returns at once otherwise.
  void HoldUntilReleased();
  // The same wait, at most `ms` milliseconds: true once released (or when
  // there was nothing to wait for), false when the time ran out first.
  bool HoldUntilReleasedFor(int64_t ms);

 private:
  bool MustHold() const;

  CSearchStop stop_;
  std::atomic<bool> pondering_{false};
  std::atomic<bool> infinite_{false};
  std::atomic<int64_t> ponderHitAt_{-1};
  // Set by MarkAnswered, cleared when a search begins or arms its clock.
  bool answered_ = false;
  // The budget the deadline counts once the clock runs; -1 when the search has
  // no clock (or has not armed it yet).
  int32_t armedBudget_ = -1;
  std::mutex lock_;
  std::condition_variable released_;
};

