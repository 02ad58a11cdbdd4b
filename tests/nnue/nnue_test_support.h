// Shared by the network tests: the seeded networks they evaluate with and
// the test network the build embeds.
#pragma once

#include <cstdint>

#include "nnue/default_network.h"
#include "nnue/network.h"
#include "nnue/seeded_network.h"

namespace nnue_test {

// The network the build writes with tools/seeded_network_file and embeds
// (hidden 64, 2 buckets, SCReLU, seed 38).
nnue::EmbeddedFile EmbeddedTestNetwork();
inline constexpr nnue::NetworkShape kEmbeddedTestShape{64, 2, nnue::kActivationSCReLU};
inline constexpr uint64_t kEmbeddedTestSeed = 38;

inline nnue::CNetwork SeededNetwork(const nnue::NetworkShape& shape, uint64_t seed,
                                    const nnue::SeedRanges& ranges = {}) {
  nnue::CNetwork network;
  nnue::MakeSeededNetwork(network, shape, seed, ranges);
  return network;
}

}  // namespace nnue_test
