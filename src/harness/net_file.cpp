#include "harness/net_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int kMaxBuckets = 16;

template <typename T>
T RoundClamped(double value) {
  const double rounded = std::nearbyint(value);
  const double low = static_cast<double>(std::numeric_limits<T>::min());
  const double high = static_cast<double>(std::numeric_limits<T>::max());
  return static_cast<T>(std::clamp(rounded, low, high));
}

void PutLittleEndian(std::vector<uint8_t>& bytes, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

bool IsValidNetShape(const NetShape& shape) {
  const int h = shape.hidden;
  return (h == 64 || h == 128 || h == 256 || h == 512 || h == 1024) && shape.buckets >= 1 &&
         shape.buckets <= kMaxBuckets;
}

int NetFeatures(const NetRecord& record, uint16_t stm[kNetRecordMaxMen], uint16_t nstm[kNetRecordMaxMen]) {
  const bool blackToMove = record.BlackToMove();
  int count = 0;
  ForEachNetMan(record, [&](int square, int isBlack, int kind) {
    const int white = WhiteFeature(isBlack != 0, kind, square);
    const int black = BlackFeature(isBlack != 0, kind, square);
    stm[count] = static_cast<uint16_t>(blackToMove ? black : white);
    nstm[count] = static_cast<uint16_t>(blackToMove ? white : black);
    ++count;
  });
  return count;
}

void FloatNet::Allocate(const NetShape& netShape) {
  shape = netShape;
  parameters.assign(Count(), 0.0f);
}

float FloatNetOutput(const FloatNet& net, const NetRecord& record) {
  const int hidden = net.shape.hidden;
  uint16_t stm[kNetRecordMaxMen], nstm[kNetRecordMaxMen];
  const int count = NetFeatures(record, stm, nstm);
  const float* weights = net.parameters.data() + net.FeatureWeights();
  const float* bias = net.parameters.data() + net.FeatureBias();
  std::vector<float> accumulators[2] = {std::vector<float>(bias, bias + hidden), std::vector<float>(bias, bias + hidden)};
  for (int i = 0; i < count; ++i)
    for (int h = 0; h < hidden; ++h) {
      accumulators[0][static_cast<size_t>(h)] += weights[static_cast<size_t>(stm[i]) * hidden + h];
      accumulators[1][static_cast<size_t>(h)] += weights[static_cast<size_t>(nstm[i]) * hidden + h];
    }
  const int bucket = NetBucket(count, net.shape.buckets);
  const float* out = net.parameters.data() + net.OutWeights() + static_cast<size_t>(bucket) * 2 * hidden;
  double sum = 0.0;
  for (int side = 0; side < 2; ++side)
    for (int h = 0; h < hidden; ++h) {
      const float x = std::clamp(accumulators[side][static_cast<size_t>(h)], 0.0f, 1.0f);
      sum += static_cast<double>(net.shape.screlu ? x * x : x) * out[side * hidden + h];
    }
  return static_cast<float>(sum + net.parameters[net.OutBias() + static_cast<size_t>(bucket)]);
}

double QuantizationScale(const FloatNet& net, size_t index) {
  if (index < net.OutWeights()) return kNetQA;
  if (index < net.OutBias()) return kNetQB;
  return static_cast<double>(kNetQA) * kNetQB;
}

int64_t QuantizedParameter(const FloatNet& net, size_t index) {
  const double value = static_cast<double>(net.parameters[index]) * QuantizationScale(net, index);
  return index < net.OutBias() ? RoundClamped<int16_t>(value) : RoundClamped<int32_t>(value);
}

QuantizedNet QuantizeNet(const FloatNet& net) {
  QuantizedNet q;
  q.shape = net.shape;
  for (size_t i = 0; i < net.FeatureBias(); ++i) q.featureWeights.push_back(static_cast<int16_t>(QuantizedParameter(net, i)));
  for (size_t i = net.FeatureBias(); i < net.OutWeights(); ++i)
    q.featureBias.push_back(static_cast<int16_t>(QuantizedParameter(net, i)));
  for (size_t i = net.OutWeights(); i < net.OutBias(); ++i)
    q.outWeights.push_back(static_cast<int16_t>(QuantizedParameter(net, i)));
  for (size_t i = net.OutBias(); i < net.Count(); ++i) q.outBias.push_back(static_cast<int32_t>(QuantizedParameter(net, i)));
  return q;
}

int QuantizedNetEval(const QuantizedNet& net, const NetRecord& record) {
  const int hidden = net.shape.hidden;
  uint16_t stm[kNetRecordMaxMen], nstm[kNetRecordMaxMen];
  const int count = NetFeatures(record, stm, nstm);
  std::vector<int32_t> accumulators[2] = {std::vector<int32_t>(net.featureBias.begin(), net.featureBias.end()),
                                          std::vector<int32_t>(net.featureBias.begin(), net.featureBias.end())};
  for (int i = 0; i < count; ++i)
    for (int h = 0; h < hidden; ++h) {
      accumulators[0][static_cast<size_t>(h)] += net.featureWeights[static_cast<size_t>(stm[i]) * hidden + h];
      accumulators[1][static_cast<size_t>(h)] += net.featureWeights[static_cast<size_t>(nstm[i]) * hidden + h];
    }
  const int bucket = NetBucket(count, net.shape.buckets);
  const int16_t* out = net.outWeights.data() + static_cast<size_t>(bucket) * 2 * hidden;
  int64_t sum = 0;
  for (int side = 0; side < 2; ++side)
    for (int h = 0; h < hidden; ++h) {
      const int64_t x = std::clamp<int32_t>(accumulators[side][static_cast<size_t>(h)], 0, kNetQA);
      sum += (net.shape.screlu ? x * x : x) * out[side * hidden + h];
    }
  if (net.shape.screlu) sum /= kNetQA;
  sum += net.outBias[static_cast<size_t>(bucket)];
  return static_cast<int>(sum * kNetScale / (kNetQA * kNetQB));
}

uint64_t Fnv1a64(const uint8_t* bytes, size_t size) {
  uint64_t hash = kFnvOffset;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

std::vector<uint8_t> SerializeNet(const QuantizedNet& net) {
  std::vector<uint8_t> bytes(kNetMagic, kNetMagic + 4);
  const uint32_t header[] = {kNetVersion,
                             static_cast<uint32_t>(net.shape.hidden),
                             static_cast<uint32_t>(net.shape.buckets),
                             net.shape.screlu ? kNetActivationSCRelu : kNetActivationCRelu,
                             kNetQA,
                             kNetQB,
                             kNetScale};
  for (const uint32_t field : header) PutLittleEndian(bytes, field, 4);
  for (const int16_t w : net.featureWeights) PutLittleEndian(bytes, static_cast<uint16_t>(w), 2);
  for (const int16_t w : net.featureBias) PutLittleEndian(bytes, static_cast<uint16_t>(w), 2);
  for (const int16_t w : net.outWeights) PutLittleEndian(bytes, static_cast<uint16_t>(w), 2);
  for (const int32_t w : net.outBias) PutLittleEndian(bytes, static_cast<uint32_t>(w), 4);
  PutLittleEndian(bytes, Fnv1a64(bytes.data(), bytes.size()), 8);
  return bytes;
}

bool WriteNetFile(const std::string& path, const QuantizedNet& net) {
  const std::vector<uint8_t> bytes = SerializeNet(net);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}
