// Worker threads that run the leaf probes of the best-first drivers.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "tree/node.h"

constexpr int kWorkerSlots = 256;

struct CWorker {
  CNode* jobNode = nullptr;
  uint8_t jobMode = 0;  // 0 value only, 1 value and optimistic bound
  int32_t jobDepth = 0;  // 0 = automatic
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

void StartWorkers(int count);
void* WorkerMain(void* slot);
void DispatchProbe(CNode* node, int mode, int depth);
void WaitForIdleWorkers();
void RunProbeJob(CWorker& slot);
void StopWorkers();

// Bytes the probe tables of the worker boards take, or will take once probes
// of `probeDepth` have run on every slot in use.
int64_t ProbeTableBytes(int probeDepth);
// Creates the tables the probes of `probeDepth` need on the slots in use
// before the search starts, so that the first probes do not pay for them; a
// table that cannot be allocated is reported and the probes go on without it.
void PrepareProbeTables(int probeDepth);
