// The memory of the engine: the tree gets what the probe tables leave of
// Hash, and Clear Hash empties both.
#include "tree/engine.h"

#include "search/transtable.h"

CEngine::CEngine() { workerPool.UseWeights(weights); }

int64_t TreeNodeCapacity(const CWorkerPool& workers, int32_t hashMegabytes) {
  int64_t treeBytes = (static_cast<int64_t>(hashMegabytes) << 20) - workers.ProbeTableBytes();
  if (treeBytes < kMinimumTreeBytes) treeBytes = kMinimumTreeBytes;
  return treeBytes / static_cast<int64_t>(sizeof(CNode));
}

void ClearHash(CEngine& engine) {
  engine.nodePool.ForgetTree();
  for (CWorker& slot : engine.workerPool.slots) {
    if (slot.context.transTable != nullptr) slot.context.transTable->Clear();
  }
  // The full-width searches forget their tables and histories too.
  if (engine.strongSearch) engine.strongSearch->Forget();
  if (engine.yardstick && engine.yardstick->transTable != nullptr) engine.yardstick->transTable->Clear();
}

int64_t ApplyMemoryCap(CEngine& engine) {
  // Every search settles its memory here first: a tree whose root holds only
  // the moves of a `go searchmoves` would mislead the next search.
  if (engine.treeRestricted) {
    engine.nodePool.ForgetTree();
    engine.treeRestricted = false;
  }
  const int64_t capacity = TreeNodeCapacity(engine.workerPool, engine.hashMegabytes);
  engine.nodePool.SetCapacity(capacity);
  if (engine.nodePool.AllocatedCount() == 0) engine.nodePool.AllocateBlock();
  return capacity;
}
