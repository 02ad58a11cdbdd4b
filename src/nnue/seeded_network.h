// A network whose weights come from a fixed seed: what the tests, the bench
// program and the check of the embedding evaluate with when the trained
// network is not the point. It plays nothing well.
#pragma once

#include <cstdint>

#include "nnue/network.h"

namespace nnue {

// How large the seeded weights are drawn (uniform in +-limit).
struct SeedRanges {
  int featureWeight = 96;
  int featureBias = 160;
  int outputWeight = 127;
  int outputBias = 20000;
};

// Fills `network` with a network of `shape` drawn from `seed`; false when the
// shape is refused.
bool MakeSeededNetwork(CNetwork& network, const NetworkShape& shape, uint64_t seed, const SeedRanges& ranges = {});

}  // namespace nnue
