// Worker threads that run the leaf probes of the best-first drivers.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "search/search_context.h"
#include "tree/node.h"

constexpr int kWorkerSlots = 256;

// How deep every leaf probe goes, as the `probedepth` option sets it: a fixed
// probe setting (-1 the quiet evaluation, 0 quiescence, 1 to 3 plies of
// fixed-depth search, 4 and more iterative deepening), or automatic.
struct ProbeDepth {
  // The option value that selects the automatic depth: 1 to 3 plies chosen
  // from the move count of the probed node's parent.
  static constexpr int32_t kAutomaticOption = 0;
  bool automatic = false;
  int32_t setting = 1;  // the probe setting when not automatic

  static ProbeDepth FromOption(int32_t value) {
    return value == kAutomaticOption ? ProbeDepth{true, 1} : ProbeDepth{false, value};
  }
  // The probe setting for a probe of `node`.
  int32_t SettingFor(const CNode& node) const;
};

// Probe setting of a child under automatic depth: deeper when its parent has
// few legal moves.
int AutomaticProbeDepth(int parentLegalMoves);

// Optimistic bound from a null-move probe result: mate scores are squeezed
// into a band above ordinary scores so that they still rank first.
int CompressNullMoveBound(int score);

struct CWorker {
  CNode* jobNode = nullptr;
  uint8_t jobMode = 0;  // 0 value only, 1 value and optimistic bound
  int32_t jobDepth = 1;  // the probe setting of the job
  SearchContext context;
  // Probe nodes searched on this slot since start-up (the bench signature).
  int64_t probeNodes = 0;
  std::atomic<uint8_t> running{0};
  std::atomic<uint8_t> idle{1};
  std::atomic<uint8_t> jobPosted{0};
  std::atomic<uint8_t> quit{0};
  pthread_cond_t wakeup;
  pthread_t thread;
  pthread_mutex_t lock;
};

// The pool of worker slots and the probe depth every job uses. The threads are
// started on demand and ended (joined) by Start and Stop, and when the pool goes.
class CWorkerPool {
 public:
  CWorkerPool() = default;
  ~CWorkerPool() { Stop(); }
  CWorkerPool(const CWorkerPool&) = delete;
  CWorkerPool& operator=(const CWorkerPool&) = delete;

  // Ends the running threads, then works with `count` workers (held to
  // 1 ... kWorkerSlots); with more than one, one thread per slot is started,
  // or as many as the system grants (one thread alone is not used).
  void Start(int count);
  // Probes `node` (mode 0 its value, 1 its value and optimistic bound) at
  // probeDepth, on the caller's thread with one worker, else on a free slot.
  void Dispatch(CNode* node, int mode);
  // Returns once every slot has finished its job.
  void WaitForIdle();
  // Ends and joins every thread; the worker count stays, and the next
  // dispatch starts the threads again.
  void Stop() { EndThreads(); }
  // Probe nodes searched on every slot so far.
  int64_t ProbeNodes() const;
  // Bytes the probe tables of the slots' boards take, or will take once
  // probes at probeDepth have run on every slot in use.
  int64_t ProbeTableBytes() const;
  // Creates the tables the probes at probeDepth need on the slots in use,
  // before a search's clock starts, so that its first probes do not pay for
  // them; a table that cannot be had says so and the probes go on without one.
  void PrepareProbeTables();

  CWorker slots[kWorkerSlots];
  int32_t workerCount = 1;
  bool started = false;
  // The probe depth of every job; the `probedepth` option sets it, 1 at start-up.
  ProbeDepth probeDepth;

 private:
  void EndThreads();
  // Slots that own a live thread (and an initialised mutex and condition).
  int threadsStarted_ = 0;
};

// Runs the job posted to a slot on the calling thread.
void RunProbeJob(CWorker& slot);
