// The limits every search of both drivers runs under: the time budget it
// starts with, the processor time it has used, and the expansion cap.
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

// Processor milliseconds since `startTime`, in 32 bits.
int32_t ElapsedMillis(int64_t startTime);
