// `quillmare train`: fits the network to the records of `quillmare netdata`.
// Mini-batches on N threads (each thread the gradients of its share of the
// batch, summed in thread order, so a run depends on its seed and thread count
// alone), Adam, a cosine or step learning-rate schedule, a held-out tail of
// the data whose loss is reported after every epoch, a float checkpoint after
// every epoch (a run resumes from it), and the quantized network file at the
// end. The loss is the mean squared error between sigmoid(output) and
// lambda * result + (1 - lambda) * sigmoid(score / SCALE).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/net_file.h"

struct TrainOptions {
  std::vector<std::string> dataPaths;
  std::string outPath;
  // Defaults to outPath + ".ckpt".
  std::string checkpointPath;
  std::string resumePath;
  NetShape shape;
  int32_t epochs = 10;
  // Ends the run after this many epochs as if it were cut off there, the
  // schedule still that of `epochs`; a resumed run goes on (0: never).
  int32_t stopAfter = 0;
  int32_t batchSize = 16384;
  int32_t threads = 1;
  double learningRate = 0.001;
  // "cosine": from the rate down to rate * finalRateFactor over the run;
  // "step": times stepFactor every stepEpochs epochs.
  std::string schedule = "cosine";
  double finalRateFactor = 0.05;
  double stepFactor = 0.3;
  int32_t stepEpochs = 4;
  double lambda = 0.3;
  // The share of the records, from the end of the data, kept out of training.
  double heldOut = 0.02;
  // Weights are kept within +-clip, so that the quantized accumulators and
  // products stay within int16.
  double weightClip = 1.98;
  uint64_t seed = 1;
  // The last epochs score the positions with the weights as the file will
  // hold them (rounded to its steps) and apply the gradients to the float
  // weights beneath, so that the network learns to do without the precision
  // the file drops.
  int32_t quantizedEpochs = 2;
  // Trains each position, at random each epoch, as itself or mirrored from
  // the a-file to the h-file (same score and result): the features carry no
  // castling rights, so the two are one position to the network, and the
  // data counts twice. The held-out loss is always of the positions as played.
  bool mirror = false;
  // Leaves out positions whose score lies beyond this (0: none).
  int32_t maxScore = 0;
  // Per epoch progress lines (0: only the epoch's line).
  bool quiet = false;
};

bool ParseTrainArguments(const std::vector<std::string>& arguments, TrainOptions& options, std::string& error);

// What a run did, epoch by epoch.
struct TrainReport {
  int64_t trainPositions = 0;
  int64_t heldOutPositions = 0;
  // The held-out loss before the first epoch and after each one.
  double initialHeldOutLoss = 0.0;
  std::vector<double> trainLoss;
  std::vector<double> heldOutLoss;
  // Mean absolute difference in centipawns between the float network the
  // last epoch scored with and the engine's evaluation with the file's
  // network, over held-out positions.
  double quantizationErrorCp = 0.0;
  // The held-out loss of the network as the file holds it.
  double quantizedHeldOutLoss = 0.0;
  // The same over the positions the float network scores within 300 cp.
  double levelQuantizationErrorCp = 0.0;
  double seconds = 0.0;
};

// Trains on the records already read. Writes the checkpoint and the network
// file as the options say; false with a message in `error` on a failure.
bool TrainNet(const TrainOptions& options, const std::vector<NetRecord>& records, FloatNet& net, TrainReport& report,
              std::string& error);

// Reads every record of the files, dropping none. False with a message on a
// missing file, a partial record or bytes that are no record.
bool ReadNetRecords(const std::vector<std::string>& paths, std::vector<NetRecord>& records, std::string& error);

// The loss of `net` over records [begin, end) at `lambda`, on `threads` threads.
double NetLoss(const FloatNet& net, const std::vector<NetRecord>& records, size_t begin, size_t end, double lambda,
               int threads);

// Entry from the command line (the arguments after `train`).
int TrainCommand(const std::vector<std::string>& arguments);
