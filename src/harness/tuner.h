// `quillmare tune`: fits the evaluation weights to game results. Each position
// is scored by the quiet evaluation (from White's side); the error is the mean
// squared difference between the result and the logistic 1 / (1 + e^(-K s)) of
// that score. K is fitted first with the weights as they are, then held.
//
// The weights are fitted on a linear model of the evaluation: the score of
// every position is measured once at the starting weights and once with each
// weight moved by a fixed step, which gives the score's change per unit of
// every weight (the evaluation is linear in its weights, tapered blend and
// tables included, up to rounding and the development factor's floor at 0).
// Adam descends on that model; the games held back for validation pick the
// epoch whose weights are kept, and the real evaluation scores the result.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "eval/eval_weights.h"

using WeightVector = std::array<int16_t, kParamCount>;

// One position of a data file: FEN text and the game's result for White.
struct TuneSample {
  std::string fen;
  float result;
};

struct TuneSettings {
  int32_t threads = 1;
  int32_t epochs = 400;
  // Adam's step, in centipawns per epoch.
  double learningRate = 1.0;
  // Pull of every weight back towards its starting value: this times the
  // square of its offset (centipawns) is added to the error. It settles the
  // directions the data cannot tell apart (a piece's value against the
  // constant part of its piece-square table) and keeps rare terms near their
  // starting values.
  double ridge = 0.0;
  // Weights held at their starting values (ParamIndex values).
  std::vector<int> frozen;
  // 0: fit K on the data; otherwise use this K.
  double scale = 0.0;
  // Share of the data, taken from its end (whole games when the file is in
  // game order), held back to choose the epoch; 0 keeps the last epoch.
  double validationShare = 0.1;
  // Print the progress lines (the command does; tests need not).
  bool verbose = true;
};

struct TuneReport {
  double scale = 0.0;
  int32_t trainPositions = 0;
  int32_t validationPositions = 0;
  // Errors of the real evaluation over all positions, before and after.
  double errorBefore = 0.0;
  double errorAfter = 0.0;
  // The same over the validation positions alone (0 when there are none).
  double validationBefore = 0.0;
  double validationAfter = 0.0;
  int32_t bestEpoch = 0;
  int32_t tunedWeights = 0;
  WeightVector weights{};
};

// Reads a data file: per line a FEN text and, as its last token, the result
// ("1", "0.5", "0", "1-0", "1/2-1/2" or "0-1"). Lines starting with '#',
// blank lines, lines without a result and positions whose side to move is in
// check are skipped and counted in `skipped`. False when the file cannot be
// read.
bool ReadTuneData(const std::string& path, std::vector<TuneSample>& samples, int64_t& skipped);

// The result of a data line's last token, or a negative value when it is none.
float ParseResultToken(const std::string& token);

// Puts `values` in force in `weights` and rebuilds the derived tables (level 2).
void ApplyWeights(CEvalWeights& weights, const WeightVector& values);

// The quiet evaluation of a position from White's side, with `weights`.
int QuietScoreForWhite(const CEvalWeights& weights, const char* fen);

// Mean squared error of the real evaluation with `weights` over samples
// [begin, end), at scale K.
double EvaluationError(const CEvalWeights& weights, const std::vector<TuneSample>& samples, size_t begin, size_t end,
                       double scale, int32_t threads);

// Fits K, then the weights, starting from `weights` as they are; leaves them
// as they were (at level 2) and returns the fitted ones in the report.
TuneReport TuneWeights(CEvalWeights& weights, const std::vector<TuneSample>& samples, const TuneSettings& settings);

// Writes every weight as a Param(name,value) line, after `header` lines given
// as comments. False when the file cannot be written.
bool WriteParamFile(const std::string& path, const WeightVector& weights, const std::vector<std::string>& header);

// Entry from the command line (the arguments after `tune`); the exit status.
int TuneCommand(const std::vector<std::string>& arguments);
