// Checks of the engine's invariants. The checked builds (sanitizers, fuzzing)
// stop at the first one broken, so that a fault shows where it starts rather
// than where it crashes later; elsewhere a check costs nothing: its condition
// is compiled but never evaluated.
#pragma once

#include <cstdlib>

#ifdef QUILLMARE_CHECK_INVARIANTS
inline constexpr bool kCheckInvariants = true;
#define QUILLMARE_ASSERT(condition) ((condition) ? static_cast<void>(0) : std::abort())
#else
inline constexpr bool kCheckInvariants = false;
#define QUILLMARE_ASSERT(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
