// Placeholder definitions, removed one by one as the real ones land.
#include <cstdarg>
#include <cstdio>

#include "tree/game_history.h"
#include "tree/node.h"
#include "tree/output.h"
#include "tree/searchers.h"
#include "tree/worker.h"

void LogMessage(const char*, ...) {}
int64_t CpuMillis() { return 0; }
int MateDisplay(int score) { return score; }
std::vector<std::string> GameHistory;
int ProcessProbeDepth = 1;
CNode* currentRoot = nullptr;
void AllocateNodeBlock() {}
CNode* AcquireNode() { return nullptr; }
void ReleaseTree(CNode*) {}
CNode* FindNodeByPosition(CNode*, const char*) { return nullptr; }
CNode* BestChild(const CNode*) { return nullptr; }
int64_t FreeNodeCount() { return 0; }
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
