// Worker threads that run the leaf probes of the best-first drivers.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "search/probe_setting.h"
#include "search/search_context.h"
#include "tree/node.h"

constexpr int kWorkerSlots = 256;
// Groups of probes that can be waited for one by one (the children of one
// expansion each); the default driver keeps at most this many in flight.
constexpr int kProbeGroups = 64;
// Marks a probe that belongs to no group: WaitForIdle waits for it.
constexpr int kNoProbeGroup = -1;

// How deep every leaf probe goes, as the `probedepth` option sets it: one
// probe setting for every probe, or automatic.
struct ProbeDepth {
  // The option value that selects the automatic depth: 1 to 3 plies chosen
  // from the move count of the probed node's parent. Every other value is
  // the number of a fixed probe setting.
  static constexpr int32_t kAutomaticOption = 0;
  bool automatic = false;
  CProbeSetting setting = kDefaultProbe;  // the probe setting when not automatic

  // The one-ply fixed-depth search, the start-up setting.
  static constexpr CProbeSetting kDefaultProbe = CProbeSetting(1);

  static ProbeDepth FromOption(int32_t value) {
    return value == kAutomaticOption ? ProbeDepth{true, kDefaultProbe} : ProbeDepth{false, CProbeSetting(value)};
  }
  // The probe setting for a probe of `node`.
  CProbeSetting SettingFor(const CNode& node) const;
};

// Probe setting of a child under automatic depth: deeper when its parent has
// few legal moves.
int AutomaticProbeDepth(int parentLegalMoves);

// Optimistic bound from a null-move probe result: mate scores are squeezed
// into a band above ordinary scores so that they still rank first.
int CompressNullMoveBound(int score);

class CWorkerPool;

// One slot of the pool. Slot 0 belongs to the thread that dispatches (the
// command thread): it runs probes there while it waits. Every other slot in
// use has a thread of its own. Each slot starts on a cache line of its own:
// the job fields and the node count one thread writes for every probe never
// share a line with the next slot's.
struct alignas(64) CWorker {
  CNode* jobNode = nullptr;
  uint8_t jobMode = 0;  // 0 value only, 1 value and optimistic bound
  CProbeSetting jobDepth = ProbeDepth::kDefaultProbe;  // the probe setting of the job
  CSearchContext context;
  // Probe nodes searched on this slot since start-up (the bench signature).
  int64_t probeNodes = 0;
  // Set while the slot's thread lives.
  std::atomic<uint8_t> running{0};
  pthread_t thread;
  CWorkerPool* pool = nullptr;
};

// The pool of worker slots and the probe depth every job uses. Probes wait in
// one queue; the pool's threads sleep on a condition variable while it is
// empty, and the dispatching thread runs queued probes itself while it waits
// for results, or sleeps while the others hold the last ones: no thread
// polls. The threads are started on demand and ended (joined) by Start and
// Stop, and when the pool goes.
class CWorkerPool {
 public:
  CWorkerPool() = default;
  ~CWorkerPool() { Stop(); }
  CWorkerPool(const CWorkerPool&) = delete;
  CWorkerPool& operator=(const CWorkerPool&) = delete;

  // Ends the running threads, then works with `count` workers (held to
  // 1 ... kWorkerSlots): the caller's thread on slot 0 and one thread for
  // each further slot, as many as the system grants.
  void Start(int count);
  // Hands the probe of `node` (mode 0 its value, 1 its value and optimistic
  // bound) at probeDepth to the pool and returns at once; with one worker it
  // runs on the caller's thread before the return. A probe in a group counts
  // toward that group's completion.
  void Dispatch(CNode* node, int mode, int group = kNoProbeGroup);
  // Dispatch for `count` nodes at once, in their order: the queue is locked
  // once for all of them, and the threads they need are woken together once
  // they are all queued, not one by one while the dispatcher still holds the
  // lock to queue the next.
  void DispatchAll(CNode* const* nodes, int count, int mode, int group = kNoProbeGroup);
  // Returns once every probe handed out so far has finished, the caller
  // running queued probes itself meanwhile.
  void WaitForIdle();
  // A free group, or kNoProbeGroup when all are in use.
  int OpenGroup();
  // No further probe joins the group: it finishes with its last probe.
  // Returns false when none of its probes is unfinished: the group is then
  // free again at once and no wait returns it.
  bool CloseGroup(int group);
  // Waits until a closed group has no unfinished probe, running queued probes
  // meanwhile, frees it and returns it; kNoProbeGroup when no closed group is
  // left to wait for.
  int WaitForGroup();
  // Ends and joins every thread; the worker count stays, and the next
  // dispatch starts the threads again.
  void Stop() { EndThreads(); }
  // Probe nodes searched on every slot so far.
  int64_t ProbeNodes() const;
  // Bytes the probe tables of the slots' boards take, or will take once
  // probes at probeDepth have run on every slot in use.
  int64_t ProbeTableBytes() const;
  // The probes of every slot end on `stop` (the engine's). A pool that is not
  // told keeps a stop that is never raised.
  void StopProbesBy(CSearchStop& stop);
  // Creates the tables the probes at probeDepth need on the slots in use,
  // before a search's clock starts, so that its first probes do not pay for
  // them; a table that cannot be had says so and the probes go on without one.
  void PrepareProbeTables();
  // Every slot's search context reads `weights` from now on.
  void UseWeights(const CEvalWeights& weights) {
    for (CWorker& slot : slots) slot.context.UseWeights(weights);
  }

  CWorker slots[kWorkerSlots];
  // The tree whose nodes the probes value: each probe rebuilds its node's
  // position from the tree's root.
  const CNodePool* tree = nullptr;
  int32_t workerCount = 1;
  bool started = false;
  // The probe depth of every job; the `probedepth` option sets it, 1 at start-up.
  ProbeDepth probeDepth;

 private:
  // Room for the children of every expansion in flight, many times over.
  static constexpr uint32_t kJobQueueSize = 4096;
  static_assert((kJobQueueSize & (kJobQueueSize - 1)) == 0, "the queue index wraps by a mask");

  struct ProbeJob {
    CNode* node;
    CProbeSetting depth = ProbeDepth::kDefaultProbe;
    uint8_t mode;
    int16_t group;
  };
  // A finished group stays taken until a wait has returned it.
  enum class GroupState : uint8_t { kFree, kOpen, kClosed, kFinished };

  static void* WorkerMain(void* slotPointer);
  void EndThreads();
  void RunJobOnSlot(CWorker& slot, const ProbeJob& job);
  // The helpers below run with `lock_` held.
  bool QueueEmpty() const { return head_ == tail_; }
  bool QueueFull() const { return tail_ - head_ == kJobQueueSize; }
  // Queues a job; the caller wakes a thread for it.
  void QueueJob(std::unique_lock<std::mutex>& held, const ProbeJob& job);
  // Wakes up to `wanted` sleeping threads that no earlier wake-up is meant for.
  void WakeSleepers(int wanted);
  void RunOneQueuedJob(std::unique_lock<std::mutex>& held);
  // The dispatcher's turn while it waits for results: a queued probe if there
  // is one, run here, else sleep until a worker finishes one.
  void HelpOrSleep(std::unique_lock<std::mutex>& held);
  void FinishJob(const ProbeJob& job);
  void GroupFinished(int group);

  // Threads started on slots 1 and up.
  int threadsStarted_ = 0;
  // Everything below is guarded by `lock_`; the slots' boards and job fields
  // are touched only by the slot's thread while it runs a job. The lock and
  // the queue begin a cache line of their own, apart from the last slot.
  alignas(64) std::mutex lock_;
  std::condition_variable jobWaiting_;    // the pool's threads sleep on it
  std::condition_variable jobsFinished_;  // the dispatcher sleeps on it
  ProbeJob jobs_[kJobQueueSize] = {};
  uint32_t head_ = 0;  // next job to take
  uint32_t tail_ = 0;  // next free place
  int32_t unfinished_ = 0;  // handed out and not yet finished, queued ones included
  int32_t sleepers_ = 0;
  int32_t wakesPending_ = 0;
  int32_t threadsAlive_ = 0;
  bool quit_ = false;
  bool dispatcherWaiting_ = false;
  GroupState groupState_[kProbeGroups] = {};
  int32_t groupRemaining_[kProbeGroups] = {};
  int16_t finishedGroups_[kProbeGroups] = {};
  int32_t finishedHead_ = 0;
  int32_t finishedCount_ = 0;
};

// Runs the job held in a slot on the calling thread.
void RunProbeJob(const CNodePool& tree, CWorker& slot);
