// The network file: reading with every check, writing, and the checksum.
#include "nnue/network.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/regular_file.h"

namespace nnue {

namespace {

// Int16 values of the block: the feature rows, their bias and the output weights.
size_t WeightCount(const NetworkShape& shape) {
  // One row of H values per feature plus the bias row, then 2H output weights per bucket: H = 256
  // with one bucket gives 769 * 256 + 512 = 197376.
  return static_cast<size_t>(kFeatures + 1) * shape.hidden + 2 * static_cast<size_t>(shape.buckets) * shape.hidden;
}

// Little-endian readers and writers over a byte buffer (the file has no padding).
uint32_t ReadU32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift, since p[3] << 24 on a promoted int could
  // reach the sign bit.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint64_t ReadU64(const uint8_t* p) { return static_cast<uint64_t>(ReadU32(p)) | static_cast<uint64_t>(ReadU32(p + 4)) << 32; }
// Going through uint16_t brings back the sign: bytes FF FF make 65535, which becomes -1.
int16_t ReadI16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v));
  PutU32(out, static_cast<uint32_t>(v >> 32));
}
void PutI16(std::vector<uint8_t>& out, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  out.push_back(static_cast<uint8_t>(u));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

// The largest file any accepted header implies, so that a reader never
// takes in more than that from a file that is not a network.
constexpr size_t kLargestFileBytes =
    kHeaderBytes + 2 * ((static_cast<size_t>(kFeatures + 1) + 2 * kMaxBuckets) * kMaxHidden) +
    4 * kMaxBuckets + kChecksumBytes;

}  // namespace

uint64_t Fnv1a64(const uint8_t* bytes, size_t size, uint64_t hash) {
  // The xor comes before the multiplication, as FNV-1a requires, and the product wraps modulo
  // 2^64. Passing an earlier result as `hash` continues that checksum over further bytes.
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

size_t FileBytes(const NetworkShape& shape) {
  return kHeaderBytes + 2 * WeightCount(shape) + 4 * static_cast<size_t>(shape.buckets) + kChecksumBytes;
}

// The tests run in order and the first failure is returned as a string literal, which nobody
// frees. A shape that passes has bounded H and B, which keeps the sizes computed from them small
// and bucket indexes within outputBias_.
const char* ShapeRefusal(const NetworkShape& shape) {
  if (std::find(std::begin(kHiddenSizes), std::end(kHiddenSizes), shape.hidden) == std::end(kHiddenSizes))
    return "hidden size not one of 64, 128, 256, 512, 1024";
  if (shape.buckets < 1 || shape.buckets > kMaxBuckets) return "output buckets not between 1 and 16";
  if (shape.activation != kActivationCReLU && shape.activation != kActivationSCReLU)
    return "activation neither 0 (CReLU) nor 1 (SCReLU)";
  // The vector kernels' exact sums hold for activations up to 255.
  if (shape.qa < 1 || shape.qa > kStandardQA) return "QA not between 1 and 255";
  if (shape.qb < 1) return "QB is 0";
  if (shape.scale < 1) return "SCALE is 0";
  return nullptr;
}

// The block comes from std::aligned_alloc, so it has to go back through std::free, not delete[].
void CNetwork::FreeBlock::operator()(int16_t* p) const { std::free(p); }

bool CNetwork::Reset(const NetworkShape& shape) {
  if (ShapeRefusal(shape) != nullptr) return false;
  const size_t bytes = WeightCount(shape) * sizeof(int16_t);
  // aligned_alloc wants a multiple of the alignment; every accepted H gives one.
  auto* block = static_cast<int16_t*>(std::aligned_alloc(kWeightAlignment, bytes));
  if (block == nullptr) return false;
  std::memset(block, 0, bytes);
  // Both failures return before any member changes, so the old network survives them; this reset
  // frees its block.
  weights_.reset(block);
  shape_ = shape;
  std::fill(std::begin(outputBias_), std::end(outputBias_), 0);
  return true;
}

bool CNetwork::Load(const uint8_t* bytes, size_t size, std::string& reason) {
  // This check comes first because the code below reads header fields at fixed offsets and
  // subtracts the checksum's 8 bytes from size.
  if (size < kHeaderBytes + kChecksumBytes) {
    reason = "file of " + std::to_string(size) + " bytes is too short for a network";
    return false;
  }
  if (std::memcmp(bytes, kFileMagic, sizeof kFileMagic) != 0) {
    reason = "not a network file (magic is not QMNN)";
    return false;
  }
  const uint32_t version = ReadU32(bytes + 4);
  if (version != kFileVersion) {
    reason = "network file version " + std::to_string(version) + ", this engine reads version 1";
    return false;
  }
  NetworkShape shape;
  shape.hidden = ReadU32(bytes + 8);
  shape.buckets = ReadU32(bytes + 12);
  shape.activation = ReadU32(bytes + 16);
  shape.qa = ReadU32(bytes + 20);
  shape.qb = ReadU32(bytes + 24);
  shape.scale = ReadU32(bytes + 28);
  if (const char* refusal = ShapeRefusal(shape)) {
    reason = refusal;
    return false;
  }
  // Only the exact length passes: trailing bytes are refused too, and the read loops below end
  // right where the checksum begins.
  const size_t expected = FileBytes(shape);
  if (size != expected) {
    reason = "file of " + std::to_string(size) + " bytes, its header implies " + std::to_string(expected);
    return false;
  }
  // The checksum covers the header as well as the weights and biases, all but its own 8 bytes.
  const size_t body = size - kChecksumBytes;
  if (Fnv1a64(bytes, body) != ReadU64(bytes + body)) {
    reason = "checksum does not match (a damaged file)";
    return false;
  }
  // Filling a separate object and moving it in at the end keeps the current network untouched when
  // the allocation fails.
  CNetwork loaded;
  if (!loaded.Reset(shape)) {
    reason = "no memory for the network";
    return false;
  }
  const uint8_t* p = bytes + kHeaderBytes;
  int16_t* weights = loaded.weights_.get();
  for (size_t i = 0, n = WeightCount(shape); i < n; ++i, p += 2) weights[i] = ReadI16(p);
  for (uint32_t b = 0; b < shape.buckets; ++b, p += 4) loaded.outputBias_[b] = static_cast<int32_t>(ReadU32(p));
  *this = std::move(loaded);
  return true;
}

std::vector<uint8_t> CNetwork::Serialize() const {
  std::vector<uint8_t> out;
  if (Empty()) return out;
  out.reserve(FileBytes(shape_));
  for (char c : kFileMagic) out.push_back(static_cast<uint8_t>(c));
  // The order must match the offsets Load reads, from version at byte 4 to scale at byte 28.
  for (uint32_t v : {kFileVersion, shape_.hidden, shape_.buckets, shape_.activation, shape_.qa, shape_.qb, shape_.scale})
    PutU32(out, v);
  const int16_t* weights = weights_.get();
  for (size_t i = 0, n = WeightCount(shape_); i < n; ++i) PutI16(out, weights[i]);
  for (uint32_t b = 0; b < shape_.buckets; ++b) PutU32(out, static_cast<uint32_t>(outputBias_[b]));
  // The hash is computed before PutU64 appends anything, so it covers exactly the bytes Load
  // hashes.
  PutU64(out, Fnv1a64(out.data(), out.size()));
  return out;
}

bool LoadNetworkFile(const char* path, CNetwork& network, std::string& reason) {
  FILE* file = OpenRegularFile(path);
  if (file == nullptr) {
    reason = std::string("cannot open ") + path + " as a file";
    return false;
  }
  // One byte more than the largest network, so that a longer file is seen as such.
  std::vector<uint8_t> bytes(kLargestFileBytes + 1);
  // A short read is not reported here: whatever arrived goes to Load, whose length check refuses a
  // truncated network.
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (size > kLargestFileBytes) {
    reason = "file larger than any network";
    return false;
  }
  return network.Load(bytes.data(), size, reason);
}

bool WriteNetworkFile(const char* path, const CNetwork& network) {
  const std::vector<uint8_t> bytes = network.Serialize();
  // This comes before fopen, since "wb" would truncate an existing file even with nothing to
  // write.
  if (bytes.empty()) return false;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that it runs even after a short write; its result also reveals buffered
  // data that could not be flushed.
  return std::fclose(file) == 0 && written;
}

}  // namespace nnue
