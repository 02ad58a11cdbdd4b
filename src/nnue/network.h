// CNetwork: the evaluation network of Mode strong, "768 -> H x 2 -> B". The
// 768 piece-square features of each side's point of view feed one
// accumulator of H int16 per side; the side to move's and the other side's,
// activated, feed one output neuron chosen from B buckets by the men on the
// board. The file holds a header, the quantized weights and a checksum; a
// file that does not match its own header in every respect is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nnue {

constexpr int kFeatures = 768;
constexpr int kFeaturesPerSide = 384;
constexpr int kKindsOfMen = 6;
// The hidden sizes a file may give and the most output buckets.
constexpr int kHiddenSizes[] = {64, 128, 256, 512, 1024};
constexpr int kMaxHidden = 1024;
constexpr int kMaxBuckets = 16;
constexpr uint32_t kFileVersion = 1;
constexpr char kFileMagic[4] = {'Q', 'M', 'N', 'N'};
// Magic, then version, H, B, activation, QA, QB and SCALE as uint32.
constexpr size_t kHeaderBytes = 4 + 7 * sizeof(uint32_t);
constexpr size_t kChecksumBytes = sizeof(uint64_t);
// The activations a header names.
constexpr uint32_t kActivationCReLU = 0;
constexpr uint32_t kActivationSCReLU = 1;
// The quantization every network of this engine is trained for.
constexpr uint32_t kStandardQA = 255;
constexpr uint32_t kStandardQB = 64;
constexpr uint32_t kStandardScale = 400;
// The vector kernels read the weights in blocks of this alignment.
constexpr size_t kWeightAlignment = 64;

// FNV-1a over `size` bytes, 64 bits: the file's checksum.
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;
uint64_t Fnv1a64(const uint8_t* bytes, size_t size, uint64_t hash = kFnvOffset);

// What the header says besides the magic and version.
struct NetworkShape {
  uint32_t hidden = 256;
  uint32_t buckets = 1;
  uint32_t activation = kActivationSCReLU;
  uint32_t qa = kStandardQA;
  uint32_t qb = kStandardQB;
  uint32_t scale = kStandardScale;
};

// The length of the file of a network of `shape`.
size_t FileBytes(const NetworkShape& shape);

class CNetwork {
 public:
  CNetwork() = default;
  CNetwork(CNetwork&&) noexcept = default;
  CNetwork& operator=(CNetwork&&) noexcept = default;

  // A network of `shape` with every weight and bias 0, for a writer to fill;
  // false (and nothing changed) when the shape is not one a file may hold.
  bool Reset(const NetworkShape& shape);
  // Reads a file's bytes. On a refusal, `reason` says why and the network is
  // left as it was.
  bool Load(const uint8_t* bytes, size_t size, std::string& reason);
  // The file of this network, checksum included.
  std::vector<uint8_t> Serialize() const;

  bool Empty() const { return weights_ == nullptr; }
  const NetworkShape& Shape() const { return shape_; }
  int Hidden() const { return static_cast<int>(shape_.hidden); }
  int Buckets() const { return static_cast<int>(shape_.buckets); }

  // Row `feature` of the first layer (H values), its bias (H), the output
  // weights of `bucket` (2H: the side to move's half first) and its bias.
  int16_t* FeatureRow(int feature) { return weights_.get() + static_cast<size_t>(feature) * shape_.hidden; }
  const int16_t* FeatureRow(int feature) const {
    return weights_.get() + static_cast<size_t>(feature) * shape_.hidden;
  }
  int16_t* FeatureBias() { return FeatureRow(kFeatures); }
  const int16_t* FeatureBias() const { return FeatureRow(kFeatures); }
  int16_t* OutputWeights(int bucket) { return FeatureRow(kFeatures + 1) + 2 * static_cast<size_t>(bucket) * shape_.hidden; }
  const int16_t* OutputWeights(int bucket) const {
    return FeatureRow(kFeatures + 1) + 2 * static_cast<size_t>(bucket) * shape_.hidden;
  }
  int32_t& OutputBias(int bucket) { return outputBias_[bucket]; }
  int32_t OutputBias(int bucket) const { return outputBias_[bucket]; }

 private:
  struct FreeBlock {
    void operator()(int16_t* p) const;
  };
  NetworkShape shape_;
  // The feature rows, the feature bias and the output weights in one block.
  std::unique_ptr<int16_t[], FreeBlock> weights_;
  int32_t outputBias_[kMaxBuckets] = {};
};

// Why `shape` cannot be a network of this engine, or null when it can.
const char* ShapeRefusal(const NetworkShape& shape);

// Reads the network file at `path` into `network`; a file that cannot be read
// or is refused leaves it as it was, with the reason in `reason`.
bool LoadNetworkFile(const char* path, CNetwork& network, std::string& reason);
// Writes `network` to `path`; false when the file cannot be written.
bool WriteNetworkFile(const char* path, const CNetwork& network);

}  // namespace nnue
