// Checks of the engine's invariants. The checked builds (sanitizers, fuzzing)
// stop at the first one broken, so that a fault shows where it starts rather
// than where it crashes later: the line "info string assertion failed:
// FILE:LINE: CONDITION" goes to standard output (the only stream the engine
// writes), then the process aborts. Elsewhere a check costs nothing: its
// condition is compiled but never evaluated.
#pragma once

#include <cstdio>
#include <cstdlib>

// Says which check failed and where, then aborts.
[[noreturn]] inline void FailInvariant(const char* file, int line, const char* condition) {
  std::fflush(stdout);
  std::printf("info string assertion failed: %s:%d: %s\n", file, line, condition);
  std::fflush(stdout);
  std::abort();
}

#ifdef QUILLMARE_CHECK_INVARIANTS
inline constexpr bool kCheckInvariants = true;
#define QUILLMARE_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : FailInvariant(__FILE__, __LINE__, #condition))
#else
inline constexpr bool kCheckInvariants = false;
#define QUILLMARE_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
