// SplitMix64: a small, fast generator whose sequence is the same on every
// machine and library, for the self-play openings, the trainer's shuffles and
// starting weights, and the seeded networks of the tests.
#pragma once

#include <cstdint>

struct SplitMix64 {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform on [0, bound) (bound > 0), by the remainder.
  uint64_t Below(uint64_t bound) { return Next() % bound; }
  // Uniform on [-limit, limit].
  int Within(int limit) { return static_cast<int>(Below(2 * static_cast<uint64_t>(limit) + 1)) - limit; }
  // Uniform on [-1, 1).
  double Symmetric() { return static_cast<double>(Next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
};
