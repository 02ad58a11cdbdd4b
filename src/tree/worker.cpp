// The worker pool that runs the leaf probes. Probes wait in one queue; the
// pool's threads sleep on a condition variable while it is empty, and the
// dispatching thread runs queued probes itself while it waits for results, or
// sleeps when the others hold the last ones. No thread polls.
#include "tree/worker.h"

#include <condition_variable>
#include <mutex>

#include "board/types.h"
#include "tree/tree_common.h"

CWorker workers[kWorkerSlots];
int32_t workerCount = 1;
bool poolStarted = false;

namespace {

// Room for the children of every expansion in flight, many times over.
constexpr uint32_t kJobQueueSize = 4096;
static_assert((kJobQueueSize & (kJobQueueSize - 1)) == 0, "the queue index wraps by a mask");
// The slot of the dispatching thread.
constexpr int kDispatcherSlot = 0;

struct CProbeJob {
  CNode* node;
  int32_t depth;
  uint8_t mode;
  int16_t group;
};

// A finished group stays taken until a wait has returned it.
enum class GroupState : uint8_t { kFree, kOpen, kClosed, kFinished };

// Everything below is guarded by `lock`, except the slots' own boards and
// job fields, which only the slot's thread touches while it runs a job.
struct CProbeQueue {
  std::mutex lock;
  std::condition_variable jobWaiting;    // the pool's threads sleep on it
  std::condition_variable jobsFinished;  // the dispatcher sleeps on it
  CProbeJob jobs[kJobQueueSize];
  uint32_t head = 0;  // next job to take
  uint32_t tail = 0;  // next free place
  int32_t unfinished = 0;  // posted and not yet finished, queued ones included
  int32_t sleepers = 0;
  int32_t wakesPending = 0;
  int32_t threadsAlive = 0;
  bool quit = false;
  bool dispatcherWaiting = false;
  GroupState groupState[kProbeGroups] = {};
  int32_t groupRemaining[kProbeGroups] = {};
  int16_t finishedGroups[kProbeGroups] = {};
  int32_t finishedHead = 0;
  int32_t finishedCount = 0;

  bool Empty() const { return head == tail; }
  bool Full() const { return tail - head == kJobQueueSize; }
};

CProbeQueue queue;
// Threads started on slots 1 and up.
int threadsStarted = 0;

// Probe of the position with the side to move passed: the score of the side
// that moved into the node if it could move twice.
int NullMoveProbe(CBoard& board) {
  const int savedSide = board.sideToMove;
  const int savedEnPassant = board.enPassantCell;
  board.sideToMove = Opponent(savedSide);
  board.enPassantCell = 0;
  const int score = -board.ProbeSearch();
  board.sideToMove = savedSide;
  board.enPassantCell = savedEnPassant;
  return score;
}

void RunJobOnSlot(CWorker& slot, const CProbeJob& job) {
  slot.jobNode = job.node;
  slot.jobMode = job.mode;
  slot.jobDepth = job.depth;
  RunProbeJob(slot);
}

// With the lock held.
void GroupFinished(int group) {
  queue.groupState[group] = GroupState::kFinished;
  queue.finishedGroups[(queue.finishedHead + queue.finishedCount) % kProbeGroups] = static_cast<int16_t>(group);
  ++queue.finishedCount;
}

// With the lock held: books a finished job and wakes the dispatcher when it
// waits for what this job completed.
void FinishJob(const CProbeJob& job) {
  --queue.unfinished;
  bool wake = queue.unfinished == 0;
  if (job.group != kNoProbeGroup && --queue.groupRemaining[job.group] == 0 &&
      queue.groupState[job.group] == GroupState::kClosed) {
    GroupFinished(job.group);
    wake = true;
  }
  if (wake && queue.dispatcherWaiting) queue.jobsFinished.notify_one();
}

// With the lock held (through `held`): takes the oldest queued job, runs it
// on the dispatcher's slot without the lock, and books it.
void RunOneQueuedJob(std::unique_lock<std::mutex>& held) {
  const CProbeJob job = queue.jobs[queue.head++ & (kJobQueueSize - 1)];
  held.unlock();
  RunJobOnSlot(workers[kDispatcherSlot], job);
  held.lock();
  FinishJob(job);
}

void* WorkerMain(void* slotPointer) {
  CWorker& slot = *static_cast<CWorker*>(slotPointer);
  std::unique_lock<std::mutex> held(queue.lock);
  slot.running.store(1, std::memory_order_release);
  ++queue.threadsAlive;
  queue.jobsFinished.notify_all();
  for (;;) {
    while (queue.Empty() && !queue.quit) {
      ++queue.sleepers;
      queue.jobWaiting.wait(held);
      --queue.sleepers;
      if (queue.wakesPending > 0) --queue.wakesPending;
    }
    if (queue.quit) break;
    const CProbeJob job = queue.jobs[queue.head++ & (kJobQueueSize - 1)];
    held.unlock();
    RunJobOnSlot(slot, job);
    held.lock();
    FinishJob(job);
  }
  --queue.threadsAlive;
  slot.running.store(0, std::memory_order_release);
  return nullptr;
}

// Asks every thread to end and joins them all, so that no slot keeps a
// thread afterwards. The pool is idle whenever this runs.
void EndThreads() {
  {
    std::lock_guard<std::mutex> held(queue.lock);
    queue.quit = true;
    queue.jobWaiting.notify_all();
  }
  for (int i = 1; i <= threadsStarted; ++i) pthread_join(workers[i].thread, nullptr);
  std::lock_guard<std::mutex> held(queue.lock);
  queue.quit = false;
  queue.sleepers = 0;
  queue.wakesPending = 0;
  threadsStarted = 0;
  poolStarted = false;
}

// With the lock held: queues a job and wakes a sleeping thread for it.
void PushJob(std::unique_lock<std::mutex>& held, const CProbeJob& job) {
  // A full queue is drained by the dispatcher itself, one job at a time.
  while (queue.Full()) RunOneQueuedJob(held);
  queue.jobs[queue.tail++ & (kJobQueueSize - 1)] = job;
  ++queue.unfinished;
  if (job.group != kNoProbeGroup) ++queue.groupRemaining[job.group];
  if (queue.sleepers > queue.wakesPending) {
    ++queue.wakesPending;
    queue.jobWaiting.notify_one();
  }
}

}  // namespace

void StartWorkers(int count) {
  EndThreads();
  workerCount = count < 1 ? 1 : count > kWorkerSlots ? kWorkerSlots : count;
  if (workerCount == 1) return;  // probes run on the caller's thread
  for (int i = 1; i < workerCount; ++i) {
    CWorker& slot = workers[i];
    slot.jobNode = nullptr;
    // The system may refuse a thread: the pool works with the ones it has.
    if (pthread_create(&slot.thread, nullptr, WorkerMain, &slot) != 0) break;
    ++threadsStarted;
  }
  workerCount = threadsStarted + 1;
  if (threadsStarted == 0) return;
  poolStarted = true;
  // Every thread is asleep in the pool, with its running flag set, before the
  // first probe is handed out.
  std::unique_lock<std::mutex> held(queue.lock);
  queue.jobsFinished.wait(held, [] { return queue.threadsAlive == threadsStarted; });
}

void DispatchProbe(CNode* node, int mode, int depth, int group) {
  if (node == nullptr || node->position[0] == '\0') return;
  const CProbeJob job{node, depth, static_cast<uint8_t>(mode), static_cast<int16_t>(group)};
  if (workerCount > 1 && !poolStarted) StartWorkers(workerCount);
  if (workerCount <= 1) {
    RunJobOnSlot(workers[kDispatcherSlot], job);
    return;
  }
  std::unique_lock<std::mutex> held(queue.lock);
  PushJob(held, job);
}

void WaitForIdleWorkers() {
  std::unique_lock<std::mutex> held(queue.lock);
  while (queue.unfinished > 0) {
    if (!queue.Empty()) {
      RunOneQueuedJob(held);
      continue;
    }
    queue.dispatcherWaiting = true;
    queue.jobsFinished.wait(held);
    queue.dispatcherWaiting = false;
  }
}

int OpenProbeGroup() {
  std::lock_guard<std::mutex> held(queue.lock);
  for (int group = 0; group < kProbeGroups; ++group) {
    if (queue.groupState[group] != GroupState::kFree) continue;
    queue.groupState[group] = GroupState::kOpen;
    queue.groupRemaining[group] = 0;
    return group;
  }
  return kNoProbeGroup;
}

bool CloseProbeGroup(int group) {
  if (group == kNoProbeGroup) return false;
  std::lock_guard<std::mutex> held(queue.lock);
  if (queue.groupRemaining[group] == 0) {
    queue.groupState[group] = GroupState::kFree;
    return false;
  }
  queue.groupState[group] = GroupState::kClosed;
  return true;
}

int WaitForProbeGroup() {
  std::unique_lock<std::mutex> held(queue.lock);
  for (;;) {
    if (queue.finishedCount > 0) {
      const int group = queue.finishedGroups[queue.finishedHead];
      queue.finishedHead = (queue.finishedHead + 1) % kProbeGroups;
      --queue.finishedCount;
      queue.groupState[group] = GroupState::kFree;
      return group;
    }
    // Only a closed group can finish.
    bool anyClosed = false;
    for (const GroupState state : queue.groupState) anyClosed = anyClosed || state == GroupState::kClosed;
    if (!anyClosed) return kNoProbeGroup;
    if (!queue.Empty()) {
      RunOneQueuedJob(held);
      continue;
    }
    queue.dispatcherWaiting = true;
    queue.jobsFinished.wait(held);
    queue.dispatcherWaiting = false;
  }
}

void RunProbeJob(CWorker& slot) {
  if (slot.jobNode == nullptr) return;
  CNode& node = *slot.jobNode;
  CBoard& board = slot.board;
  board.SetupFromFen(node.position);
  // Without a parent the number of moves before the node is unknown: the
  // default one-ply probe is used.
  int depth = slot.jobDepth;
  if (depth == 0) depth = node.parent != nullptr ? AutomaticProbeDepth(node.parent->status) : 1;
  board.probeDepthSetting = depth;

  if (node.probedValue == kNoValue) {
    board.nodes = 0;
    const int value = board.ProbeSearch();
    slot.probeNodes += board.nodes;
    node.value = value;
    node.probedValue = value;
  }
  if (slot.jobMode == 0) return;

  const int value = node.value;
  if (IsTreeMateValue(value)) {
    node.optimistic = value;
  } else if (board.InCheck()) {
    node.optimistic = board.InCheckEstimate();
  } else {
    node.optimistic = CompressNullMoveBound(NullMoveProbe(board));
  }
}

void StopWorkers() { EndThreads(); }
