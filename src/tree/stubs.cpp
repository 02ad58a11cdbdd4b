// Placeholder definitions, removed one by one as the real ones land.
#include "tree/searchers.h"
#include "tree/worker.h"

CWorker workers[kWorkerSlots];
int32_t workerCount = 1;
bool poolStarted = false;
void StartWorkers(int) {}
void* WorkerMain(void*) { return nullptr; }
void DispatchProbe(CNode*, int, int) {}
void WaitForIdleWorkers() {}
void RunProbeJob(CWorker&) {}
void StopWorkers() {}
void DefaultSearch(CDefaultSearcher&, const char*) {}
