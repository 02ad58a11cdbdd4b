/*
 * Takes a training record to an evaluation along two paths, one through the trainer's float
 * network and one through the engine's integer network. On the float path NetFeatures lists the
 * men as feature indices for both points of view, and FloatNetOutput adds their weight rows into
 * two accumulators and applies the output weights of one bucket. QuantizeNet walks the same
 * parameter block by FloatNet's offsets and fills the engine's network with scaled, rounded
 * integers. Allocate must run first, since the other functions index a block already sized for the
 * shape.
 */
#include "harness/net_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "board/position.h"
#include "nnue/accumulator.h"

namespace {

template <typename T>
T RoundClamped(double value) {
  // In the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  // The clamp must precede the cast, because converting an out-of-range double to an integer is
  // undefined.
  const double rounded = std::nearbyint(value);
  const double low = static_cast<double>(std::numeric_limits<T>::min());
  const double high = static_cast<double>(std::numeric_limits<T>::max());
  return static_cast<T>(std::clamp(rounded, low, high));
}

}  // namespace

nnue::NetworkShape FileShape(const NetShape& shape) {
  nnue::NetworkShape file;
  file.hidden = static_cast<uint32_t>(shape.hidden);
  file.buckets = static_cast<uint32_t>(shape.buckets);
  file.activation = shape.screlu ? nnue::kActivationSCReLU : nnue::kActivationCReLU;
  return file;
}

int NetFeatures(const NetRecord& record, uint16_t stm[kNetRecordMaxMen], uint16_t nstm[kNetRecordMaxMen]) {
  const Colour us = record.BlackToMove() ? kBlack : kWhite;
  int count = 0;
  ForEachNetMan(record, [&](int square, int isBlack, int kind) {
    const Colour colour = isBlack != 0 ? kBlack : kWhite;
    // The same man takes the same index in both lists, so one count serves both.
    stm[count] = static_cast<uint16_t>(nnue::FeatureIndex(us, colour, kind, square));
    nstm[count] = static_cast<uint16_t>(nnue::FeatureIndex(Opponent(us), colour, kind, square));
    ++count;
  });
  return count;
}

void FloatNet::Allocate(const NetShape& netShape) {
  // The shape is set first because Count() is computed from it; assign then also clears the values
  // of an earlier network.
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
  const int bucket = nnue::OutputBucket(count, net.shape.buckets);
  // Each bucket owns 2H weights, the side to move's H first: with H = 256, bucket 3 starts 1536
  // floats after OutWeights().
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
  constexpr double kQA = nnue::kStandardQA, kQB = nnue::kStandardQB;
  // The blocks lie in the order feature weights, feature bias, output weights, output bias, so two
  // comparisons find the scale.
  if (index < net.OutWeights()) return kQA;
  if (index < net.OutBias()) return kQB;
  return kQA * kQB;
}

int64_t QuantizedParameter(const FloatNet& net, size_t index) {
  const double value = static_cast<double>(net.parameters[index]) * QuantizationScale(net, index);
  return index < net.OutBias() ? RoundClamped<int16_t>(value) : RoundClamped<int32_t>(value);
}

bool QuantizeNet(const FloatNet& net, nnue::CNetwork& network) {
  if (!network.Reset(FileShape(net.shape))) return false;
  const size_t hidden = static_cast<size_t>(net.shape.hidden);
  // The narrowing loses nothing, as this is used on indices below OutBias(), whose values are
  // already clamped to int16.
  auto weight = [&net](size_t index) { return static_cast<int16_t>(QuantizedParameter(net, index)); };
  for (int f = 0; f < nnue::kFeatures; ++f) {
    const size_t row = net.FeatureWeights() + static_cast<size_t>(f) * hidden;
    for (size_t h = 0; h < hidden; ++h) network.FeatureRow(f)[h] = weight(row + h);
  }
  for (size_t h = 0; h < hidden; ++h) network.FeatureBias()[h] = weight(net.FeatureBias() + h);
  for (int b = 0; b < net.shape.buckets; ++b) {
    const size_t bucket = static_cast<size_t>(b);
    const size_t row = net.OutWeights() + bucket * 2 * hidden;
    for (size_t i = 0; i < 2 * hidden; ++i) network.OutputWeights(b)[i] = weight(row + i);
    network.OutputBias(b) = static_cast<int32_t>(QuantizedParameter(net, net.OutBias() + bucket));
  }
  return true;
}

int EvaluateNetRecord(const nnue::CNetwork& network, const NetRecord& record) {
  CPosition position;
  position.SetupFromFen(NetRecordFen(record).c_str());
  return nnue::EvaluatePosition(network, position);
}
