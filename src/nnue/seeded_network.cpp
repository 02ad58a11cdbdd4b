/*
 * Fills a zeroed network with random values from one generator, so the same seed, shape and ranges
 * give the same weights.
 */
#include "nnue/seeded_network.h"

#include "core/split_mix.h"

namespace nnue {

namespace {

}  // namespace

bool MakeSeededNetwork(CNetwork& network, const NetworkShape& shape, uint64_t seed, const SeedRanges& ranges) {
  if (!network.Reset(shape)) return false;
  SplitMix64 random{seed};
  const int hidden = network.Hidden();
  // The order of the draws is part of the result: changing these loops gives every seed a
  // different network.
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
