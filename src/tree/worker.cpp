// The worker pool that runs the leaf probes. Probes wait in one queue; the
// pool's threads sleep on a condition variable while it is empty, and the
// dispatching thread runs queued probes itself while it waits for results, or
// sleeps when the others hold the last ones. No thread polls.
#include "tree/worker.h"

#include <memory>

#include "board/types.h"
#include "core/invariant.h"
#include "search/transtable.h"

namespace {

constexpr int kFewMovesForDepth3 = 9;
constexpr int kFewMovesForDepth2 = 18;
constexpr int kNullBoundBase = 5000;
constexpr int kNullBoundStep = 70;
// The slot of the dispatching thread.
constexpr int kDispatcherSlot = 0;

// Probe of the position with the side to move passed: the score of the side
// that moved into the node if it could move twice.
int NullMoveProbe(CSearchContext& context, CProbeSetting setting) {
  NullMoveUndo pass;
  context.position.MakeNullMove(pass);
  const int score = -context.ProbeSearch(setting);
  context.position.UnmakeNullMove(pass);
  return score;
}

}  // namespace

int AutomaticProbeDepth(int parentLegalMoves) {
  if (parentLegalMoves <= kFewMovesForDepth3) return 3;
  if (parentLegalMoves <= kFewMovesForDepth2) return 2;
  return 1;
}

int CompressNullMoveBound(int score) {
  if (score > kMateBound) return kNullBoundBase + kNullBoundStep * (kMateScore + 1 - score);
  if (score < -kMateBound) return kNullBoundStep * (score + kMateScore - 1) - kNullBoundBase;
  return score;
}

CProbeSetting ProbeDepth::SettingFor(const CNode& node) const {
  if (!automatic) return setting;
  // Without a parent the number of moves before the node is unknown: the
  // default one-ply probe is used.
  return node.parent != nullptr ? CProbeSetting(AutomaticProbeDepth(node.parent->status)) : kDefaultProbe;
}

void CWorkerPool::RunJobOnSlot(CWorker& slot, const ProbeJob& job) {
  slot.jobNode = job.node;
  slot.jobMode = job.mode;
  slot.jobDepth = job.depth;
  RunProbeJob(*tree, slot);
}

void CWorkerPool::GroupFinished(int group) {
  QUILLMARE_ASSERT(finishedCount_ < kProbeGroups);
  groupState_[group] = GroupState::kFinished;
  finishedGroups_[(finishedHead_ + finishedCount_) % kProbeGroups] = static_cast<int16_t>(group);
  ++finishedCount_;
}

// Books a finished job and wakes the dispatcher when it waits for what this
// job completed.
void CWorkerPool::FinishJob(const ProbeJob& job) {
  // Every job is finished once, and only a job of an open or closed group counts toward it.
  QUILLMARE_ASSERT(unfinished_ > 0);
  QUILLMARE_ASSERT(job.group == kNoProbeGroup ||
                   (groupRemaining_[job.group] > 0 && (groupState_[job.group] == GroupState::kOpen ||
                                                       groupState_[job.group] == GroupState::kClosed)));
  --unfinished_;
  bool wake = unfinished_ == 0;
  if (job.group != kNoProbeGroup && --groupRemaining_[job.group] == 0 &&
      groupState_[job.group] == GroupState::kClosed) {
    GroupFinished(job.group);
    wake = true;
  }
  if (wake && dispatcherWaiting_) jobsFinished_.notify_one();
}

// Takes the oldest queued job, runs it on the dispatcher's slot without the
// lock, and books it.
void CWorkerPool::RunOneQueuedJob(std::unique_lock<std::mutex>& held) {
  const ProbeJob job = jobs_[head_++ & (kJobQueueSize - 1)];
  held.unlock();
  RunJobOnSlot(slots[kDispatcherSlot], job);
  held.lock();
  FinishJob(job);
}

void CWorkerPool::QueueJob(std::unique_lock<std::mutex>& held, const ProbeJob& job) {
  // A full queue is drained by the dispatcher itself, one job at a time.
  while (QueueFull()) RunOneQueuedJob(held);
  QUILLMARE_ASSERT(job.node != nullptr &&
                   (job.group == kNoProbeGroup || groupState_[job.group] == GroupState::kOpen));
  jobs_[tail_++ & (kJobQueueSize - 1)] = job;
  ++unfinished_;
  if (job.group != kNoProbeGroup) ++groupRemaining_[job.group];
}

void CWorkerPool::WakeSleepers(int wanted) {
  for (; wanted > 0 && sleepers_ > wakesPending_; --wanted) {
    ++wakesPending_;
    jobWaiting_.notify_one();
  }
  // No thread is woken twice, and none that does not sleep.
  QUILLMARE_ASSERT(wakesPending_ >= 0 && wakesPending_ <= sleepers_ && sleepers_ <= threadsAlive_);
}

// The life of one pool thread: take queued jobs, sleep while there are none.
void* CWorkerPool::WorkerMain(void* slotPointer) {
  CWorker& slot = *static_cast<CWorker*>(slotPointer);
  CWorkerPool& pool = *slot.pool;
  std::unique_lock<std::mutex> held(pool.lock_);
  slot.running.store(1, std::memory_order_release);
  ++pool.threadsAlive_;
  pool.jobsFinished_.notify_all();
  for (;;) {
    while (pool.QueueEmpty() && !pool.quit_) {
      ++pool.sleepers_;
      pool.jobWaiting_.wait(held);
      --pool.sleepers_;
      if (pool.wakesPending_ > 0) --pool.wakesPending_;
    }
    if (pool.quit_) break;
    const ProbeJob job = pool.jobs_[pool.head_++ & (kJobQueueSize - 1)];
    held.unlock();
    pool.RunJobOnSlot(slot, job);
    held.lock();
    pool.FinishJob(job);
  }
  --pool.threadsAlive_;
  slot.running.store(0, std::memory_order_release);
  return nullptr;
}

// Asks every thread to end and joins them all, so that no slot keeps a
// thread afterwards. The pool is idle whenever this runs.
void CWorkerPool::EndThreads() {
  {
    std::lock_guard<std::mutex> held(lock_);
    quit_ = true;
    jobWaiting_.notify_all();
  }
  for (int i = 1; i <= threadsStarted_; ++i) pthread_join(slots[i].thread, nullptr);
  std::lock_guard<std::mutex> held(lock_);
  quit_ = false;
  sleepers_ = 0;
  wakesPending_ = 0;
  threadsStarted_ = 0;
  started = false;
}

void CWorkerPool::Start(int count) {
  EndThreads();
  workerCount = count < 1 ? 1 : count > kWorkerSlots ? kWorkerSlots : count;
  if (workerCount == 1) return;  // probes run on the caller's thread
  for (int i = 1; i < workerCount; ++i) {
    CWorker& slot = slots[i];
    slot.jobNode = nullptr;
    slot.pool = this;
    // The system may refuse a thread: the pool works with the ones it has.
    if (pthread_create(&slot.thread, nullptr, WorkerMain, &slot) != 0) break;
    ++threadsStarted_;
  }
  workerCount = threadsStarted_ + 1;
  if (threadsStarted_ == 0) return;
  started = true;
  // Every thread is in the pool, with its running flag set, before the first
  // probe is handed out.
  std::unique_lock<std::mutex> held(lock_);
  jobsFinished_.wait(held, [this] { return threadsAlive_ == threadsStarted_; });
}

void CWorkerPool::Dispatch(CNode* node, int mode, int group) { DispatchAll(&node, 1, mode, group); }

void CWorkerPool::DispatchAll(CNode* const* nodes, int count, int mode, int group) {
  if (workerCount > 1 && !started) Start(workerCount);
  auto jobFor = [&](CNode* node) {
    return ProbeJob{node, probeDepth.SettingFor(*node), static_cast<uint8_t>(mode), static_cast<int16_t>(group)};
  };
  auto probed = [](const CNode* node) { return node != nullptr; };
  if (workerCount <= 1) {
    for (int i = 0; i < count; ++i)
      if (probed(nodes[i])) RunJobOnSlot(slots[kDispatcherSlot], jobFor(nodes[i]));
    return;
  }
  std::unique_lock<std::mutex> held(lock_);
  int queued = 0;
  for (int i = 0; i < count; ++i) {
    if (!probed(nodes[i])) continue;
    QueueJob(held, jobFor(nodes[i]));
    ++queued;
  }
  WakeSleepers(queued);
}

void CWorkerPool::HelpOrSleep(std::unique_lock<std::mutex>& held) {
  if (!QueueEmpty()) {
    RunOneQueuedJob(held);
    return;
  }
  dispatcherWaiting_ = true;
  jobsFinished_.wait(held);
  dispatcherWaiting_ = false;
}

void CWorkerPool::WaitForIdle() {
  std::unique_lock<std::mutex> held(lock_);
  while (unfinished_ > 0) HelpOrSleep(held);
  // Nothing handed out is left: the queue is empty and every group's probes are in.
  QUILLMARE_ASSERT(unfinished_ == 0 && QueueEmpty());
}

int CWorkerPool::OpenGroup() {
  std::lock_guard<std::mutex> held(lock_);
  for (int group = 0; group < kProbeGroups; ++group) {
    if (groupState_[group] != GroupState::kFree) continue;
    groupState_[group] = GroupState::kOpen;
    groupRemaining_[group] = 0;
    return group;
  }
  return kNoProbeGroup;
}

bool CWorkerPool::CloseGroup(int group) {
  if (group == kNoProbeGroup) return false;
  std::lock_guard<std::mutex> held(lock_);
  if (groupRemaining_[group] == 0) {
    groupState_[group] = GroupState::kFree;
    return false;
  }
  groupState_[group] = GroupState::kClosed;
  return true;
}

int CWorkerPool::WaitForGroup() {
  std::unique_lock<std::mutex> held(lock_);
  for (;;) {
    if (finishedCount_ > 0) {
      const int group = finishedGroups_[finishedHead_];
      finishedHead_ = (finishedHead_ + 1) % kProbeGroups;
      --finishedCount_;
      groupState_[group] = GroupState::kFree;
      return group;
    }
    // Only a closed group can finish.
    bool anyClosed = false;
    for (const GroupState state : groupState_) anyClosed = anyClosed || state == GroupState::kClosed;
    if (!anyClosed) return kNoProbeGroup;
    HelpOrSleep(held);
  }
}

void RunProbeJob(const CNodePool& tree, CWorker& slot) {
  if (slot.jobNode == nullptr) return;
  // Past the deadline, or stopped: the job leaves the node as it found it, and
  // so does a probe that was cut while it ran.
  if (slot.context.stop->PollDeadline()) return;
  CNode& node = *slot.jobNode;
  CSearchContext& context = slot.context;
  RebuildNodePosition(tree, &node, context.position);

  if (node.probedValue == kNoValue) {
    context.nodes = 0;
    const int value = context.ProbeSearch(slot.jobDepth);
    slot.probeNodes += context.nodes;
    if (context.stop->Stopped()) return;
    node.value = value;
    node.probedValue = value;
  }
  if (slot.jobMode == 0) return;

  const int value = node.value;
  if (IsTreeMateValue(value)) {
    node.optimistic = value;
  } else if (context.position.InCheck()) {
    node.optimistic = context.InCheckEstimate();
  } else {
    const int bound = CompressNullMoveBound(NullMoveProbe(context, slot.jobDepth));
    if (!context.stop->Stopped()) node.optimistic = bound;
  }
}

int64_t CWorkerPool::ProbeNodes() const {
  int64_t total = 0;
  for (const CWorker& slot : slots) total += slot.probeNodes;
  return total;
}

namespace {

// The deepest probe setting a job can get: automatic depth stays within fixed-depth searches.
CProbeSetting DeepestSetting(const ProbeDepth& depth) {
  return depth.automatic ? ProbeDepth::kDefaultProbe : depth.setting;
}

}  // namespace

int64_t CWorkerPool::ProbeTableBytes() const {
  const int inUse = workerCount > 1 ? workerCount : 1;
  const bool deep = DeepestSetting(probeDepth).UsesTable();
  int64_t bytes = 0;
  for (int i = 0; i < kWorkerSlots; ++i) {
    const CTransTable* table = slots[i].context.transTable.get();
    if (table != nullptr) {
      bytes += table->bucketCount > 0 ? CTransTable::BlockBytes(table->bucketCount) : 0;
    } else if (i < inUse && deep) {
      bytes += CTransTable::BlockBytes(CTransTable::kSearchBucketCount);
    }
  }
  return bytes;
}

void CWorkerPool::StopProbesBy(CSearchStop& stop) {
  for (CWorker& slot : slots) slot.context.stop = &stop;
}

void CWorkerPool::PrepareProbeTables() {
  if (!DeepestSetting(probeDepth).UsesTable()) return;
  const int inUse = workerCount > 1 ? workerCount : 1;
  for (int i = 0; i < inUse; ++i) {
    CSearchContext& context = slots[i].context;
    if (context.transTable == nullptr) {
      context.transTable = std::make_unique<CTransTable>(CTransTable::kSearchBucketCount);
    } else if (context.transTable->bucketCount == 0) {
      context.transTable->Resize(CTransTable::kSearchBucketCount);  // another try; it says when it fails
    }
  }
}
