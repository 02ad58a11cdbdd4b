// The network's trainer: a small run learns, the file it writes is the
// engine's format byte for byte, the engine scores with that file as the
// float network does, and a run resumed from its checkpoint goes on as if
// never stopped.
#include "harness/net_trainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "board/position.h"
#include "harness_support.h"
#include "nnue/network.h"

namespace {

// Trains small networks on records whose score is plain material, so the outcome can be checked
// against known numbers. MakeMaterialRecords plays the random games, MaterialRecords keeps them
// for the whole process, and SmallRun supplies options that the training tests then alter.
// TrainNet leaves three things to check: the float network, the report with its losses, and the
// file under outPath. The fixture gives each test its own directory, so relative names such as
// small.nnue cannot clash between tests, though a later run within one test overwrites the earlier
// file.
class NetTrainer : public InTempDirectory {};

// Positions from random games, scored by their material from the side to
// move's point of view and given the result the material says: a target a
// small network learns within a few epochs.
std::vector<NetRecord> MakeMaterialRecords(int count) {
  static constexpr int kValues[6] = {100, 300, 300, 500, 900, 0};
  std::vector<NetRecord> records;
  // The fixed start makes the games repeat from run to run. The low bits of a generator of this
  // kind repeat in short cycles, so each draw takes the top 31 bits.
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  CPosition position;
  // The count is tested between games only, so the result may hold up to 35 records more than
  // asked for.
  while (static_cast<int>(records.size()) < count) {
    position.SetupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    for (int ply = 0; ply < 120; ++ply) {
      std::vector<Move> legal;
      ForEachLegalMove(position, [&](Move move) { legal.push_back(move); });
      if (legal.empty()) break;
      UndoInfo undo;
      position.MakeMove(legal[next() % legal.size()], undo);
      // Skips the opening, where material is still nearly level, then keeps every third ply: 12,
      // 15 and so on to 117, at most 36 positions a game.
      if (ply < 10 || ply % 3 != 0) continue;
      NetRecord record;
      // Score 0 and a draw are placeholders. The balance is counted from the packed record's men,
      // so the labels can only be set afterwards.
      PackNetRecord(position, 0, 1 + ply / 2, 0, kNetResultDraw, record);
      int balance = 0;
      ForEachNetMan(record, [&](int, int isBlack, int kind) { balance += isBlack ? -kValues[kind] : kValues[kind]; });
      // Labels are from the mover's side. With White a rook up and Black to move, the balance of
      // 500 becomes -500 and the result a loss; a balance from -150 to 150 counts as a draw.
      if (record.BlackToMove()) balance = -balance;
      record.score = static_cast<int16_t>(balance);
      record.result = balance > 150 ? kNetResultWin : balance < -150 ? kNetResultLoss : kNetResultDraw;
      records.push_back(record);
    }
  }
  return records;
}

// The records of the tests, made once.
const std::vector<NetRecord>& MaterialRecords() {
  // Built at the first call and then shared by the tests, which must not change it; those that
  // need fewer records copy a part.
  static const std::vector<NetRecord> records = MakeMaterialRecords(20000);
  return records;
}

// The threads, batch size and epochs keep a run short. Fields not set here, such as
// quantizedEpochs, mirror and stopAfter, keep their defaults until a test sets them.
TrainOptions SmallRun(bool screlu) {
  TrainOptions options;
  options.outPath = "small.nnue";
  options.shape.hidden = 64;
  options.shape.buckets = 4;
  options.shape.screlu = screlu;
  options.epochs = 4;
  options.batchSize = 128;
  options.threads = 3;
  options.learningRate = 0.01;
  options.heldOut = 0.1;
  options.quiet = true;
  return options;
}

// Reads four bytes in the machine's own order; memcpy is used because the offset in a string
// promises no alignment.
uint32_t Field(const std::string& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

TEST_F(NetTrainer, ASmallRunLowersTheHeldOutLossAndWritesTheEnginesFile) {
  const std::vector<NetRecord>& records = MaterialRecords();
  for (const bool screlu : {true, false}) {
    SCOPED_TRACE(screlu ? "SCReLU" : "CReLU");
    const TrainOptions options = SmallRun(screlu);
    FloatNet net;
    TrainReport report;
    std::string error;
    ASSERT_TRUE(TrainNet(options, records, net, report, error)) << error;
    ASSERT_EQ(report.heldOutLoss.size(), 4u);
    EXPECT_LT(report.heldOutLoss.back(), 0.2 * report.initialHeldOutLoss);
    EXPECT_LT(report.heldOutLoss.back(), report.heldOutLoss.front());

    const std::string file = ReadTextFile(options.outPath);
    const size_t hidden = 64, buckets = 4;
    // Two bytes each for the feature weights, the feature biases and the output weights (two sides
    // per bucket), then four for each output bias: 98304 + 128 + 1024 + 16 = 99472. With the
    // 32-byte header and the 8-byte hash the file has 99512 bytes.
    const size_t body = 768 * hidden * 2 + hidden * 2 + buckets * 2 * hidden * 2 + buckets * 4;
    ASSERT_EQ(file.size(), 32 + body + 8);
    EXPECT_EQ(file.substr(0, 4), "QMNN");
    const uint32_t header[] = {1, 64, 4, screlu ? 1u : 0u, 255, 64, 400};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(Field(file, 4 + 4 * i), header[i]) << "header field " << i;
    // FNV-1a over everything before the last eight bytes, header included; those eight bytes hold
    // the stored hash.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < file.size() - 8; ++i) hash = (hash ^ static_cast<uint8_t>(file[i])) * 0x100000001b3ull;
    uint64_t stored;
    std::memcpy(&stored, file.data() + file.size() - 8, 8);
    EXPECT_EQ(stored, hash);
    // The first feature weight and the last output bias, as the quantizer rounds them.
    int16_t firstWeight;
    std::memcpy(&firstWeight, file.data() + 32, 2);
    // Feature weights are stored in steps of 1/255, so 0.2 becomes 51. Output biases carry the
    // product of both scales, 255 * 64 = 16320, so 0.5 becomes 8160.
    EXPECT_EQ(firstWeight, static_cast<int16_t>(std::lround(net.parameters[0] * 255.0f)));
    int32_t lastBias;
    // The last bias ends where the hash begins, hence 8 + 4 bytes from the end.
    std::memcpy(&lastBias, file.data() + file.size() - 12, 4);
    EXPECT_EQ(lastBias, static_cast<int32_t>(std::lround(net.parameters.back() * 255.0 * 64.0)));
  }
}

TEST_F(NetTrainer, TheEngineScoresTheFilesNetworkAsTheFloatNetwork) {
  const std::vector<NetRecord>& records = MaterialRecords();
  for (const bool screlu : {true, false}) {
    SCOPED_TRACE(screlu ? "SCReLU" : "CReLU");
    TrainOptions options = SmallRun(screlu);
    // Without epochs trained through rounded weights, net stays a plain float network, and its
    // distance from the file shows what rounding costs.
    options.quantizedEpochs = 0;
    FloatNet net;
    TrainReport report;
    std::string error;
    ASSERT_TRUE(TrainNet(options, records, net, report, error)) << error;
    // The file the run wrote, as the engine reads it.
    nnue::CNetwork file;
    ASSERT_TRUE(nnue::LoadNetworkFile(options.outPath.c_str(), file, error)) << error;
    // The float network of the file's weights: the engine's evaluation is
    // its forward pass but for the two truncating divisions.
    FloatNet rounded;
    rounded.Allocate(net.shape);
    // One running index fills the parameters in the order Allocate lays them out: feature rows,
    // feature biases, output weights by bucket, output biases. The loops must keep this order, and
    // the check after them shows that no parameter was left out.
    size_t at = 0;
    const int hidden = file.Hidden();
    for (int f = 0; f < nnue::kFeatures; ++f)
      for (int h = 0; h < hidden; ++h) rounded.parameters[at++] = file.FeatureRow(f)[h] / 255.0f;
    for (int h = 0; h < hidden; ++h) rounded.parameters[at++] = file.FeatureBias()[h] / 255.0f;
    for (int b = 0; b < file.Buckets(); ++b)
      for (int i = 0; i < 2 * hidden; ++i) rounded.parameters[at++] = file.OutputWeights(b)[i] / 64.0f;
    for (int b = 0; b < file.Buckets(); ++b)
      rounded.parameters[at++] = static_cast<float>(file.OutputBias(b) / (255.0 * 64.0));
    ASSERT_EQ(at, rounded.Count());
    double total = 0.0;
    int samples = 0;
    // A step of 37 takes at least 541 samples spread over many games. Outputs are multiplied by
    // 400 to reach the engine's units, so 0.25 stands for 100.
    for (size_t i = 0; i < records.size(); i += 37, ++samples) {
      const int integer = EvaluateNetRecord(file, records[i]);
      EXPECT_NEAR(integer, FloatNetOutput(rounded, records[i]) * 400.0f, 1.5) << NetRecordFen(records[i]);
      total += std::fabs(FloatNetOutput(net, records[i]) * 400.0f - integer);
    }
    // Against the unrounded network: the rounding of the weights alone.
    EXPECT_LT(total / samples, 8.0);

    // Trained through the rounded weights in its last epochs, the float
    // network is the file's network but for the truncations.
    options.quantizedEpochs = 2;
    ASSERT_TRUE(TrainNet(options, records, net, report, error)) << error;
    EXPECT_LT(report.quantizationErrorCp, 1.0);
    EXPECT_LT(report.levelQuantizationErrorCp, 1.0);
  }
}

// The record turned over from the a-file to the h-file (no castling, no en passant).
NetRecord Mirrored(const NetRecord& record) {
  // Only the board field is rebuilt. Each rank is gathered and appended in reverse, so R3K3
  // becomes 3K3R; this works character by character because a run of empty squares is a single
  // digit. The space after the board closes the last rank, which has no slash.
  const std::string fen = NetRecordFen(record);
  const size_t boardEnd = fen.find(' ');
  std::string board, rank;
  for (size_t i = 0; i <= boardEnd; ++i) {
    if (i == boardEnd || fen[i] == '/') {
      board.append(rank.rbegin(), rank.rend());
      if (i != boardEnd) board += '/';
      rank.clear();
    } else {
      rank += fen[i];
    }
  }
  CPosition position;
  const std::string text = board + (record.BlackToMove() ? " b - - 0 1" : " w - - 0 1");
  position.SetupFromFen(text.c_str());
  NetRecord mirrored;
  // Turning the board over changes neither the material nor the side to move, so score and result
  // carry over unchanged.
  PackNetRecord(position, 0, 1, record.score, record.result, mirrored);
  return mirrored;
}

TEST_F(NetTrainer, AMirroringRunScoresAPositionAndItsMirrorAlike) {
  // Positions with both kings on the king side only: a run that never
  // mirrors has not seen a king on the other wing, one that mirrors has.
  std::vector<NetRecord> records;
  for (const NetRecord& record : MaterialRecords()) {
    int kingsOnTheKingSide = 0;
    // Files e to h give 4 to 7 for square % 8 and kind 5 is the king. King g1 (6) and king e8 (60,
    // remainder 4) make two, so the record is kept.
    ForEachNetMan(record, [&](int square, int, int kind) { kingsOnTheKingSide += kind == 5 && square % 8 >= 4; });
    if (kingsOnTheKingSide == 2) records.push_back(record);
  }
  ASSERT_GT(records.size(), 4000u);
  // Indexed by the mirror flag. Both sums run over the same records, so the totals compare
  // directly.
  double apart[2] = {0.0, 0.0};
  for (const bool mirror : {false, true}) {
    TrainOptions options = SmallRun(true);
    options.mirror = mirror;
    FloatNet net;
    TrainReport report;
    std::string error;
    ASSERT_TRUE(TrainNet(options, records, net, report, error)) << error;
    // Both runs must have learned; a network that gives nearly the same output everywhere would
    // also score mirrored positions alike.
    EXPECT_LT(report.heldOutLoss.back(), 0.2 * report.initialHeldOutLoss) << "mirror " << mirror;
    for (size_t i = 0; i < records.size(); i += 7)
      apart[mirror] += std::fabs(FloatNetOutput(net, records[i]) - FloatNetOutput(net, Mirrored(records[i])));
  }
  EXPECT_LT(apart[1], 0.6 * apart[0]) << apart[0] << " " << apart[1];
}

TEST_F(NetTrainer, AResumedRunEndsWithTheNetworkOfAnUnbrokenOne) {
  const std::vector<NetRecord> records(MaterialRecords().begin(), MaterialRecords().begin() + 2000);
  TrainOptions options = SmallRun(true);
  options.epochs = 2;
  options.outPath = "whole.nnue";
  FloatNet whole;
  TrainReport report;
  std::string error;
  ASSERT_TRUE(TrainNet(options, records, whole, report, error)) << error;

  // The epochs option stays at 2 and stopAfter ends the run after the first, leaving
  // first.nnue.ckpt for the resumed run.
  options.stopAfter = 1;
  options.outPath = "first.nnue";
  FloatNet first;
  ASSERT_TRUE(TrainNet(options, records, first, report, error)) << error;
  options.stopAfter = 0;
  options.resumePath = "first.nnue.ckpt";
  options.outPath = "resumed.nnue";
  FloatNet resumed;
  ASSERT_TRUE(TrainNet(options, records, resumed, report, error)) << error;
  // Report still held the losses of earlier runs, so a single entry shows both that it starts anew
  // and that only the second epoch was run.
  EXPECT_EQ(report.heldOutLoss.size(), 1u);
  // Compared without tolerance, although three threads share the work: a sum that depended on
  // thread timing, or any training state lost from the checkpoint, would show here.
  EXPECT_EQ(resumed.parameters, whole.parameters);
  EXPECT_EQ(ReadTextFile("resumed.nnue"), ReadTextFile("whole.nnue"));

  // A checkpoint of another shape is refused.
  options.shape.hidden = 128;
  // The resume path is still set, so a checkpoint with 64 hidden units meets options asking for
  // 128.
  EXPECT_FALSE(TrainNet(options, records, resumed, report, error));
  EXPECT_NE(error.find("checkpoint"), std::string::npos);
}

TEST(NetTrainerArguments, TakeOnlyShapesTheEngineReads) {
  struct Case {
    std::vector<std::string> shape;
    bool accepted;
  };
  const Case cases[] = {
      {{"--hidden", "64", "--buckets", "4"}, true},    {{"--hidden", "1024", "--buckets", "16"}, true},
      {{"--hidden", "128", "--activation", "crelu"}, true}, {{"--hidden", "100"}, false},
      {{"--hidden", "2048"}, false},                   {{"--buckets", "0"}, false},
      {{"--buckets", "17"}, false},
  };
  // The first four arguments are the required paths, so arguments 4 and 5 are the case's first
  // option and value. A refused case has just that one pair, which lets the error be checked for
  // the option's name.
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--data", "records.bin", "--out", "net.nnue"};
    arguments.insert(arguments.end(), c.shape.begin(), c.shape.end());
    SCOPED_TRACE(arguments[4] + " " + arguments[5]);
    TrainOptions options;
    std::string error;
    EXPECT_EQ(ParseTrainArguments(arguments, options, error), c.accepted) << error;
    if (c.accepted) {
      nnue::CNetwork network;
      // Ties the parser to the engine: a shape the parser accepts must also be one the network can
      // be set up with.
      EXPECT_TRUE(network.Reset(FileShape(options.shape)));
    } else {
      EXPECT_NE(error.find(c.shape[0]), std::string::npos) << error;
    }
  }
}

TEST_F(NetTrainer, RecordFilesAreReadWholeOrRefused) {
  const std::vector<NetRecord> records(MaterialRecords().begin(), MaterialRecords().begin() + 50);
  std::string bytes;
  for (const NetRecord& record : records) {
    uint8_t encoded[kNetRecordSize];
    EncodeNetRecord(record, encoded);
    bytes.append(reinterpret_cast<const char*>(encoded), kNetRecordSize);
  }
  WriteTextFile("a.bin", bytes);
  WriteTextFile("b.bin", bytes.substr(0, 10 * kNetRecordSize));
  std::vector<NetRecord> read;
  std::string error;
  ASSERT_TRUE(ReadNetRecords({"a.bin", "b.bin"}, read, error)) << error;
  ASSERT_EQ(read.size(), records.size() + 10);
  // Files are appended in the order given, so index 53 is the fourth record of b.bin, a copy of
  // the fourth in a.bin.
  EXPECT_EQ(NetRecordText(read[records.size() + 3]), NetRecordText(records[3]));
  // Five whole records and seven bytes over: a partial record at the end must refuse the file.
  WriteTextFile("c.bin", bytes.substr(0, 5 * kNetRecordSize + 7));
  read.clear();
  EXPECT_FALSE(ReadNetRecords({"c.bin"}, read, error));
  EXPECT_FALSE(ReadNetRecords({"missing.bin"}, read, error));
}

}  // namespace
