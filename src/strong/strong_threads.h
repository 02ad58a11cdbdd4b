// CStrongThreads: the threads of Mode strong. One search object per thread,
// each with its own position, stack, histories, killers and counter moves,
// over the one table they share. The calling thread runs the first search
// (the driver's: the clock, the progress lines, the answer); the helpers
// search the same root with the same limits and sleep on a condition variable
// between searches. Resized, cleared and handed a new root only between
// searches.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/position.h"
#include "eval/eval_weights.h"
#include "search/search_stop.h"
#include "strong/strong_search.h"
#include "strong/strong_table.h"

// The most threads a strong search runs on.
constexpr int kMaxStrongThreads = 256;

class CStrongThreads {
 public:
  // One thread (the caller's) until SetCount says otherwise; every search
  // evaluates with `weights`.
  explicit CStrongThreads(const CEvalWeights& weights);
  ~CStrongThreads();
  CStrongThreads(const CStrongThreads&) = delete;
  CStrongThreads& operator=(const CStrongThreads&) = delete;

  // `count` threads (held to 1 ... kMaxStrongThreads): the caller's and
  // count - 1 helpers, started or ended and joined here.
  void SetCount(int count);
  int Count() const { return static_cast<int>(searches_.size()); }

  CStrongTable& Table() { return table_; }
  const CStrongTable& Table() const { return table_; }
  // The search the calling thread runs; its node count is the shared one.
  CStrongSearch& Main() { return *searches_[0]; }
  // The search of thread `index` (0 the caller's).
  const CStrongSearch& SearchOf(int index) const { return *searches_[index]; }

  // Every thread's search scores with `network` (its own accumulators), or
  // with the hand-written evaluation when it is null. Between searches only.
  void UseNetwork(const nnue::CNetwork* network);
  // ucinewgame and Clear Hash: the table and every thread's histories,
  // killers and counter moves are forgotten.
  void Forget();
  // Hash: the table's size in megabytes (CStrongTable::Resize).
  void ResizeTable(int32_t megabytes);

  // A search of `root` begins: the table's age moves on, the shared node
  // count starts at 0, and the helpers wake and search `root` (after
  // `gameKeys`, with `halfmoves` on the fifty-move counter) under `limits`
  // until `stop` (the main search's: stop, quit, the clock) is raised or
  // StopHelpers is called. The caller then runs Main() itself.
  void StartHelpers(const CPosition& root, const StrongLimits& limits, const std::vector<uint64_t>& gameKeys,
                    int halfmoves, CSearchStop& stop);
  // The main search has ended: every helper stops, and this returns once all
  // are asleep again with their nodes counted. Or in two steps: tell them
  // (the answer need not wait for them), then wait for them (before anything
  // touches the table or the threads again).
  void StopHelpers() {
    TellHelpersToStop();
    WaitForHelpers();
  }
  void TellHelpersToStop();
  void WaitForHelpers();
  // The nodes of every thread of the running (or last) search, read on the
  // thread that runs Main() or between searches.
  int64_t TotalNodes() const { return Main().TotalNodes(); }
  // The same from any thread while they search: each thread's nodes up to
  // its last 1024.
  int64_t CountedNodes() const { return nodeTotal_.load(std::memory_order_relaxed); }
  // Helpers searching now; for the tests.
  int Searching();

 private:
  const CStrongSearch& Main() const { return *searches_[0]; }
  // `seen`: the last search started before the helper was.
  void HelperMain(CStrongSearch& search, uint64_t seen);
  void EndHelpers();

  const CEvalWeights& weights_;
  const nnue::CNetwork* network_ = nullptr;
  CStrongTable table_;
  // Every search, the caller's first; the helpers' threads in the same order from 1.
  std::vector<std::unique_ptr<CStrongSearch>> searches_;
  std::vector<std::thread> threads_;
  std::atomic<int64_t> nodeTotal_{0};
  // What ends the helpers besides the main search's stop: raised once the
  // main search is over.
  CSearchStop helperStop_;
  CSearchStop* mainStop_ = &NeverStop();

  // The job of the helpers, written by the caller under lock_ before it
  // wakes them, and read by them only while it searches.
  CPosition root_;
  StrongLimits limits_;
  std::vector<uint64_t> gameKeys_;
  int halfmoves_ = 0;

  std::mutex lock_;
  std::condition_variable wake_;  // the helpers sleep on it
  std::condition_variable idle_;  // StopHelpers waits on it
  uint64_t generation_ = 0;       // one more for every search started
  int searching_ = 0;             // helpers not yet back asleep
  bool quit_ = false;
};
