/*
 * Trains the float network on records with Adam and writes the engine's integer network. TrainNet
 * splits the records into a training part and a held-out tail, then shuffles the training part
 * each epoch. For each batch the threads of CTrainPool run TrainSlice into gradient arrays of
 * their own; a second pooled job sums and clears these arrays and updates the parameters. In the
 * last quantizedEpochs epochs the passes read a copy rounded to the file's grid, while the updates
 * still go to the float weights. A checkpoint after each epoch lets a later run continue.
 */
#include "harness/net_trainer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <numbers>
#include <thread>

#include "core/split_mix.h"
#include "harness/cli_arguments.h"
#include "nnue/accumulator.h"

// The forward and backward passes take the processor's widest vectors where
// it has them (chosen once by the loader); the portable build's passes give
// the same numbers, since neither reorders a sum. ThreadSanitizer's runtime
// is not yet up when the loader picks the clone, so its build takes none.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define QUILLMARE_TRAINER_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUILLMARE_TRAINER_CLONES
#endif

namespace {

constexpr double kAdamBeta1 = 0.9;
constexpr double kAdamBeta2 = 0.999;
constexpr double kAdamEpsilon = 1e-8;
constexpr int kMaxThreads = 64;
constexpr int kMaxEpochs = 10000;
// The top bit of an index in an epoch's order: train that record mirrored.
constexpr uint32_t kMirrored = 0x80000000u;
// Lanes of the output layer's sums: independent partial sums the compiler
// can keep in one vector register each.
constexpr int kLanes = 8;
// Positions the quantization error is measured on.
constexpr size_t kQuantizationSample = 20000;
// Positions within this of level, where an error in centipawns matters most.
constexpr double kLevelCp = 300.0;
// ReadCheckpoint refuses a file that does not start with these four bytes followed by the version
// below.
constexpr char kCheckpointMagic[4] = {'Q', 'M', 'T', 'C'};
constexpr uint32_t kCheckpointVersion = 1;
constexpr double kProgressSeconds = 10.0;

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The training target of a record: its result blended with its score.
float Target(const NetRecord& record, double lambda) {
  // The stored result 0, 1 or 2 becomes 0, 0.5 or 1, the same range as the sigmoid of the score.
  // With lambda 0.75 a won game scored 0 has the target 0.75 * 1 + 0.25 * 0.5 = 0.875.
  const double result = record.result * 0.5;
  const double scoreTarget = Sigmoid(static_cast<double>(record.score) / nnue::kStandardScale);
  return static_cast<float>(lambda * result + (1.0 - lambda) * scoreTarget);
}

// A pool of threads woken with a job: Run(job) calls job(t) for every t in
// [0, threads) (t = 0 on the calling thread) and returns when all are done.
class CTrainPool {
 public:
  // The calling thread does the share of t = 0, so one worker fewer than `threads` is started, and
  // none for a single thread. They start in the body, not the initialiser list, because Loop uses
  // the mutex and counters declared after workers_.
  explicit CTrainPool(int threads) : threads_(threads) {
    for (int t = 1; t < threads; ++t) workers_.emplace_back([this, t] { Loop(t); });
  }
  ~CTrainPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      // The waiting workers test the generation, not quit_, so it must change for them to wake and
      // see the flag.
      ++generation_;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  int Threads() const { return threads_; }
  // The job is kept by pointer, which is valid because Run does not return before the last worker
  // has finished with it. Run must not be called from inside a job or by two threads at once,
  // since there is one job_ and one pending_.
  void Run(const std::function<void(int)>& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      pending_ = threads_ - 1;
      // A counter, unlike a flag, lets each worker take a job exactly once: one that reaches its
      // wait late still finds the number changed, and one that has finished finds it equal to
      // `seen`.
      ++generation_;
    }
    wake_.notify_all();
    // The lock is released by now, so the workers can fetch the job while this thread does its own
    // share.
    job(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  void Loop(int t) {
    // Starts equal to the initial generation_, so a worker that gets going after the first Run
    // still sees 1 against 0 and takes that job.
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        if (quit_) return;
        job = job_;
      }
      (*job)(t);
      std::lock_guard<std::mutex> lock(mutex_);
      // The count falls under the lock, which also makes the job's writes visible to the thread
      // that waits in Run.
      if (--pending_ == 0) done_.notify_one();
    }
  }

  int threads_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* job_ = nullptr;
  uint64_t generation_ = 0;
  int pending_ = 0;
  bool quit_ = false;
};

// One thread's working memory for the passes.
struct Scratch {
  std::vector<float> accumulators;  // [2][H]: side to move, other side
  std::vector<float> deltas;        // [2][H]
  explicit Scratch(int hidden) : accumulators(2 * static_cast<size_t>(hidden)), deltas(2 * static_cast<size_t>(hidden)) {}
};

// The accumulators of both sides for the features, from the bias.
QUILLMARE_TRAINER_CLONES
void Accumulate(const float* weights, const float* bias, int hidden, const uint16_t* stm, const uint16_t* nstm,
                int count, float* accStm, float* accNstm) {
  // Both points of view start from the same bias, as they share one feature layer.
  std::memcpy(accStm, bias, sizeof(float) * static_cast<size_t>(hidden));
  std::memcpy(accNstm, bias, sizeof(float) * static_cast<size_t>(hidden));
  for (int i = 0; i < count; ++i) {
    const float* rowStm = weights + static_cast<size_t>(stm[i]) * hidden;
    const float* rowNstm = weights + static_cast<size_t>(nstm[i]) * hidden;
    // Each neuron has its own sum over the men, so vectors of any width add the same numbers in
    // the same order.
    for (int h = 0; h < hidden; ++h) {
      accStm[h] += rowStm[h];
      accNstm[h] += rowNstm[h];
    }
  }
}

// The output layer on the activations of both accumulators (2H values).
QUILLMARE_TRAINER_CLONES
float OutputSum(const float* accumulators, const float* outWeights, int inputs, bool screlu) {
  float lanes[kLanes] = {};
  // Steps in whole groups of kLanes, so `inputs` must be a multiple of 8 or the last group would
  // read past both arrays. The lanes are added one after another at the end, which fixes the order
  // of the sum whatever the vector width.
  for (int h = 0; h < inputs; h += kLanes)
    for (int l = 0; l < kLanes; ++l) {
      const float x = std::clamp(accumulators[h + l], 0.0f, 1.0f);
      lanes[l] += (screlu ? x * x : x) * outWeights[h + l];
    }
  float sum = 0.0f;
  for (float lane : lanes) sum += lane;
  return sum;
}

// The backward pass of one position whose output's gradient is `g`: the
// output layer's gradients and the accumulators' deltas.
QUILLMARE_TRAINER_CLONES
void OutputBackward(const float* accumulators, const float* outWeights, int inputs, bool screlu, float g,
                    float* outGradient, float* deltas) {
  for (int h = 0; h < inputs; ++h) {
    const float a = accumulators[h];
    // Outside the open interval the activation is flat, so no gradient flows back to the
    // accumulator there. A neuron saturated at 1 still passes gradient to its output weight, and
    // one at 0 passes none.
    const bool inside = a > 0.0f && a < 1.0f;
    const float x = std::clamp(a, 0.0f, 1.0f);
    outGradient[h] += g * (screlu ? x * x : x);
    // The slope of x * x is 2x. For SCReLU with a = 0.5, g = 0.1 and an output weight of 0.4, the
    // weight's gradient grows by 0.1 * 0.25 = 0.025 and the delta is 0.1 * 0.4 * 1 = 0.04.
    const float slope = inside ? (screlu ? 2.0f * a : 1.0f) : 0.0f;
    // Assigned, not added, so the deltas need no clearing between positions; the gradients above
    // accumulate over the slice.
    deltas[h] = g * outWeights[h] * slope;
  }
}

// Spreads the accumulator deltas over the feature layer. The input of an active feature is 1, so
// its row simply receives the delta of the accumulator it was added to, and the rows of absent
// features are not touched. The bias entered both accumulators and takes both deltas.
QUILLMARE_TRAINER_CLONES
void FeatureBackward(float* weightGradient, float* biasGradient, int hidden, const uint16_t* stm, const uint16_t* nstm,
                     int count, const float* deltaStm, const float* deltaNstm) {
  for (int h = 0; h < hidden; ++h) biasGradient[h] += deltaStm[h] + deltaNstm[h];
  for (int i = 0; i < count; ++i) {
    float* rowStm = weightGradient + static_cast<size_t>(stm[i]) * hidden;
    for (int h = 0; h < hidden; ++h) rowStm[h] += deltaStm[h];
    float* rowNstm = weightGradient + static_cast<size_t>(nstm[i]) * hidden;
    for (int h = 0; h < hidden; ++h) rowNstm[h] += deltaNstm[h];
  }
}

// The forward pass: the output (netOutput) of one record.
float Forward(const FloatNet& net, const NetRecord& record, Scratch& scratch, uint16_t* stm, uint16_t* nstm, int& count,
              int& bucket, bool mirrored = false) {
  // Besides the output, this leaves behind what the backward pass needs: the accumulators in
  // `scratch`, the feature lists, the count and the bucket. The lists are mirrored in place, so
  // FeatureBackward later updates the same mirrored rows that were summed here.
  const int hidden = net.shape.hidden;
  count = NetFeatures(record, stm, nstm);
  if (mirrored)
    for (int i = 0; i < count; ++i) {
      // The square is a feature's low six bits: xor 7 turns its file over.
      stm[i] ^= 7;
      nstm[i] ^= 7;
    }
  const float* p = net.parameters.data();
  float* acc = scratch.accumulators.data();
  Accumulate(p + net.FeatureWeights(), p + net.FeatureBias(), hidden, stm, nstm, count, acc, acc + hidden);
  bucket = nnue::OutputBucket(count, net.shape.buckets);
  const float* out = p + net.OutWeights() + static_cast<size_t>(bucket) * 2 * hidden;
  return OutputSum(acc, out, 2 * hidden, net.shape.screlu) + p[net.OutBias() + static_cast<size_t>(bucket)];
}

// Forward and backward over `count` records into `gradient` (the layout of
// the parameters), each position's loss gradient scaled by `scale`; returns
// the sum of the losses.
double TrainSlice(const FloatNet& net, const std::vector<NetRecord>& records, const uint32_t* indices, size_t count,
                  double lambda, float scale, Scratch& scratch, float* gradient) {
  const int hidden = net.shape.hidden;
  uint16_t stm[kNetRecordMaxMen], nstm[kNetRecordMaxMen];
  double loss = 0.0;
  for (size_t i = 0; i < count; ++i) {
    // The top bit is a flag and must be removed before the rest is used as an index.
    const NetRecord& record = records[indices[i] & ~kMirrored];
    int men = 0, bucket = 0;
    const float output = Forward(net, record, scratch, stm, nstm, men, bucket, (indices[i] & kMirrored) != 0);
    const float prediction = static_cast<float>(Sigmoid(output));
    const float error = prediction - Target(record, lambda);
    loss += static_cast<double>(error) * error;
    // Derivative of the squared error through the sigmoid. A prediction of 0.6 against a target of
    // 0.5 gives 2 * 0.1 * 0.6 * 0.4 = 0.048 before `scale`, which divides by the batch size.
    const float g = 2.0f * error * prediction * (1.0f - prediction) * scale;
    const size_t outOffset = net.OutWeights() + static_cast<size_t>(bucket) * 2 * hidden;
    gradient[net.OutBias() + static_cast<size_t>(bucket)] += g;
    // This must come before FeatureBackward, which reads the deltas it writes. Only the weights of
    // the bucket used in the forward pass get a gradient.
    OutputBackward(scratch.accumulators.data(), net.parameters.data() + outOffset, 2 * hidden, net.shape.screlu, g,
                   gradient + outOffset, scratch.deltas.data());
    FeatureBackward(gradient + net.FeatureWeights(), gradient + net.FeatureBias(), hidden, stm, nstm, men,
                    scratch.deltas.data(), scratch.deltas.data() + hidden);
  }
  return loss;
}

// The loss of records [begin, end) on the pool, summed in thread order.
double PooledLoss(const FloatNet& net, const std::vector<NetRecord>& records, size_t begin, size_t end, double lambda,
                  CTrainPool& pool) {
  // An empty range, as when nothing is held out, has loss 0 and avoids the division by zero below.
  if (end <= begin) return 0.0;
  const int threads = pool.Threads();
  std::vector<double> sums(static_cast<size_t>(threads), 0.0);
  pool.Run([&](int t) {
    Scratch scratch(net.shape.hidden);
    uint16_t stm[kNetRecordMaxMen], nstm[kNetRecordMaxMen];
    const size_t span = end - begin;
    // Multiplying before dividing makes neighbouring slices meet without gap or overlap: 10
    // records on 4 threads split at 0, 2, 5, 7 and 10. A thread's slice may be empty.
    const size_t from = begin + span * static_cast<size_t>(t) / static_cast<size_t>(threads);
    const size_t to = begin + span * static_cast<size_t>(t + 1) / static_cast<size_t>(threads);
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) {
      int men = 0, bucket = 0;
      const double error = Sigmoid(Forward(net, records[i], scratch, stm, nstm, men, bucket)) - Target(records[i], lambda);
      sum += error * error;
    }
    // Each thread writes one element of its own, once, so no lock is needed. Adding them in thread
    // order repeats the same rounding on each run with the same number of threads.
    sums[static_cast<size_t>(t)] = sum;
  });
  double total = 0.0;
  for (double sum : sums) total += sum;
  return total / static_cast<double>(end - begin);
}

// The network must already be allocated. The weights are random because neurons that start equal
// would receive equal gradients and stay equal; the biases can start at zero.
void InitialiseNet(FloatNet& net, uint64_t seed) {
  SplitMix64 random{seed * 0x9E3779B97F4A7C15ull + 0x243F6A8885A308D3ull};
  const double featureRange = 0.1;
  // Narrows with the number of inputs so that the output's spread does not grow with the width: H
  // = 256 gives 1 / sqrt(512), about 0.044.
  const double outRange = 1.0 / std::sqrt(2.0 * net.shape.hidden);
  for (size_t i = net.FeatureWeights(); i < net.FeatureBias(); ++i)
    net.parameters[i] = static_cast<float>(featureRange * random.Symmetric());
  for (size_t i = net.FeatureBias(); i < net.OutWeights(); ++i) net.parameters[i] = 0.0f;
  for (size_t i = net.OutWeights(); i < net.OutBias(); ++i)
    net.parameters[i] = static_cast<float>(outRange * random.Symmetric());
  for (size_t i = net.OutBias(); i < net.Count(); ++i) net.parameters[i] = 0.0f;
}

// The optimiser's state beside the parameters.
struct AdamState {
  // Running averages of the gradient and of its square, indexed like the parameters. `step` counts
  // the batches so far and is saved with them, because the bias correction in TrainNet depends on
  // it.
  std::vector<float> first, second;
  uint64_t step = 0;
};

// Writes to a temporary name and renames it once complete, so a write that fails halfway leaves an
// earlier checkpoint at `path` as it was. Numbers are stored in the host's own byte order.
bool WriteCheckpoint(const std::string& path, const FloatNet& net, const AdamState& adam, int32_t epochsDone) {
  const std::string temporary = path + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const uint32_t header[] = {kCheckpointVersion, static_cast<uint32_t>(net.shape.hidden),
                             static_cast<uint32_t>(net.shape.buckets), net.shape.screlu ? 1u : 0u,
                             static_cast<uint32_t>(epochsDone)};
  bool ok = std::fwrite(kCheckpointMagic, 1, 4, file) == 4 && std::fwrite(header, sizeof header, 1, file) == 1 &&
            std::fwrite(&adam.step, sizeof adam.step, 1, file) == 1;
  for (const std::vector<float>* block : {&net.parameters, &adam.first, &adam.second})
    ok = ok && std::fwrite(block->data(), sizeof(float), block->size(), file) == block->size();
  // fclose stands first so that it runs even after a failed write; it also reports errors of data
  // still in the buffer.
  ok = std::fclose(file) == 0 && ok;
  return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The network and both Adam blocks must already have the sizes of the wanted shape, as these sizes
// decide how many floats are read. A checkpoint of another shape is refused before its floats are
// touched, but a file cut short may leave the blocks partly overwritten.
bool ReadCheckpoint(const std::string& path, FloatNet& net, AdamState& adam, int32_t& epochsDone, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read the checkpoint " + path;
    return false;
  }
  char magic[4] = {};
  uint32_t header[5] = {};
  bool ok = std::fread(magic, 1, 4, file) == 4 && std::memcmp(magic, kCheckpointMagic, 4) == 0 &&
            std::fread(header, sizeof header, 1, file) == 1 && header[0] == kCheckpointVersion &&
            static_cast<int>(header[1]) == net.shape.hidden && static_cast<int>(header[2]) == net.shape.buckets &&
            (header[3] != 0) == net.shape.screlu && std::fread(&adam.step, sizeof adam.step, 1, file) == 1;
  for (std::vector<float>* block : {&net.parameters, &adam.first, &adam.second})
    ok = ok && std::fread(block->data(), sizeof(float), block->size(), file) == block->size();
  // There must be nothing after the last block, so a file that is too long is refused like one
  // that is too short.
  ok = ok && std::fgetc(file) == EOF;
  std::fclose(file);
  if (!ok) error = "the checkpoint " + path + " is not one of a network of this shape";
  epochsDone = static_cast<int32_t>(header[4]);
  return ok;
}

double RateAt(const TrainOptions& options, int32_t epoch, double progress) {
  // The integer division makes the stairs: with stepEpochs 10, epochs 0-9 use the full rate and
  // epoch 25 uses the factor squared. The max keeps the divisor from being zero.
  if (options.schedule == "step")
    return options.learningRate * std::pow(options.stepFactor, epoch / std::max(1, options.stepEpochs));
  const double low = options.learningRate * options.finalRateFactor;
  // Falls along half a cosine from learningRate at progress 0 to `low` at 1. A rate of 0.001 with
  // a final factor of 0.01 is 0.000505 halfway.
  return low + (options.learningRate - low) * 0.5 * (1.0 + std::cos(std::numbers::pi * progress));
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

double NetLoss(const FloatNet& net, const std::vector<NetRecord>& records, size_t begin, size_t end, double lambda,
               int threads) {
  // The pool lives for this one call; TrainNet keeps its own and calls PooledLoss directly instead
  // of starting threads each time.
  CTrainPool pool(threads);
  return PooledLoss(net, records, begin, end, lambda, pool);
}

bool ReadNetRecords(const std::vector<std::string>& paths, std::vector<NetRecord>& records, std::string& error) {
  // Records are appended to what the vector already holds, in the order of the paths. After an
  // error it still contains those read before it.
  for (const std::string& path : paths) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      error = "cannot read " + path;
      return false;
    }
    // The size is used just to reserve memory, so a file that cannot seek is still read.
    if (std::fseek(file, 0, SEEK_END) == 0) {
      const long bytes = std::ftell(file);
      if (bytes > 0) records.reserve(records.size() + static_cast<size_t>(bytes) / kNetRecordSize);
      std::rewind(file);
    }
    // The block holds a whole number of records and fread fills it unless the file ends, so no
    // record straddles two blocks and a remainder means a cut-off file.
    std::vector<uint8_t> block(kNetRecordSize * 65536);
    size_t got = 0;
    bool ok = true;
    while (ok && (got = std::fread(block.data(), 1, block.size(), file)) > 0) {
      if (got % kNetRecordSize != 0) {
        error = path + " ends in a partial record";
        ok = false;
        break;
      }
      for (size_t at = 0; at < got; at += kNetRecordSize) {
        NetRecord record;
        if (!DecodeNetRecord(block.data() + at, record)) {
          error = path + " holds bytes that are no record";
          ok = false;
          break;
        }
        records.push_back(record);
      }
    }
    std::fclose(file);
    if (!ok) return false;
  }
  return true;
}

bool TrainNet(const TrainOptions& options, const std::vector<NetRecord>& allRecords, FloatNet& net, TrainReport& report,
              std::string& error) {
  const auto start = std::chrono::steady_clock::now();
  report = TrainReport{};
  // The held-out records are the tail: whole games, apart from the one the
  // split falls in, never seen in training.
  std::vector<NetRecord> filtered;
  // Points at the caller's records unless a score limit asks for a filtered copy, which saves
  // duplicating a large set. A maxScore of 0 means no limit.
  const std::vector<NetRecord>* source = &allRecords;
  if (options.maxScore > 0) {
    for (const NetRecord& record : allRecords)
      if (std::abs(record.score) <= options.maxScore) filtered.push_back(record);
    source = &filtered;
  }
  const std::vector<NetRecord>& records = *source;
  // Rounded down: 1005 records with a share of 0.1 hold out 100 and train on 905.
  const size_t heldOut = static_cast<size_t>(static_cast<double>(records.size()) * options.heldOut);
  const size_t trainCount = records.size() - heldOut;
  report.trainPositions = static_cast<int64_t>(trainCount);
  report.heldOutPositions = static_cast<int64_t>(heldOut);
  if (trainCount == 0) {
    error = "no positions to train on";
    return false;
  }
  // Indices must stay below the top bit, which `order` uses for the mirrored flag.
  if (trainCount >= kMirrored) {
    error = "too many positions to train on (at most 2147483647)";
    return false;
  }

  // Allocation comes before both branches below: reading a checkpoint needs the sizes and the
  // initialiser writes into the block.
  net.Allocate(options.shape);
  AdamState adam;
  adam.first.assign(net.Count(), 0.0f);
  adam.second.assign(net.Count(), 0.0f);
  int32_t firstEpoch = 0;
  if (!options.resumePath.empty()) {
    if (!ReadCheckpoint(options.resumePath, net, adam, firstEpoch, error)) return false;
  } else {
    InitialiseNet(net, options.seed);
  }
  const std::string checkpoint = options.checkpointPath.empty() ? options.outPath + ".ckpt" : options.checkpointPath;

  CTrainPool pool(options.threads);
  const int threads = pool.Threads();
  // A full gradient array per thread lets the backward passes add without locks, at the cost of
  // one parameter-sized block for each. They start at zero, and the Adam pass zeroes them again
  // after use.
  std::vector<std::vector<float>> gradients(static_cast<size_t>(threads), std::vector<float>(net.Count(), 0.0f));
  std::vector<Scratch> scratches(static_cast<size_t>(threads), Scratch(net.shape.hidden));
  std::vector<double> losses(static_cast<size_t>(threads));
  std::vector<uint32_t> order(trainCount);
  const size_t batch = static_cast<size_t>(options.batchSize);
  // Rounded up, so the rest forms a smaller last batch: 1000 positions in batches of 300 make 4
  // batches, the last of 100.
  const size_t batchesPerEpoch = (trainCount + batch - 1) / batch;
  // Counts options.epochs and not stopAfter, so a run that is stopped and resumed follows the same
  // cosine curve as one that goes straight through.
  const size_t totalBatches = batchesPerEpoch * static_cast<size_t>(options.epochs);
  const float clip = static_cast<float>(options.weightClip);
  // The weights on the file's grid, for the epochs that train through them.
  FloatNet grid;
  grid.Allocate(net.shape);
  bool onGrid = false;
  // Chooses the network the passes read. The updates go to `net` in either case.
  auto scoring = [&]() -> const FloatNet& { return onGrid ? grid : net; };

  report.initialHeldOutLoss = PooledLoss(net, records, trainCount, records.size(), options.lambda, pool);
  std::printf("train: %lld positions, %lld held out; 768 -> %d x 2 -> %d %s; lambda %.2f; batch %d; %d threads; "
              "held-out loss %.6f\n",
              static_cast<long long>(trainCount), static_cast<long long>(heldOut), net.shape.hidden, net.shape.buckets,
              net.shape.screlu ? "SCReLU" : "CReLU", options.lambda, options.batchSize, threads,
              report.initialHeldOutLoss);
  std::fflush(stdout);

  double lastProgress = 0.0;
  const int32_t lastEpoch = options.stopAfter > 0 ? std::min(options.stopAfter, options.epochs) : options.epochs;
  for (int32_t epoch = firstEpoch; epoch < lastEpoch; ++epoch) {
    const auto epochStart = std::chrono::steady_clock::now();
    // With 30 epochs and quantizedEpochs 5, the epochs with index 25 to 29 run on the grid. The
    // test uses the planned total, so stopping early does not move the switch.
    onGrid = epoch >= options.epochs - options.quantizedEpochs;
    // The whole grid is rebuilt at the start of the epoch, since `net` may have moved without it
    // in float epochs or come from a checkpoint.
    if (onGrid)
      for (size_t i = 0; i < net.Count(); ++i)
        grid.parameters[i] = static_cast<float>(QuantizedParameter(net, i) / QuantizationScale(net, i));
    // Starting again from the identity makes an epoch's order depend on the seed and the epoch
    // number alone, not on earlier shuffles, so a resumed run sees the order an unbroken one
    // would.
    for (size_t i = 0; i < trainCount; ++i) order[i] = static_cast<uint32_t>(i);
    SplitMix64 shuffle{options.seed ^ (0xA0761D6478BD642Full * static_cast<uint64_t>(epoch + 1))};
    // A Fisher-Yates shuffle. trainCount - 1 cannot wrap, because an empty training part was
    // refused above.
    for (size_t i = trainCount - 1; i > 0; --i) std::swap(order[i], order[shuffle.Next() % (i + 1)]);
    // The flags are drawn after the shuffle from the same generator, so a record may be seen plain
    // in one epoch and mirrored in another.
    if (options.mirror)
      for (size_t i = 0; i < trainCount; ++i)
        if ((shuffle.Next() & 1) != 0) order[i] |= kMirrored;

    double epochLoss = 0.0;
    for (size_t b = 0; b < batchesPerEpoch; ++b) {
      const size_t from = b * batch;
      const size_t size = std::min(batch, trainCount - from);
      // Divides by the actual size, so the summed gradient is a mean and a short last batch is not
      // weaker per position.
      const float scale = 1.0f / static_cast<float>(size);
      pool.Run([&](int t) {
        const size_t begin = from + size * static_cast<size_t>(t) / static_cast<size_t>(threads);
        const size_t end = from + size * static_cast<size_t>(t + 1) / static_cast<size_t>(threads);
        losses[static_cast<size_t>(t)] = TrainSlice(scoring(), records, order.data() + begin, end - begin, options.lambda,
                                                    scale, scratches[static_cast<size_t>(t)],
                                                    gradients[static_cast<size_t>(t)].data());
      });
      for (double loss : losses) epochLoss += loss;

      // Adam over the summed gradients, each thread a slice of the parameters.
      ++adam.step;
      const double progress = static_cast<double>(epoch * batchesPerEpoch + b) / static_cast<double>(totalBatches);
      const double rate = RateAt(options, epoch, progress);
      const double correction1 = 1.0 - std::pow(kAdamBeta1, static_cast<double>(adam.step));
      const double correction2 = 1.0 - std::pow(kAdamBeta2, static_cast<double>(adam.step));
      // The averages start at zero and are too small at first; both corrections are folded into
      // the step size. At step 1 the factor is sqrt(0.001) / 0.1, about 0.316, which makes the
      // first update about `rate` whatever the gradient's size.
      const float stepSize = static_cast<float>(rate * std::sqrt(correction2) / correction1);
      const size_t clipped = net.OutBias();
      // Runs after the passes of the batch have finished, as Run has returned. Each thread owns a
      // range of parameter indices and reads that range in all gradient arrays, so no two threads
      // write the same element.
      pool.Run([&](int t) {
        const size_t count = net.Count();
        const size_t begin = count * static_cast<size_t>(t) / static_cast<size_t>(threads);
        const size_t end = count * static_cast<size_t>(t + 1) / static_cast<size_t>(threads);
        for (size_t i = begin; i < end; ++i) {
          float g = 0.0f;
          for (std::vector<float>& gradient : gradients) {
            g += gradient[i];
            // Cleared right after reading, because TrainSlice adds to what it finds in the next
            // batch.
            gradient[i] = 0.0f;
          }
          float& m = adam.first[i];
          float& v = adam.second[i];
          m = static_cast<float>(kAdamBeta1) * m + static_cast<float>(1.0 - kAdamBeta1) * g;
          v = static_cast<float>(kAdamBeta2) * v + static_cast<float>(1.0 - kAdamBeta2) * g * g;
          float& p = net.parameters[i];
          p -= stepSize * m / (std::sqrt(v) + static_cast<float>(kAdamEpsilon));
          // The output bias lies beyond `clipped` and stays free, as it is stored in 32 bits; the
          // other parameters become int16, where the clip limits how large the scaled value can
          // be.
          if (i < clipped) p = std::clamp(p, -clip, clip);
          // The gradient was taken at the rounded weights but applied to the float ones. Steps
          // smaller than the grid thus add up in `net` until the rounded value moves, where
          // updating the grid itself would lose them.
          if (onGrid) grid.parameters[i] = static_cast<float>(QuantizedParameter(net, i) / QuantizationScale(net, i));
        }
      });
      const double now = SecondsSince(start);
      if (!options.quiet && now - lastProgress >= kProgressSeconds) {
        lastProgress = now;
        std::printf("train: epoch %d batch %zu/%zu loss %.6f rate %.6f %.0f positions/s\n", epoch + 1, b + 1,
                    batchesPerEpoch, epochLoss / static_cast<double>(from + size), rate,
                    static_cast<double>(from + size) / SecondsSince(epochStart));
        std::fflush(stdout);
      }
    }
    // Each position's loss was taken before its batch's update, so this averages over weights that
    // changed during the epoch. The held-out loss below uses the weights at its end.
    const double trainLoss = epochLoss / static_cast<double>(trainCount);
    const double heldOutLoss = PooledLoss(scoring(), records, trainCount, records.size(), options.lambda, pool);
    report.trainLoss.push_back(trainLoss);
    report.heldOutLoss.push_back(heldOutLoss);
    const double epochSeconds = SecondsSince(epochStart);
    std::printf("train: epoch %d loss %.6f held-out %.6f%s rate %.6f time %.1f s (%.0f positions/s)\n", epoch + 1,
                trainLoss, heldOutLoss, onGrid ? " (quantized weights)" : "", RateAt(options, epoch, static_cast<double>(epoch + 1) / options.epochs),
                epochSeconds, static_cast<double>(trainCount) / epochSeconds);
    std::fflush(stdout);
    // Saves the float weights and not the grid, with the number of epochs done, which is the index
    // of the next epoch to run. A checkpoint that cannot be written ends the training.
    if (!WriteCheckpoint(checkpoint, net, adam, epoch + 1)) {
      error = "cannot write the checkpoint " + checkpoint;
      return false;
    }
  }

  nnue::CNetwork quantized;
  if (!QuantizeNet(net, quantized)) {
    error = "cannot make the engine's network of this shape";
    return false;
  }
  // Rebuilt from the final weights, as the last epoch may have run without the grid. It gives the
  // loss of the weights as the file stores them.
  for (size_t i = 0; i < net.Count(); ++i)
    grid.parameters[i] = static_cast<float>(QuantizedParameter(net, i) / QuantizationScale(net, i));
  report.quantizedHeldOutLoss = PooledLoss(grid, records, trainCount, records.size(), options.lambda, pool);
  // Counted from the end of the records, so the held-out ones come first and training positions
  // are included when fewer than the sample are held out.
  const size_t sample = std::min(kQuantizationSample, records.size());
  double difference = 0.0, levelDifference = 0.0;
  size_t level = 0;
  for (size_t i = 0; i < sample; ++i) {
    const NetRecord& record = records[records.size() - 1 - i];
    // Uses the network the last epoch was scored with, so after quantized epochs the difference no
    // longer includes the rounding of the weights, but the engine's own arithmetic remains.
    const double floatCp = FloatNetOutput(scoring(), record) * nnue::kStandardScale;
    const double error = std::fabs(floatCp - EvaluateNetRecord(quantized, record));
    difference += error;
    if (std::fabs(floatCp) <= kLevelCp) {
      levelDifference += error;
      ++level;
    }
  }
  report.quantizationErrorCp = sample > 0 ? difference / static_cast<double>(sample) : 0.0;
  report.levelQuantizationErrorCp = level > 0 ? levelDifference / static_cast<double>(level) : 0.0;
  // An empty output path skips the writing, and the report is still filled.
  if (!options.outPath.empty() && !nnue::WriteNetworkFile(options.outPath.c_str(), quantized)) {
    error = "cannot write " + options.outPath;
    return false;
  }
  report.seconds = SecondsSince(start);
  std::printf("train: done in %.1f s; the file's network: held-out loss %.6f, %.2f cp on average from the float "
              "network it was trained as (%.2f cp within %d cp of level); wrote %s\n",
              report.seconds, report.quantizedHeldOutLoss, report.quantizationErrorCp, report.levelQuantizationErrorCp,
              static_cast<int>(kLevelCp), options.outPath.c_str());
  std::fflush(stdout);
  return true;
}

bool ParseTrainArguments(const std::vector<std::string>& arguments, TrainOptions& options, std::string& error) {
  CCommandLine line(arguments);
  std::string activation = "screlu";
  int32_t mirror = 0;
  while (line.Next()) {
    std::string path;
    // Handled apart from the other options because it may be repeated, and each path is appended
    // instead of replacing the last.
    if (line.Text("--data", path)) {
      options.dataPaths.push_back(path);
      continue;
    }
    // The chain stops at the first option that matches, and the ranges given here are what the
    // later code relies on, such as a batch of at least 1 as a divisor.
    const bool known = line.Text("--out", options.outPath) || line.Text("--checkpoint", options.checkpointPath) ||
                       line.Text("--resume", options.resumePath) ||
                       line.Number("--hidden", options.shape.hidden, 1, nnue::kMaxHidden) ||
                       line.Number("--buckets", options.shape.buckets, 1, nnue::kMaxBuckets) ||
                       line.Text("--activation", activation) ||
                       line.Number("--epochs", options.epochs, 1, kMaxEpochs) ||
                       line.Number("--stop-after", options.stopAfter, 0, kMaxEpochs) ||
                       line.Number("--batch", options.batchSize, 1, 1 << 24) ||
                       line.Number("--threads", options.threads, 1, kMaxThreads) ||
                       line.Decimal("--lr", options.learningRate, 1e-9, 10.0) ||
                       line.Text("--schedule", options.schedule) ||
                       line.Decimal("--final-lr-factor", options.finalRateFactor, 0.0, 1.0) ||
                       line.Decimal("--step-factor", options.stepFactor, 0.0, 1.0) ||
                       line.Number("--step-epochs", options.stepEpochs, 1, kMaxEpochs) ||
                       line.Decimal("--lambda", options.lambda, 0.0, 1.0) ||
                       line.Decimal("--held-out", options.heldOut, 0.0, 0.9) ||
                       line.Decimal("--clip", options.weightClip, 0.01, 100.0) ||
                       line.Number64("--seed", options.seed) ||
                       line.Number("--max-score", options.maxScore, 0, 32767) ||
                       line.Number("--quantized-epochs", options.quantizedEpochs, 0, kMaxEpochs) ||
                       line.Number("--mirror", mirror, 0, 1);
    if (!known) line.Unknown();
    if (line.Failed()) break;
  }
  // Each check below runs only while nothing has failed, so the first complaint is the one
  // reported.
  if (!line.Failed() && activation != "screlu" && activation != "crelu")
    line.Fail("--activation is screlu or crelu, not '" + activation + "'");
  // Set before the shape check further down, because FileShape passes the activation on too.
  options.shape.screlu = activation == "screlu";
  options.mirror = mirror != 0;
  if (!line.Failed() && options.schedule != "cosine" && options.schedule != "step")
    line.Fail("--schedule is cosine or step, not '" + options.schedule + "'");
  if (!line.Failed() && options.dataPaths.empty()) line.Fail("--data FILE is required (it may be given again)");
  if (!line.Failed() && options.outPath.empty()) line.Fail("--out FILE is required");
  // Asking the engine here refuses an unusable shape before the data is read, instead of after the
  // training when QuantizeNet would fail.
  if (!line.Failed())
    if (const char* refusal = nnue::ShapeRefusal(FileShape(options.shape)))
      line.Fail(std::string("--hidden and --buckets: ") + refusal);
  error = line.Error();
  return !line.Failed();
}

int TrainCommand(const std::vector<std::string>& arguments) {
  TrainOptions options;
  std::string error;
  if (!ParseTrainArguments(arguments, options, error)) {
    std::printf("train: %s\n", error.c_str());
    std::printf(
        "usage: quillmare train --data FILE [--data FILE ...] --out NET [--hidden H] [--buckets B] "
        "[--activation screlu|crelu] [--epochs N] [--stop-after N] [--batch N] [--threads T] [--lr R] [--schedule cosine|step] "
        "[--final-lr-factor F] [--step-factor F] [--step-epochs N] [--lambda L] [--held-out F] [--clip W] [--seed S] "
        "[--max-score CP] [--quantized-epochs N] [--mirror 0|1] [--checkpoint FILE] [--resume FILE]\n");
    // The exit code is 2 for wrong arguments, 1 when reading or training fails, and 0 on success.
    return 2;
  }
  std::vector<NetRecord> records;
  const auto start = std::chrono::steady_clock::now();
  if (!ReadNetRecords(options.dataPaths, records, error)) {
    std::printf("train: %s\n", error.c_str());
    return 1;
  }
  std::printf("train: read %zu positions in %.1f s\n", records.size(), SecondsSince(start));
  FloatNet net;
  TrainReport report;
  if (!TrainNet(options, records, net, report, error)) {
    std::printf("train: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
