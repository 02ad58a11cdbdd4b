// The network "768 -> H x 2 -> B" as the trainer holds it (float), and its
// way into the engine's network (nnue/network.h, whose file it writes): the
// 768 piece-square features of each side's point of view, an accumulator of
// H per point of view, SCReLU or CReLU on [0, 1], and one output neuron of B
// chosen by the number of men on the board. The quantization is the engine's
// standard one: feature layer times QA, output weights times QB, and an
// output in units of SCALE centipawns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/net_record.h"
#include "nnue/network.h"

struct NetShape {
  int hidden = 256;
  int buckets = 8;
  bool screlu = true;
};

// The engine's header fields of a network of `shape`.
nnue::NetworkShape FileShape(const NetShape& shape);

// The active features of a record from the side to move's point of view
// (`stm`) and the other side's (`nstm`); returns their count (one per man).
int NetFeatures(const NetRecord& record, uint16_t stm[kNetRecordMaxMen], uint16_t nstm[kNetRecordMaxMen]);

// The float network, all parameters in one block (so that the optimiser and
// the gradient sums walk one array): feature weights, feature bias, output
// weights, output bias, at the offsets below (the order of the file).
struct FloatNet {
  NetShape shape;
  std::vector<float> parameters;

  void Allocate(const NetShape& netShape);
  size_t FeatureWeights() const { return 0; }
  size_t FeatureBias() const { return static_cast<size_t>(nnue::kFeatures) * shape.hidden; }
  size_t OutWeights() const { return FeatureBias() + shape.hidden; }
  size_t OutBias() const { return OutWeights() + static_cast<size_t>(2) * shape.hidden * shape.buckets; }
  size_t Count() const { return OutBias() + shape.buckets; }
};

// The float network's output for a record, in units of SCALE centipawns
// (score_cp = output * SCALE), side to move.
float FloatNetOutput(const FloatNet& net, const NetRecord& record);

// The engine's network of `net`: feature weights and bias times QA, output
// weights times QB, output bias times QA * QB, each rounded to nearest and
// clamped to its type. False when the engine cannot hold a network of its shape.
bool QuantizeNet(const FloatNet& net, nnue::CNetwork& network);
// The same for one parameter: its integer in the file and the scale it was
// multiplied by, so that integer / scale is the value the file gives back.
int64_t QuantizedParameter(const FloatNet& net, size_t index);
double QuantizationScale(const FloatNet& net, size_t index);

// The engine's evaluation of the record's position with `network`, in
// centipawns, side to move.
int EvaluateNetRecord(const nnue::CNetwork& network, const NetRecord& record);
