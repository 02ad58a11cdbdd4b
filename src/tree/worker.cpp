// The worker pool that runs the leaf probes. With one worker every probe runs
// on the caller's thread on slot 0's board; with more, one thread per slot
// sleeps on its condition variable until a probe is posted to it.
#include "tree/worker.h"

#include <sched.h>

#include "board/types.h"
#include "search/search_stop.h"
#include "search/transtable.h"
#include "tree/output.h"
#include "tree/tree_common.h"

CWorker workers[kWorkerSlots];
int32_t workerCount = 1;
bool poolStarted = false;

namespace {

// Slots that own a live thread (and an initialised mutex and condition).
int threadsStarted = 0;

bool SlotFree(const CWorker& slot) {
  return slot.idle.load(std::memory_order_acquire) != 0 && slot.jobPosted.load(std::memory_order_acquire) == 0;
}

void PrepareSlot(CWorker& slot) {
  slot.running.store(0, std::memory_order_relaxed);
  slot.jobPosted.store(0, std::memory_order_relaxed);
  slot.quit.store(0, std::memory_order_relaxed);
  slot.idle.store(1, std::memory_order_relaxed);
  slot.jobNode = nullptr;
  pthread_cond_init(&slot.wakeup, nullptr);
  pthread_mutex_init(&slot.lock, nullptr);
}

// Asks every thread to end, waits for them and joins them, so that no slot
// keeps a thread or a mutex in use afterwards.
void EndThreads() {
  for (int i = 0; i < threadsStarted; ++i) {
    CWorker& slot = workers[i];
    pthread_mutex_lock(&slot.lock);
    slot.quit.store(1, std::memory_order_release);
    pthread_cond_broadcast(&slot.wakeup);
    pthread_mutex_unlock(&slot.lock);
  }
  for (int i = 0; i < threadsStarted; ++i) {
    while (workers[i].running.load(std::memory_order_acquire) != 0) sched_yield();
  }
  for (int i = 0; i < threadsStarted; ++i) {
    pthread_join(workers[i].thread, nullptr);
    pthread_cond_destroy(&workers[i].wakeup);
    pthread_mutex_destroy(&workers[i].lock);
  }
  threadsStarted = 0;
  poolStarted = false;
}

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

}  // namespace

void StartWorkers(int count) {
  EndThreads();
  workerCount = count < 1 ? 1 : count > kWorkerSlots ? kWorkerSlots : count;
  if (workerCount == 1) return;  // probes run on the caller's thread
  for (int i = 0; i < workerCount; ++i) PrepareSlot(workers[i]);
  for (int i = 0; i < workerCount; ++i) {
    CWorker& slot = workers[i];
    if (pthread_create(&slot.thread, nullptr, WorkerMain, &slot) != 0) {
      // The system refused a thread: work with the ones that exist.
      pthread_cond_destroy(&slot.wakeup);
      pthread_mutex_destroy(&slot.lock);
      for (int j = i + 1; j < workerCount; ++j) {
        pthread_cond_destroy(&workers[j].wakeup);
        pthread_mutex_destroy(&workers[j].lock);
      }
      break;
    }
    ++threadsStarted;
    while (slot.running.load(std::memory_order_acquire) == 0) sched_yield();
    poolStarted = true;
  }
  if (threadsStarted < 2) {
    EndThreads();
    workerCount = 1;
    return;
  }
  workerCount = threadsStarted;
}

void* WorkerMain(void* slotPointer) {
  CWorker& slot = *static_cast<CWorker*>(slotPointer);
  slot.running.store(1, std::memory_order_release);
  for (;;) {
    // Setting idle publishes the results of the previous job.
    slot.idle.store(1, std::memory_order_release);
    pthread_mutex_lock(&slot.lock);
    while (slot.jobPosted.load(std::memory_order_acquire) == 0 && slot.quit.load(std::memory_order_acquire) == 0) {
      pthread_cond_wait(&slot.wakeup, &slot.lock);
    }
    if (slot.quit.load(std::memory_order_acquire) != 0) {
      pthread_mutex_unlock(&slot.lock);
      slot.running.store(0, std::memory_order_release);
      slot.idle.store(1, std::memory_order_release);
      return nullptr;
    }
    // Idle is cleared before the job is taken, so a dispatcher that sees the
    // job taken also sees the worker busy.
    slot.idle.store(0, std::memory_order_relaxed);
    slot.jobPosted.store(0, std::memory_order_release);
    pthread_mutex_unlock(&slot.lock);
    RunProbeJob(slot);
  }
}

void DispatchProbe(CNode* node, int mode, int depth) {
  if (node == nullptr || node->position[0] == '\0') return;
  if (workerCount <= 1) {
    CWorker& slot = workers[0];
    slot.jobNode = node;
    slot.jobMode = static_cast<uint8_t>(mode);
    slot.jobDepth = depth;
    RunProbeJob(slot);
    return;
  }
  if (!poolStarted) StartWorkers(workerCount);
  if (workerCount <= 1) {  // no thread could be started
    DispatchProbe(node, mode, depth);
    return;
  }
  CWorker* slot = nullptr;
  for (;;) {
    for (int i = 0; i < workerCount && slot == nullptr; ++i) {
      if (SlotFree(workers[i])) slot = &workers[i];
    }
    if (slot != nullptr) break;
    sched_yield();
  }
  slot->jobNode = node;
  slot->jobDepth = depth;
  slot->jobMode = static_cast<uint8_t>(mode);
  pthread_mutex_lock(&slot->lock);
  slot->jobPosted.store(1, std::memory_order_release);
  pthread_cond_signal(&slot->wakeup);
  pthread_mutex_unlock(&slot->lock);
  while (slot->jobPosted.load(std::memory_order_acquire) != 0) sched_yield();
}

void WaitForIdleWorkers() {
  if (workerCount <= 1) return;
  for (;;) {
    bool allIdle = true;
    for (int i = 0; i < workerCount && allIdle; ++i) {
      allIdle = workers[i].idle.load(std::memory_order_acquire) != 0;
    }
    if (allIdle) return;
    sched_yield();
  }
}

void RunProbeJob(CWorker& slot) {
  if (slot.jobNode == nullptr) return;
  // Past the deadline, or stopped: the job leaves the node as it found it, and
  // so does a probe that was cut while it ran.
  if (search::PollSearchDeadline()) return;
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
    if (search::SearchStopped()) return;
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
    const int bound = CompressNullMoveBound(NullMoveProbe(board));
    if (!search::SearchStopped()) node.optimistic = bound;
  }
}

void StopWorkers() { EndThreads(); }

namespace {

int SlotsInUse() { return workerCount > 1 ? workerCount : 1; }

}  // namespace

int64_t ProbeTableBytes(int probeDepth) {
  int64_t bytes = 0;
  for (int i = 0; i < kWorkerSlots; ++i) {
    const CTransTable* table = workers[i].board.transTable;
    if (table != nullptr) {
      bytes += table->allocationFailed ? 0 : CTransTable::BlockBytes(table->bucketCount);
    } else if (i < SlotsInUse() && ProbeUsesTable(probeDepth)) {
      bytes += CTransTable::BlockBytes(CTransTable::kSearchBucketCount);
    }
  }
  return bytes;
}

void PrepareProbeTables(int probeDepth) {
  if (!ProbeUsesTable(probeDepth)) return;
  for (int i = 0; i < SlotsInUse(); ++i) {
    CBoard& board = workers[i].board;
    if (board.transTable == nullptr) {
      board.transTable = new CTransTable(CTransTable::kSearchBucketCount);
    } else if (board.transTable->allocationFailed) {
      board.transTable->Resize(CTransTable::kSearchBucketCount);
    }
    if (board.transTable->allocationFailed) {
      LogMessage("info string no memory for the probe table of worker %d; its probes go on without one\n", i);
    }
  }
}
