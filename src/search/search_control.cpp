// The control of the running search.
#include "search/search_control.h"

void CSearchControl::Begin(SearchMode mode, bool inputOpen) {
  std::lock_guard<std::mutex> guard(lock_);
  ponderHitAt_.store(-1, std::memory_order_relaxed);
  armedBudget_ = -1;
  answered_ = false;
  infinite_.store(mode == SearchMode::kInfinite, std::memory_order_relaxed);
  pondering_.store(mode == SearchMode::kPonder, std::memory_order_relaxed);
  // Without input nobody can release an analysis search: it ends at once.
  stop_.SetRequested(mode != SearchMode::kNormal && !inputOpen);
}

void CSearchControl::ArmDeadline(bool timed, int32_t timeBudget, int64_t now) {
  std::lock_guard<std::mutex> guard(lock_);
  armedBudget_ = timed ? timeBudget : -1;
  answered_ = false;
  int64_t deadline = search::kNoDeadline;
  if (timed && !pondering_.load(std::memory_order_relaxed)) deadline = BudgetStart(now) + timeBudget;
  // Arming clears the stop of an earlier search; one meant for this search stays.
  stop_.Arm(deadline);
}

void CSearchControl::End() {
  std::lock_guard<std::mutex> guard(lock_);
  infinite_.store(false, std::memory_order_relaxed);
  pondering_.store(false, std::memory_order_relaxed);
  ponderHitAt_.store(-1, std::memory_order_relaxed);
  armedBudget_ = -1;
  stop_.SetRequested(false);
  // A stop that came after the driver had finished must not cut the probes of
  // the debug commands that may follow.
  stop_.Disarm();
}

void CSearchControl::RequestStop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_.Request();
  }
  released_.notify_all();
}

bool CSearchControl::StopUnlessAnswered() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (answered_) return false;
    stop_.Request();
  }
  released_.notify_all();
  return true;
}

void CSearchControl::MarkAnswered() {
  std::lock_guard<std::mutex> guard(lock_);
  answered_ = true;
}

bool CSearchControl::Answered() {
  std::lock_guard<std::mutex> guard(lock_);
  return answered_;
}

void CSearchControl::PonderHit(int64_t now) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!pondering_.load(std::memory_order_relaxed)) return;
    ponderHitAt_.store(now, std::memory_order_relaxed);
    pondering_.store(false, std::memory_order_release);
    // The clock runs from now: the probes are cut once the budget is spent.
    if (armedBudget_ >= 0) stop_.SetDeadline(now + armedBudget_);
  }
  released_.notify_all();
}

void CSearchControl::InputEnded() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!infinite_.load(std::memory_order_relaxed) && !pondering_.load(std::memory_order_relaxed)) return;
    stop_.Request();
  }
  released_.notify_all();
}

int64_t CSearchControl::BudgetStart(int64_t searchStart) const {
  const int64_t hit = ponderHitAt_.load(std::memory_order_acquire);
  return hit >= 0 ? hit : searchStart;
}

bool CSearchControl::MustHold() const {
  return !stop_.Requested() &&
         (infinite_.load(std::memory_order_acquire) || pondering_.load(std::memory_order_acquire));
}

void CSearchControl::HoldUntilReleased() {
  std::unique_lock<std::mutex> guard(lock_);
  released_.wait(guard, [this] { return !MustHold(); });
}

bool CSearchControl::HoldUntilReleasedFor(int64_t ms) {
  std::unique_lock<std::mutex> guard(lock_);
  return released_.wait_for(guard, std::chrono::milliseconds(ms), [this] { return !MustHold(); });
}
