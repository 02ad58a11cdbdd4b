// The threads of Mode strong; see strong_threads.h.
#include "strong/strong_threads.h"

#include <algorithm>

CStrongThreads::CStrongThreads(const CEvalWeights& weights) : weights_(weights) { SetCount(1); }

CStrongThreads::~CStrongThreads() { EndHelpers(); }

void CStrongThreads::SetCount(int count) {
  count = std::clamp(count, 1, kMaxStrongThreads);
  if (count == Count()) return;
  WaitForHelpers();
  EndHelpers();
  searches_.resize(static_cast<size_t>(count));
  for (auto& search : searches_) {
    if (!search) search = std::make_unique<CStrongSearch>(table_, weights_);
    search->nodeTotal = &nodeTotal_;
    search->UseNetwork(network_);
  }
  quit_ = false;
  // A helper waits for the first search after its birth, even one that starts
  // before the helper has run at all.
  const uint64_t born = generation_;
  for (int i = 1; i < count; ++i) threads_.emplace_back([this, i, born] { HelperMain(*searches_[i], born); });
}

void CStrongThreads::UseNetwork(const nnue::CNetwork* network) {
  network_ = network;
  for (auto& search : searches_) search->UseNetwork(network);
}

void CStrongThreads::EndHelpers() {
  // A helper still searching stops first, then sees that it is to end.
  TellHelpersToStop();
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void CStrongThreads::Forget() {
  WaitForHelpers();
  table_.Clear();
  for (auto& search : searches_) search->ForgetHistories();
}

void CStrongThreads::ResizeTable(int32_t megabytes) {
  WaitForHelpers();
  table_.Resize(megabytes);
}

void CStrongThreads::StartHelpers(const CPosition& root, const StrongLimits& limits,
                                  const std::vector<uint64_t>& gameKeys, int halfmoves, CSearchStop& stop) {
  WaitForHelpers();
  table_.NewSearch();
  nodeTotal_.store(0, std::memory_order_relaxed);
  if (threads_.empty()) return;
  helperStop_.SetRequested(false);
  helperStop_.Arm(search::kNoDeadline);
  {
    std::lock_guard<std::mutex> guard(lock_);
    root_ = root;
    limits_ = limits;
    gameKeys_ = gameKeys;
    halfmoves_ = halfmoves;
    mainStop_ = &stop;
    searching_ = static_cast<int>(threads_.size());
    ++generation_;
  }
  wake_.notify_all();
}

void CStrongThreads::TellHelpersToStop() {
  if (!threads_.empty()) helperStop_.Request();
}

void CStrongThreads::WaitForHelpers() {
  std::unique_lock<std::mutex> guard(lock_);
  idle_.wait(guard, [this] { return searching_ == 0; });
}

int CStrongThreads::Searching() {
  std::lock_guard<std::mutex> guard(lock_);
  return searching_;
}

void CStrongThreads::HelperMain(CStrongSearch& search, uint64_t seen) {
  search.poolStop = &helperStop_;
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    wake_.wait(guard, [&] { return quit_ || generation_ != seen; });
    if (quit_) return;
    seen = generation_;
    search.gameKeys = gameKeys_;
    search.rootHalfmoves = halfmoves_;
    // The main search's stop ends every helper at once, not only after the
    // main search has unwound.
    search.stop = mainStop_;
    guard.unlock();
    search.Run(root_, limits_, nullptr, nullptr);
    guard.lock();
    if (--searching_ == 0) idle_.notify_all();
  }
}
