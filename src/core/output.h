// Protocol output, the clocks and how mate scores are shown: the bottom layer,
// so that every layer prints, times and shows scores the same way.
#pragma once

#include <cstdint>

// Formats a protocol line to standard output and flushes it at once.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the lines LogMessage formats go instead of standard output: `sink`
// gets each whole line (with its newline) and `context`, one call at a time,
// in the order they were printed. A null sink restores standard output. The
// UCI loop sets none; the live view reads the engine's lines through one.
using OutputSink = void (*)(void* context, const char* text, int length);
void SetOutputSink(OutputSink sink, void* context);

// Sends on whatever standard output still holds: the command loop calls it
// after every command line, so that no answer waits for the next input.
void FlushOutput();

// Ends the process with status 0 at once, after what was printed has left;
// threads still running are not waited for.
[[noreturn]] void ExitAtOnce();

// Processor time of the whole process in milliseconds, truncated (perft timings).
int64_t CpuMillis();

// Wall-clock milliseconds on the monotonic clock (std::chrono::steady_clock
// since its epoch): search budgets, limits and the "time" of progress lines.
int64_t NowMillis();

// True for a score that marks a mate: beyond +-31949, up to +-32000.

// The number printed after "mate" for the mate score of a root move (the value
// of the node it leads to, 32000 - k for a mate k plies after the move): the
// moves to the mate, the root move included, as UCI counts them; negative when
// the side to move at the root is the one mated. -32000, the root itself
// checkmated, is mate 0.
int MateInMoves(int score);
