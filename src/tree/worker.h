// Worker threads that run the leaf probes of the best-first drivers.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "board/board.h"
#include "tree/node.h"

constexpr int kWorkerSlots = 256;
// Groups of probes that can be waited for one by one (the children of one
// expansion each); the default driver keeps at most this many in flight.
constexpr int kProbeGroups = 64;
// Marks a probe that belongs to no group: WaitForIdleWorkers waits for it.
constexpr int kNoProbeGroup = -1;

// One slot of the pool. Slot 0 belongs to the thread that dispatches (the
// command thread): it runs probes there while it waits. Every other slot in
// use has a thread of its own.
struct CWorker {
  CNode* jobNode = nullptr;
  uint8_t jobMode = 0;  // 0 value only, 1 value and optimistic bound
  int32_t jobDepth = 0;  // 0 = automatic
  CBoard board;
  // Probe nodes searched on this slot since start-up (the bench signature).
  int64_t probeNodes = 0;
  // Set while the slot's thread lives.
  std::atomic<uint8_t> running{0};
  pthread_t thread;
};

extern CWorker workers[kWorkerSlots];
extern int32_t workerCount;
extern bool poolStarted;

// Ends the running threads, then works with `count` workers (held to
// 1 ... kWorkerSlots): the caller's thread on slot 0 and one thread for each
// further slot, as many as the system grants.
void StartWorkers(int count);
// Hands the probe of `node` to the pool (mode 0 its value, 1 its value and
// optimistic bound; depth 0 automatic) and returns at once; with one worker
// the probe runs on the caller's thread before the return. A probe in a
// group counts toward that group's completion.
void DispatchProbe(CNode* node, int mode, int depth, int group = kNoProbeGroup);
// Returns once every probe handed out so far has finished, the caller running
// queued probes itself meanwhile; it sleeps while the others finish theirs.
void WaitForIdleWorkers();
// A free group, or kNoProbeGroup when all are in use.
int OpenProbeGroup();
// No further probe joins the group: it finishes with its last probe. Returns
// false when none of its probes is unfinished: the group is then free again
// at once and no wait returns it.
bool CloseProbeGroup(int group);
// Waits until a closed group has no unfinished probe, running queued probes
// meanwhile, frees it and returns it; kNoProbeGroup when no closed group is
// left to wait for.
int WaitForProbeGroup();
// Runs the job held in a slot on the calling thread.
void RunProbeJob(CWorker& slot);
// Ends and joins every thread; the worker count stays, and the next dispatch
// starts the threads again.
void StopWorkers();
