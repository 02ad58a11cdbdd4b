// Protocol output and processor-time clock. The tree drivers are the lowest layer
// that prints, so the output routine lives here; the command loop and the test
// harness above use it too.
#pragma once

#include <cstdint>

// Formats a protocol line to standard output and flushes it at once.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the process with status 0 at once, after what was printed has left;
// threads still running are not waited for.
[[noreturn]] void ExitAtOnce();

// Processor time of the whole process in milliseconds, truncated.
int64_t CpuMillis();

// The number printed after "cp" for a score: mate scores (beyond +-31949) are
// shown as half the remaining distance; exactly +-32000 is shown as it is.
int MateDisplay(int score);
