// The limits every search of both drivers runs under: the time budget it
// starts with, the wall-clock time it has used, the probes' deadline, and the
// expansion cap.
#pragma once

#include <cstdint>

// Milliseconds a search may take when no clock was given or a depth was given.
constexpr int kDefaultTimeBudget = 59985;
// Kept back from a given budget for the final output.
constexpr int kTimeReserve = 15;
// No search makes more expansions than this.
constexpr int kExpansionCap = 8000;

// The budget a search actually uses: a depth limit or no budget at all give
// kDefaultTimeBudget; a budget above kTimeReserve loses the reserve; anything
// else is kept as it is.
int32_t StartTimeBudget(int32_t timeBudget, int32_t depthLimit);

// Wall-clock milliseconds (NowMillis) since `startTime`, in 32 bits.
int32_t ElapsedMillis(int64_t startTime);

// Arms the probes' deadline for a search with the budget StartTimeBudget gave:
// the probes are cut once the budget is spent. A depth-limited search runs to
// its expansion budget and gets no deadline; a stop request still ends it.
void ArmSearchDeadline(int32_t timeBudget, int32_t depthLimit);
