// Worker threads that run the leaf probes of the best-first drivers.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "board/board.h"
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
  CBoard board;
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

extern CWorker workers[kWorkerSlots];
extern int32_t workerCount;
extern bool poolStarted;
// The probe depth of every job; the `probedepth` option sets it, 1 at start-up.
extern ProbeDepth leafProbeDepth;

void StartWorkers(int count);
void* WorkerMain(void* slot);
// Probes `node` (mode 0 its value, 1 its value and optimistic bound) at
// leafProbeDepth, on the caller's thread with one worker, else on a free slot.
void DispatchProbe(CNode* node, int mode);
void WaitForIdleWorkers();
void RunProbeJob(CWorker& slot);
void StopWorkers();
