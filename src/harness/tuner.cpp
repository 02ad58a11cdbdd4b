// The weight tuner: data file, scale fit, linear model of the evaluation,
// Adam on the model, and the parameter file it writes.
#include "harness/tuner.h"

#include <fnmatch.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "board/position.h"
#include "search/search_context.h"
#include "harness/cli_arguments.h"
#include "core/output.h"

namespace {

// Every weight is measured by moving it this far: far enough that the
// truncating division of the tapered blend costs at most 1/32 of a unit.
constexpr int kMeasureStep = 32;
// These two caps apply to the command line options; TuneWeights itself uses whatever thread and
// epoch counts its settings hold.
constexpr int kMaxThreads = 64;
constexpr int kMaxEpochs = 1000000;
// Interval searched for K, and the golden-section rounds that narrow it.
constexpr double kScaleLow = 1e-5;
constexpr double kScaleHigh = 0.05;
// Each round keeps about 0.618 of the interval, so 80 rounds shrink it from 0.05 to the order of
// 1e-18, about the resolution of a double at these magnitudes.
constexpr int kScaleRounds = 80;
// Adam's moment decay rates and the guard against a zero second moment.
constexpr double kAdamBeta1 = 0.9;
constexpr double kAdamBeta2 = 0.999;
constexpr double kAdamEpsilon = 1e-8;

// Turns a scaled score into an expected result between 0 and 1: a level score gives 0.5, and with
// K 0.005 a score of 200 gives Logistic(1), about 0.73.
double Logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The development factor is floored at 0 and the better side's clamped score
// is never positive, so raising `DevelopAdvance` can only switch the term off:
// these two are measured downwards, where the term stays linear.
int MeasureStep(const CEvalWeights& weights, int weight) {
  if (weight == kParamDevelopAdvance || weight == kParamDevelopAdvanceEG) return -kMeasureStep;
  // Steps down where a step up would leave the int16_t range: 32750 is above 32735, so it is
  // measured at 32718. The answer depends on the weight's current value, so Linearise must restore
  // a weight before asking for its step again.
  return weights.Value(weight) > INT16_MAX - kMeasureStep ? -kMeasureStep : kMeasureStep;
}

// Runs `work(begin, end, thread)` over [0, count) split into `threads`
// contiguous ranges, one thread each, and waits for all of them.
void ParallelFor(int threads, size_t count, const std::function<void(size_t, size_t, int)>& work) {
  // At most one thread per item and at least one in total, so an empty range still makes one call,
  // work(0, 0, 0). The thread index stays below max(1, threads), the size callers give their
  // per-thread arrays.
  threads = std::max(1, std::min<int>(threads, static_cast<int>(std::max<size_t>(count, 1))));
  if (threads == 1) {
    work(0, count, 0);
    return;
  }
  std::vector<std::thread> pool;
  // Rounded up so that the ranges cover every item: 10 items over 4 threads give a share of 3 and
  // the ranges 0-3, 3-6, 6-9 and 9-10.
  const size_t share = (count + static_cast<size_t>(threads) - 1) / static_cast<size_t>(threads);
  for (int t = 0; t < threads; ++t) {
    // Rounding up can use up the items before the last thread: 5 items over 4 threads have a share
    // of 2, and the fourth range would begin at 6. Clamping makes it the empty range 5-5.
    const size_t begin = std::min(count, share * static_cast<size_t>(t));
    const size_t end = std::min(count, begin + share);
    pool.emplace_back(work, begin, end, t);
  }
  // The callers' lambdas hold references to their local variables and the results are read right
  // after the return, so no thread may outlive this call. Destroying a thread that was not joined
  // would also end the program.
  for (std::thread& thread : pool) thread.join();
}

// One search context per thread: each score needs a position and the
// evaluator's scratch, and they are too large to make per score.
std::vector<std::unique_ptr<CSearchContext>> MakeBoards(const CEvalWeights& weights, int threads) {
  std::vector<std::unique_ptr<CSearchContext>> boards;
  // Linearise makes its contexts once and then changes the weights between scorings, so it relies
  // on a context evaluating with the caller's weights object as it stands at that moment.
  for (int t = 0; t < std::max(1, threads); ++t) boards.push_back(std::make_unique<CSearchContext>(weights));
  return boards;
}

// QuietEval's score is taken as the side to move's and negated for Black, so 35 with Black to move
// becomes -35. This matches the sample results, where 1 is a White win. The FEN must be one that
// SetupFromFen accepts, which ReadTuneData has checked for samples from a file.
int QuietScoreForWhite(CSearchContext& context, const char* fen) {
  context.position.SetupFromFen(fen);
  const int score = context.QuietEval();
  return context.position.SideToMove() == kWhite ? score : -score;
}

// Scores of every sample with the weights in force.
void ScoreAll(const CEvalWeights& weights, const std::vector<TuneSample>& samples, std::vector<int32_t>& scores,
              int threads) {
  // Sized before the threads start: each thread then writes just the elements of its own range,
  // which needs no lock.
  scores.assign(samples.size(), 0);
  auto boards = MakeBoards(weights, threads);
  ParallelFor(threads, samples.size(), [&](size_t begin, size_t end, int thread) {
    for (size_t i = begin; i < end; ++i) scores[i] = QuietScoreForWhite(*boards[static_cast<size_t>(thread)], samples[i].fen.c_str());
  });
}

// Mean squared difference between result and prediction over [begin, end); samples and scores are
// matched by index. A won game scored 0 adds (1 - 0.5)^2 = 0.25. An empty range gives 0, which is
// what an absent validation share reports.
double ErrorOfScores(const std::vector<TuneSample>& samples, const std::vector<int32_t>& scores, size_t begin,
                     size_t end, double scale) {
  if (end <= begin) return 0.0;
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i) {
    const double difference = samples[i].result - Logistic(scale * scores[i]);
    sum += difference * difference;
  }
  return sum / static_cast<double>(end - begin);
}

// Golden-section search for the K of least error over all samples.
double FitScale(const std::vector<TuneSample>& samples, const std::vector<int32_t>& scores) {
  // The golden ratio's inverse, about 0.618. Its square equals 1 minus itself, which is why one
  // inner point of an interval falls on an inner point of the narrowed one.
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  double low = kScaleLow, high = kScaleHigh;
  double a = high - ratio * (high - low), b = low + ratio * (high - low);
  double errorA = ErrorOfScores(samples, scores, 0, samples.size(), a);
  double errorB = ErrorOfScores(samples, scores, 0, samples.size(), b);
  for (int round = 0; round < kScaleRounds; ++round) {
    // The least error lies below b, provided the error has a single minimum in the interval. On an
    // interval 0 to 1 the points are 0.382 and 0.618; cutting at 0.618 makes 0.382 the new b and
    // needs a fresh error just for the new a, 0.236. That saves one pass over the samples per
    // round.
    if (errorA < errorB) {
      high = b;
      b = a;
      errorB = errorA;
      a = high - ratio * (high - low);
      errorA = ErrorOfScores(samples, scores, 0, samples.size(), a);
    } else {
      // The mirror case, also taken on equal errors: the old b serves as the new a, and its error
      // is carried over.
      low = a;
      a = b;
      errorA = errorB;
      b = low + ratio * (high - low);
      errorB = ErrorOfScores(samples, scores, 0, samples.size(), b);
    }
  }
  return (low + high) / 2.0;
}

// The evaluation as a linear function of the weights around `origin`: the
// score of sample i is base[i] + sum over the tuned weights a of
// change[i][a] * unit[a] * (w[a] - origin[a]).
struct LinearModel {
  WeightVector origin{};
  std::vector<int> tuned;      // weight indexes with any effect on the data
  // Negative for a weight measured downwards. A change of 16 over a step of +32 and a change of
  // -16 over -32 both mean half a point per unit, so moving the weight by 10 adds 5.
  std::vector<float> unit;     // 1 / measuring step, per tuned weight
  std::vector<int32_t> base;   // per sample
  // Stored row by row: sample i's changes start at i * tuned.size(), in the order of `tuned`.
  std::vector<int16_t> change; // per sample, per tuned weight: score change over one step
};

// Saturates instead of wrapping, so an extreme score change or weight keeps its sign.
int16_t ClampToInt16(int value) { return static_cast<int16_t>(std::clamp(value, int{INT16_MIN}, int{INT16_MAX})); }

// Moves one weight at a time, with the others at their origin, and records how far each sample's
// score shifts from baseScores. Those scores must come from the same weights. The caller's weights
// are changed during the measurement and hold their original values at kStartEvalLevel on return.
// The cost is one evaluation of the whole data set per weight that is not frozen.
LinearModel Linearise(CEvalWeights& weights, const std::vector<TuneSample>& samples,
                      const std::vector<int32_t>& baseScores, int threads, const std::vector<int>& frozen) {
  LinearModel model;
  model.origin = weights.Values();
  model.base = baseScores;
  const size_t count = samples.size();
  // Two bytes per sample and weight, so a million samples take 2 MB for each weight, before the
  // columns without effect are dropped.
  std::vector<int16_t> all(count * kParamCount, 0);
  auto boards = MakeBoards(weights, threads);
  for (int weight = 0; weight < kParamCount; ++weight) {
    if (std::find(frozen.begin(), frozen.end(), weight) != frozen.end()) continue;  // stays all 0: not tuned
    const int step = MeasureStep(weights, weight);
    // The tables follow the weight (a level selection), and the evaluators'
    // caches, which hold scores made under the old value, see the change.
    weights.Set(weight, static_cast<int16_t>(model.origin[static_cast<size_t>(weight)] + step));
    weights.SelectLevel(kStartEvalLevel);
    // ParallelFor returns after the last thread has finished, so the weight is not restored while
    // a score is still being computed with the moved value.
    ParallelFor(threads, count, [&](size_t begin, size_t end, int thread) {
      CSearchContext& board = *boards[static_cast<size_t>(thread)];
      for (size_t i = begin; i < end; ++i)
        all[i * kParamCount + static_cast<size_t>(weight)] =
            ClampToInt16(QuietScoreForWhite(board, samples[i].fen.c_str()) - baseScores[i]);
    });
    // The tables still reflect the moved value here; the next weight's level selection rebuilds
    // them with this one back at its origin.
    weights.Set(weight, model.origin[static_cast<size_t>(weight)]);
  }
  // Brings the tables back to the origin after the last weight measured, which no later round of
  // the loop does.
  weights.SelectLevel(kStartEvalLevel);

  for (int weight = 0; weight < kParamCount; ++weight) {
    bool used = false;
    for (size_t i = 0; i < count && !used; ++i) used = all[i * kParamCount + static_cast<size_t>(weight)] != 0;
    // A column of zeros has no gradient and could never move. Dropping it shortens the inner loops
    // of ModelError, and it is also how frozen weights leave the fit.
    if (!used) continue;
    model.tuned.push_back(weight);
    model.unit.push_back(1.0f / static_cast<float>(MeasureStep(weights, weight)));
  }
  const size_t tunedCount = model.tuned.size();
  model.change.resize(count * tunedCount);
  for (size_t i = 0; i < count; ++i)
    for (size_t a = 0; a < tunedCount; ++a)
      model.change[i * tunedCount + a] = all[i * kParamCount + static_cast<size_t>(model.tuned[a])];
  return model;
}

// Error (and, when `gradient` is given, its gradient per tuned weight) of the
// model at weights origin + offset over samples [begin, end).
double ModelError(const LinearModel& model, const std::vector<TuneSample>& samples, const std::vector<double>& offset,
                  double scale, size_t begin, size_t end, int threads, std::vector<double>* gradient) {
  const size_t tunedCount = model.tuned.size();
  std::vector<float> perStep(tunedCount);
  // Converts each offset from weight units to measuring steps once per call: an offset of 8 on a
  // weight measured at +32 is 0.25 of a step. The row loop is then a plain multiply and add.
  for (size_t a = 0; a < tunedCount; ++a) perStep[a] = static_cast<float>(offset[a]) * model.unit[a];
  // Each thread has its own error slot and gradient vector, added up after the join, so the row
  // loop needs no lock. The split follows the thread count, so the last digits of a sum may too.
  std::vector<double> errors(static_cast<size_t>(std::max(1, threads)), 0.0);
  std::vector<std::vector<double>> gradients(errors.size(), std::vector<double>(gradient ? tunedCount : 0, 0.0));
  ParallelFor(threads, end - begin, [&](size_t from, size_t to, int thread) {
    double error = 0.0;
    std::vector<double>& g = gradients[static_cast<size_t>(thread)];
    std::vector<float> rowGradient(gradient ? tunedCount : 0, 0.0f);
    for (size_t i = begin + from; i < begin + to; ++i) {
      const int16_t* row = &model.change[i * tunedCount];
      float score = static_cast<float>(model.base[i]);
      for (size_t a = 0; a < tunedCount; ++a) score += static_cast<float>(row[a]) * perStep[a];
      const double p = Logistic(scale * score);
      const double difference = p - samples[i].result;
      error += difference * difference;
      if (gradient == nullptr) continue;
      // The chain rule for (p - result)^2 through the logistic, without the weight's unit, which
      // is applied once at the end. With p 0.75, result 1 and K 0.005 it is 2 * -0.25 * 0.1875 *
      // 0.005 = -0.00046875.
      const float factor = static_cast<float>(2.0 * difference * p * (1.0 - p) * scale);
      for (size_t a = 0; a < tunedCount; ++a) rowGradient[a] += factor * static_cast<float>(row[a]);
      // Summed in double every few hundred rows so that float sums stay exact enough.
      if ((i & 255) == 255) {
        for (size_t a = 0; a < tunedCount; ++a) {
          g[a] += rowGradient[a];
          rowGradient[a] = 0.0f;
        }
      }
    }
    // Adds the rows left since the last flush; without this the tail of each range would be lost.
    // When no gradient is wanted the vector is empty and nothing runs.
    for (size_t a = 0; a < rowGradient.size(); ++a) g[a] += rowGradient[a];
    errors[static_cast<size_t>(thread)] = error;
  });
  // Avoids a division by zero on an empty range, whose error then comes out as 0.
  const double n = static_cast<double>(std::max<size_t>(end - begin, 1));
  double error = 0.0;
  for (double e : errors) error += e;
  if (gradient != nullptr) {
    gradient->assign(tunedCount, 0.0);
    for (const std::vector<double>& g : gradients)
      for (size_t a = 0; a < tunedCount; ++a) (*gradient)[a] += g[a] * model.unit[a] / n;
  }
  return error / n;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Weights that are not tuned keep their origin. The others are rounded to the nearest integer,
// halves away from zero, so 12 with an offset of 0.5 becomes 13.
WeightVector RoundedWeights(const LinearModel& model, const std::vector<double>& offset) {
  WeightVector weights = model.origin;
  for (size_t a = 0; a < model.tuned.size(); ++a) {
    const size_t weight = static_cast<size_t>(model.tuned[a]);
    weights[weight] = ClampToInt16(static_cast<int>(std::lround(model.origin[weight] + offset[a])));
  }
  return weights;
}

}  // namespace

// Results are from White's side. The negative return marks a token that is no result, which the
// reader tests with `< 0`.
float ParseResultToken(const std::string& token) {
  if (token == "1" || token == "1.0" || token == "1-0") return 1.0f;
  if (token == "0" || token == "0.0" || token == "0-1") return 0.0f;
  if (token == "0.5" || token == "1/2-1/2" || token == "1/2") return 0.5f;
  return -1.0f;
}

// Appends to `samples` and adds to `skipped` without clearing either. Blank lines and comments are
// passed over uncounted; a line with no known result or an unusable position counts as skipped.
// False means that the file could not be opened.
bool ReadTuneData(const std::string& path, std::vector<TuneSample>& samples, int64_t& skipped) {
  std::ifstream file(path);
  if (!file) return false;
  auto board = std::make_unique<CPosition>();
  std::string line;
  while (std::getline(file, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The result is the last token of the line and everything before it is the FEN. A line with a
    // single token has no cut and is skipped.
    const size_t cut = line.find_last_of(" \t");
    const float result = cut == std::string::npos ? -1.0f : ParseResultToken(line.substr(cut + 1));
    if (result < 0.0f) {
      ++skipped;
      continue;
    }
    std::string fen = line.substr(0, cut);
    // InCheck is asked after a successful setup, since otherwise the board does not hold the
    // line's position. Positions in check are left out of the fit.
    if (!board->SetupFromFen(fen.c_str()) || board->InCheck()) {
      ++skipped;
      continue;
    }
    samples.push_back({std::move(fen), result});
  }
  return true;
}

// The values go in before the level is selected, because the selection is what builds the tables
// from them.
void ApplyWeights(CEvalWeights& weights, const WeightVector& values) {
  weights.SetAll(values);
  weights.SelectLevel(kStartEvalLevel);
}

// Makes a whole search context for a single score, so it suits occasional calls; loops over many
// samples should reuse contexts as ScoreAll does.
int QuietScoreForWhite(const CEvalWeights& weights, const char* fen) {
  auto board = std::make_unique<CSearchContext>(weights);
  return QuietScoreForWhite(*board, fen);
}

// Scores every sample even when [begin, end) is a small part of them.
double EvaluationError(const CEvalWeights& weights, const std::vector<TuneSample>& samples, size_t begin, size_t end, double scale,
                       int32_t threads) {
  std::vector<int32_t> scores;
  ScoreAll(weights, samples, scores, threads);
  return ErrorOfScores(samples, scores, begin, end, scale);
}

// Fits in four stages: score the samples, fix K, measure the linear model, then run Adam on the
// model. The weights found are handed back in the report; the caller's object ends with its
// starting values at kStartEvalLevel.
TuneReport TuneWeights(CEvalWeights& weights, const std::vector<TuneSample>& samples, const TuneSettings& settings) {
  TuneReport report;
  const auto start = std::chrono::steady_clock::now();
  const WeightVector startWeights = weights.Values();
  ApplyWeights(weights, startWeights);  // level 2, tables built from these weights
  report.weights = startWeights;
  const size_t count = samples.size();
  const size_t validation =
      std::min(count, static_cast<size_t>(std::floor(static_cast<double>(count) * settings.validationShare)));
  // Training uses the first `train` samples and validation the rest, in the order given: 1005
  // samples at a share of 0.1 train on 905 and validate on the last 100. An ordered data file
  // therefore gives the two parts different kinds of positions.
  const size_t train = count - validation;
  report.trainPositions = static_cast<int32_t>(train);
  report.validationPositions = static_cast<int32_t>(validation);
  // With nothing to train on, the report carries the starting weights.
  if (train == 0) return report;

  std::vector<int32_t> scores;
  ScoreAll(weights, samples, scores, settings.threads);
  // A positive setting overrides the fit. K is fitted on all samples, validation included, and
  // stays fixed afterwards, so the errors before and after are comparable.
  report.scale = settings.scale > 0.0 ? settings.scale : FitScale(samples, scores);
  report.errorBefore = ErrorOfScores(samples, scores, 0, count, report.scale);
  report.validationBefore = ErrorOfScores(samples, scores, train, count, report.scale);
  if (settings.verbose)
    LogMessage("info string tune positions %zu train %zu validation %zu scale K %.7f error %.7f time %.1f s\n", count,
               train, validation, report.scale, report.errorBefore, SecondsSince(start));

  const LinearModel model = Linearise(weights, samples, scores, settings.threads, settings.frozen);
  const size_t tunedCount = model.tuned.size();
  report.tunedWeights = static_cast<int32_t>(tunedCount);
  if (settings.verbose)
    LogMessage("info string tune weights with an effect %zu measured time %.1f s\n", tunedCount, SecondsSince(start));

  // Offsets are relative to the starting weights. Since `best` starts at zero, a run that never
  // improves on the validation error returns those weights unchanged.
  std::vector<double> offset(tunedCount, 0.0), best(tunedCount, 0.0), gradient;
  std::vector<double> moment(tunedCount, 0.0), square(tunedCount, 0.0);
  double bestValidation = validation > 0 ? ModelError(model, samples, offset, report.scale, train, count,
                                                      settings.threads, nullptr)
                                         : 0.0;
  // Counts from 1 because the bias corrections below are zero at epoch 0 and would divide by zero.
  for (int epoch = 1; epoch <= settings.epochs; ++epoch) {
    // This is the error before the epoch's step, while the validation error below is taken after
    // it, so the two figures in a progress line belong to different offsets.
    const double error = ModelError(model, samples, offset, report.scale, 0, train, settings.threads, &gradient);
    // The gradient of ridge * offset^2: it pulls each weight towards its starting value, not
    // towards zero. The logged error does not include this term.
    for (size_t a = 0; a < tunedCount; ++a) gradient[a] += 2.0 * settings.ridge * offset[a];
    // The moments start at zero and are too small in early epochs. At epoch 1 the moment is 0.1 of
    // the gradient and the correction is 0.1, so the first step is close to the learning rate for
    // each weight, whatever its gradient's size.
    const double correction1 = 1.0 - std::pow(kAdamBeta1, epoch);
    const double correction2 = 1.0 - std::pow(kAdamBeta2, epoch);
    for (size_t a = 0; a < tunedCount; ++a) {
      moment[a] = kAdamBeta1 * moment[a] + (1.0 - kAdamBeta1) * gradient[a];
      square[a] = kAdamBeta2 * square[a] + (1.0 - kAdamBeta2) * gradient[a] * gradient[a];
      offset[a] -= settings.learningRate * (moment[a] / correction1) / (std::sqrt(square[a] / correction2) + kAdamEpsilon);
    }
    double validationError = 0.0;
    if (validation > 0) {
      validationError = ModelError(model, samples, offset, report.scale, train, count, settings.threads, nullptr);
      // Strictly less, so the earliest of equal epochs is kept. The loop does not stop when the
      // error rises; a later epoch may still win.
      if (validationError < bestValidation) {
        bestValidation = validationError;
        best = offset;
        report.bestEpoch = epoch;
      }
    } else {
      // Without validation samples there is nothing to choose by, and the last epoch's weights are
      // kept.
      best = offset;
      report.bestEpoch = epoch;
    }
    if (settings.verbose)
      LogMessage("info string tune epoch %d error %.7f validation %.7f time %.1f s\n", epoch, error, validationError,
                 SecondsSince(start));
  }

  report.weights = RoundedWeights(model, best);
  ApplyWeights(weights, report.weights);
  // The final errors come from the real evaluation with the rounded weights, not from the linear
  // model, so they include what rounding and nonlinear terms change.
  ScoreAll(weights, samples, scores, settings.threads);
  report.errorAfter = ErrorOfScores(samples, scores, 0, count, report.scale);
  report.validationAfter = ErrorOfScores(samples, scores, train, count, report.scale);
  ApplyWeights(weights, startWeights);
  if (settings.verbose)
    LogMessage(
        "info string tune done epoch kept %d error before %.7f after %.7f validation before %.7f after %.7f time %.1f "
        "s cpu %.1f s\n",
        report.bestEpoch, report.errorBefore, report.errorAfter, report.validationBefore, report.validationAfter,
        SecondsSince(start), static_cast<double>(std::clock()) / CLOCKS_PER_SEC);
  return report;
}

// Writes every weight, tuned or not, and replaces an existing file at that path.
bool WriteParamFile(const std::string& path, const WeightVector& weights, const std::vector<std::string>& header) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  for (const std::string& line : header) std::fprintf(file, "# %s\n", line.c_str());
  for (int i = 0; i < kParamCount; ++i)
    std::fprintf(file, "Param(%s,%d)\n", kParamNames[i], weights[static_cast<size_t>(i)]);
  // Closing writes out what is still buffered, so a full disk may show up here first.
  return std::fclose(file) == 0;
}

namespace {

struct TuneCommandOptions {
  std::string dataPath;
  std::string outPath;
  std::string frozenNames;
  TuneSettings settings;
};

// The weights named in a comma-separated list of names or shell patterns
// ("*EG*": every end-game weight); false at the first entry that names none.
bool ReadWeightNames(const std::string& list, std::vector<int>& indexes, std::string& unknown) {
  // An empty list yields no entries and succeeds, which is the case without --freeze.
  std::stringstream names(list);
  std::string pattern;
  while (std::getline(names, pattern, ',')) {
    if (pattern.empty()) continue;
    bool matched = false;
    for (int i = 0; i < kParamCount; ++i) {
      // fnmatch returns 0 for a match, and a plain name matches itself. Overlapping patterns can
      // add an index twice, which does no harm because Linearise just tests for membership.
      if (fnmatch(pattern.c_str(), kParamNames[i], 0) != 0) continue;
      indexes.push_back(i);
      matched = true;
    }
    if (!matched) {
      unknown = pattern;
      return false;
    }
  }
  return true;
}

bool ParseTuneArguments(const std::vector<std::string>& arguments, TuneCommandOptions& options, std::string& error) {
  CCommandLine line(arguments);
  TuneSettings& s = options.settings;
  while (line.Next()) {
    // The chain stops at the first option that recognises the current argument.
    const bool known = line.Text("--data", options.dataPath) || line.Text("--out", options.outPath) ||
                       line.Number("--threads", s.threads, 1, kMaxThreads) ||
                       line.Number("--epochs", s.epochs, 0, kMaxEpochs) ||
                       line.Decimal("--rate", s.learningRate, 1e-6, 1000.0) ||
                       line.Decimal("--scale", s.scale, 0.0, 1.0) ||
                       line.Decimal("--ridge", s.ridge, 0.0, 1.0) || line.Text("--freeze", options.frozenNames) ||
                       line.Decimal("--validation", s.validationShare, 0.0, 0.9);
    if (!known) line.Unknown();
    if (line.Failed()) break;
  }
  // The checks from here on run while no failure is recorded, so the user sees the first problem
  // and not one that follows from it.
  if (!line.Failed() && options.dataPath.empty()) line.Fail("--data FILE is required");
  if (!line.Failed() && options.outPath.empty()) line.Fail("--out PARAMS is required");
  std::string unknown;
  if (!line.Failed() && !ReadWeightNames(options.frozenNames, s.frozen, unknown))
    line.Fail("--freeze names no weight '" + unknown + "'");
  error = line.Error();
  return !line.Failed();
}

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Returns 2 for bad arguments, 1 when the data cannot be read, holds no usable position or the
// result cannot be written, and 0 on success.
int TuneCommand(const std::vector<std::string>& arguments) {
  TuneCommandOptions options;
  std::string error;
  if (!ParseTuneArguments(arguments, options, error)) {
    LogMessage("info string tune: %s\n", error.c_str());
    LogMessage(
        "info string usage: quillmare tune --data FILE --out PARAMS [--threads T] [--epochs K] [--rate R] "
        "[--scale K] [--ridge L] [--validation V] [--freeze NAME,NAME...]\n");
    return 2;
  }
  std::vector<TuneSample> samples;
  int64_t skipped = 0;
  if (!ReadTuneData(options.dataPath, samples, skipped)) {
    LogMessage("info string tune: cannot read %s\n", options.dataPath.c_str());
    return 1;
  }
  LogMessage("info string tune read %zu positions from %s, skipped %lld lines\n", samples.size(),
             options.dataPath.c_str(), static_cast<long long>(skipped));
  if (samples.empty()) {
    LogMessage("info string tune: no positions to fit\n");
    return 1;
  }
  // The built-in weights at level 2 are where the fit starts.
  CEvalWeights weights;
  const WeightVector before = weights.Values();
  const TuneReport report = TuneWeights(weights, samples, options.settings);
  for (int i = 0; i < kParamCount; ++i) {
    const size_t w = static_cast<size_t>(i);
    if (report.weights[w] != before[w])
      LogMessage("info string tune %s %d -> %d\n", kParamNames[i], before[w], report.weights[w]);
  }
  std::ostringstream source;
  source << "made by quillmare tune from " << options.dataPath << ": " << samples.size() << " positions, epochs "
         << options.settings.epochs << " (kept " << report.bestEpoch << ")";
  const std::vector<std::string> header = {
      source.str(),
      "scale K " + Format("%.7f", report.scale) + ", error before " + Format("%.7f", report.errorBefore) + " after " +
          Format("%.7f", report.errorAfter),
      "the tables built from these weights take effect at the next setoption name klevel value 2 (or 1)"};
  if (!WriteParamFile(options.outPath, report.weights, header)) {
    LogMessage("info string tune: cannot write %s\n", options.outPath.c_str());
    return 1;
  }
  LogMessage("info string tune wrote %s\n", options.outPath.c_str());
  return 0;
}
