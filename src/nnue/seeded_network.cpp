#include "nnue/seeded_network.h"

namespace nnue {

namespace {

// SplitMix64: the same numbers on every machine and library.
struct SplitMix {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [-limit, limit].
  int Within(int limit) {
    return static_cast<int>(Next() % (2 * static_cast<uint64_t>(limit) + 1)) - limit;
  }
};

}  // namespace

bool MakeSeededNetwork(CNetwork& network, const NetworkShape& shape, uint64_t seed, const SeedRanges& ranges) {
  if (!network.Reset(shape)) return false;
  SplitMix random{seed};
  const int hidden = network.Hidden();
  for (int f = 0; f < kFeatures; ++f)
    for (int h = 0; h < hidden; ++h) network.FeatureRow(f)[h] = static_cast<int16_t>(random.Within(ranges.featureWeight));
  for (int h = 0; h < hidden; ++h) network.FeatureBias()[h] = static_cast<int16_t>(random.Within(ranges.featureBias));
  for (int b = 0; b < network.Buckets(); ++b) {
    for (int h = 0; h < 2 * hidden; ++h)
      network.OutputWeights(b)[h] = static_cast<int16_t>(random.Within(ranges.outputWeight));
    network.OutputBias(b) = random.Within(ranges.outputBias);
  }
  return true;
}

}  // namespace nnue
