// The network "768 -> H x 2 -> B" as the trainer holds it (float) and as the
// engine reads it (the quantized file), with the one forward pass both share:
// the 768 piece-square features of each side's point of view, an accumulator
// of H per point of view, SCReLU or CReLU on [0, 1], and one output neuron of
// B chosen by the number of men on the board.
//
// The file, little-endian with no padding: "QMNN", uint32 version 1, H, B,
// activation (1 SCReLU, 0 CReLU), QA 255, QB 64, SCALE 400; int16 feature
// weights [768][H] (row f the H weights of feature f); int16 feature bias [H];
// int16 output weights [B][2H] (the side to move's half first); int32 output
// bias [B]; uint64 FNV-1a 64 of every byte before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/net_record.h"

constexpr int kNetInputs = 768;
constexpr int kNetQA = 255;
constexpr int kNetQB = 64;
constexpr int kNetScale = 400;
constexpr uint32_t kNetVersion = 1;
constexpr char kNetMagic[4] = {'Q', 'M', 'N', 'N'};
constexpr int kNetHeaderBytes = 32;
constexpr uint32_t kNetActivationCRelu = 0, kNetActivationSCRelu = 1;

struct NetShape {
  int hidden = 256;
  int buckets = 8;
  bool screlu = true;
};

// The H sizes and bucket counts the engine reads.
bool IsValidNetShape(const NetShape& shape);

// The feature of a man (kind 0 pawn ... 5 king, square a1 = 0) seen from
// White's and from Black's side.
constexpr int WhiteFeature(bool black, int kind, int square) { return (black ? 384 : 0) + 64 * kind + square; }
constexpr int BlackFeature(bool black, int kind, int square) { return (black ? 0 : 384) + 64 * kind + (square ^ 56); }

// The output bucket of a position with `men` men on the board, kings counted.
inline int NetBucket(int men, int buckets) {
  const int b = (men - 2) * buckets / 32;
  return b < buckets - 1 ? b : buckets - 1;
}

// The active features of a record from the side to move's point of view
// (`stm`) and the other side's (`nstm`); returns their count (one per man).
int NetFeatures(const NetRecord& record, uint16_t stm[kNetRecordMaxMen], uint16_t nstm[kNetRecordMaxMen]);

// The float network, all parameters in one block (so that the optimiser and
// the gradient sums walk one array): feature weights, feature bias, output
// weights, output bias, at the offsets below.
struct FloatNet {
  NetShape shape;
  std::vector<float> parameters;

  void Allocate(const NetShape& netShape);
  size_t FeatureWeights() const { return 0; }
  size_t FeatureBias() const { return static_cast<size_t>(kNetInputs) * shape.hidden; }
  size_t OutWeights() const { return FeatureBias() + shape.hidden; }
  size_t OutBias() const { return OutWeights() + static_cast<size_t>(2) * shape.hidden * shape.buckets; }
  size_t Count() const { return OutBias() + shape.buckets; }
};

// The float network's output for a record, in units of SCALE centipawns
// (score_cp = output * SCALE), side to move.
float FloatNetOutput(const FloatNet& net, const NetRecord& record);

struct QuantizedNet {
  NetShape shape;
  std::vector<int16_t> featureWeights;  // [768][H]
  std::vector<int16_t> featureBias;     // [H]
  std::vector<int16_t> outWeights;      // [B][2H]
  std::vector<int32_t> outBias;         // [B]
};

// Feature weights and bias times QA, output weights times QB, output bias
// times QA * QB, each rounded to nearest and clamped to its type.
QuantizedNet QuantizeNet(const FloatNet& net);
// The same for one parameter: its integer in the file and the scale it was
// multiplied by, so that integer / scale is the value the file gives back.
int64_t QuantizedParameter(const FloatNet& net, size_t index);
double QuantizationScale(const FloatNet& net, size_t index);

// The integer evaluation of the file's network in centipawns, side to move,
// exactly as the engine computes it.
int QuantizedNetEval(const QuantizedNet& net, const NetRecord& record);

uint64_t Fnv1a64(const uint8_t* bytes, size_t size);
// The file's bytes, checksum included.
std::vector<uint8_t> SerializeNet(const QuantizedNet& net);
bool WriteNetFile(const std::string& path, const QuantizedNet& net);
