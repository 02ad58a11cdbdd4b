// The worker pool that runs the leaf probes. With one worker every probe runs
// on the caller's thread on slot 0's board; with more, one thread per slot
// sleeps on its condition variable until a probe is posted to it.
#include "tree/worker.h"

#include <sched.h>

#include <memory>

#include "board/types.h"
#include "search/search_stop.h"
#include "search/transtable.h"

namespace {

constexpr int kFewMovesForDepth3 = 9;
constexpr int kFewMovesForDepth2 = 18;
constexpr int kNullBoundBase = 5000;
constexpr int kNullBoundStep = 70;

// The life of one worker thread, defined below.
void* WorkerMain(void* slotPointer);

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

// Probe of the position with the side to move passed: the score of the side
// that moved into the node if it could move twice.
int NullMoveProbe(SearchContext& context, int probeDepth) {
  Position& board = context.position;
  const int savedSide = board.sideToMove;
  const int savedEnPassant = board.enPassantCell;
  board.sideToMove = Opponent(savedSide);
  board.enPassantCell = 0;
  const int score = -context.ProbeSearch(probeDepth);
  board.sideToMove = savedSide;
  board.enPassantCell = savedEnPassant;
  return score;
}

}  // namespace

int AutomaticProbeDepth(int parentLegalMoves) {
  if (parentLegalMoves <= kFewMovesForDepth3) return 3;
  if (parentLegalMoves <= kFewMovesForDepth2) return 2;
  return 1;
}

int CompressNullMoveBound(int score) {
  if (score > kTreeMateBound) return kNullBoundBase + kNullBoundStep * (kMateScore + 1 - score);
  if (score < -kTreeMateBound) return kNullBoundStep * (score + kMateScore - 1) - kNullBoundBase;
  return score;
}

int32_t ProbeDepth::SettingFor(const CNode& node) const {
  if (!automatic) return setting;
  // Without a parent the number of moves before the node is unknown: the
  // default one-ply probe is used.
  return node.parent != nullptr ? AutomaticProbeDepth(node.parent->status) : 1;
}

// Asks every thread to end, waits for them and joins them, so that no slot
// keeps a thread or a mutex in use afterwards.
void CWorkerPool::EndThreads() {
  for (int i = 0; i < threadsStarted_; ++i) {
    CWorker& slot = slots[i];
    pthread_mutex_lock(&slot.lock);
    slot.quit.store(1, std::memory_order_release);
    pthread_cond_broadcast(&slot.wakeup);
    pthread_mutex_unlock(&slot.lock);
  }
  for (int i = 0; i < threadsStarted_; ++i) {
    while (slots[i].running.load(std::memory_order_acquire) != 0) sched_yield();
  }
  for (int i = 0; i < threadsStarted_; ++i) {
    pthread_join(slots[i].thread, nullptr);
    pthread_cond_destroy(&slots[i].wakeup);
    pthread_mutex_destroy(&slots[i].lock);
  }
  threadsStarted_ = 0;
  started = false;
}

void CWorkerPool::Start(int count) {
  EndThreads();
  workerCount = count < 1 ? 1 : count > kWorkerSlots ? kWorkerSlots : count;
  if (workerCount == 1) return;  // probes run on the caller's thread
  for (int i = 0; i < workerCount; ++i) PrepareSlot(slots[i]);
  for (int i = 0; i < workerCount; ++i) {
    CWorker& slot = slots[i];
    if (pthread_create(&slot.thread, nullptr, WorkerMain, &slot) != 0) {
      // The system refused a thread: work with the ones that exist.
      pthread_cond_destroy(&slot.wakeup);
      pthread_mutex_destroy(&slot.lock);
      for (int j = i + 1; j < workerCount; ++j) {
        pthread_cond_destroy(&slots[j].wakeup);
        pthread_mutex_destroy(&slots[j].lock);
      }
      break;
    }
    ++threadsStarted_;
    while (slot.running.load(std::memory_order_acquire) == 0) sched_yield();
    started = true;
  }
  if (threadsStarted_ < 2) {
    EndThreads();
    workerCount = 1;
    return;
  }
  workerCount = threadsStarted_;
}

namespace {

// The life of one worker thread: sleep until a job or the end is posted.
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

}  // namespace

void CWorkerPool::Dispatch(CNode* node, int mode) {
  if (node == nullptr || node->position[0] == '\0') return;
  const int32_t depth = probeDepth.SettingFor(*node);
  if (workerCount <= 1) {
    CWorker& slot = slots[0];
    slot.jobNode = node;
    slot.jobMode = static_cast<uint8_t>(mode);
    slot.jobDepth = depth;
    RunProbeJob(slot);
    return;
  }
  if (!started) Start(workerCount);
  if (workerCount <= 1) {  // no thread could be started
    Dispatch(node, mode);
    return;
  }
  CWorker* slot = nullptr;
  for (;;) {
    for (int i = 0; i < workerCount && slot == nullptr; ++i) {
      if (SlotFree(slots[i])) slot = &slots[i];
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

void CWorkerPool::WaitForIdle() {
  if (workerCount <= 1) return;
  for (;;) {
    bool allIdle = true;
    for (int i = 0; i < workerCount && allIdle; ++i) {
      allIdle = slots[i].idle.load(std::memory_order_acquire) != 0;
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
  SearchContext& context = slot.context;
  context.position.SetupFromFen(node.position);

  if (node.probedValue == kNoValue) {
    context.nodes = 0;
    const int value = context.ProbeSearch(slot.jobDepth);
    slot.probeNodes += context.nodes;
    if (search::SearchStopped()) return;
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
    if (!search::SearchStopped()) node.optimistic = bound;
  }
}

int64_t CWorkerPool::ProbeNodes() const {
  int64_t total = 0;
  for (const CWorker& slot : slots) total += slot.probeNodes;
  return total;
}

namespace {

// The deepest probe setting a job can get: automatic depth stays within fixed-depth searches.
int32_t DeepestSetting(const ProbeDepth& depth) { return depth.automatic ? 1 : depth.setting; }

}  // namespace

int64_t CWorkerPool::ProbeTableBytes() const {
  const int inUse = workerCount > 1 ? workerCount : 1;
  const bool deep = ProbeUsesTable(DeepestSetting(probeDepth));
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

void CWorkerPool::PrepareProbeTables() {
  if (!ProbeUsesTable(DeepestSetting(probeDepth))) return;
  const int inUse = workerCount > 1 ? workerCount : 1;
  for (int i = 0; i < inUse; ++i) {
    SearchContext& context = slots[i].context;
    if (context.transTable == nullptr) {
      context.transTable = std::make_unique<CTransTable>(CTransTable::kSearchBucketCount);
    } else if (context.transTable->bucketCount == 0) {
      context.transTable->Resize(CTransTable::kSearchBucketCount);  // another try; it says when it fails
    }
  }
}
