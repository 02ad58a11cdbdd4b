// Protocol output, the processor-time clock and the mate display: the bottom
// layer, so that every layer prints, times and shows scores the same way.
#pragma once

#include <cstdint>

// Formats a protocol line to standard output and flushes it at once.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Processor time of the whole process in milliseconds, truncated.
int64_t CpuMillis();

// The number printed after "cp" for a score: mate scores (beyond +-31949) are
// shown as half the remaining distance; exactly +-32000 is shown as it is.
int MateDisplay(int score);
