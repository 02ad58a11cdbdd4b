// The weight tuner: reading data files, fitting the scale and the weights back
// from results made with known ones, and the parameter file it writes.
#include "harness/tuner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../eval/eval_fixture.h"
#include "board/position.h"
#include "eval/evaluator.h"
#include "eval/params.h"
#include "harness_support.h"

namespace {

class TunerTest : public DefaultEvalTest {
 protected:
  void SetUp() override {
    directory_ = std::filesystem::temp_directory_path() / ("quillmare-tuner-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override {
    std::filesystem::remove_all(directory_);
  }
  std::string PathOf(const std::string& name) const { return (directory_ / name).string(); }
  std::filesystem::path directory_;
};

// Positions from random games: varied material, structure and mobility, so
// that the weights a test changes all have an effect. Side in check excluded.
std::vector<std::string> RandomPositions(int count) {
  std::vector<std::string> positions;
  auto board = std::make_unique<CPosition>();
  uint64_t state = 12345;
  auto next = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 33;
  };
  char fen[kFenBufferSize];
  while (static_cast<int>(positions.size()) < count) {
    board->SetupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    const int plies = 10 + static_cast<int>(next() % 60);
    for (int ply = 0; ply < plies; ++ply) {
      MoveList list;
      board->GenerateAllMoves(list);
      Move legal[kMoveListCapacity];
      int legalCount = 0;
      for (int i = 0; i < list.count; ++i) {
        UndoInfo undo;
        board->MakeMove(list.moves[i], undo);
        if (board->LastMoveWasLegal()) legal[legalCount++] = list.moves[i];
        board->UnmakeMove(list.moves[i], undo);
      }
      if (legalCount == 0) break;
      UndoInfo undo;
      board->MakeMove(legal[next() % static_cast<uint64_t>(legalCount)], undo);
    }
    if (board->InCheck()) continue;
    board->WriteFen(fen);
    positions.emplace_back(fen);
  }
  return positions;
}

// Samples whose results are the logistic of the quiet evaluation under
// `weights`: the tuner's error is 0 exactly at those weights.
std::vector<TuneSample> ResultsFromWeights(const CEvalWeights& weights, const std::vector<std::string>& positions,
                                           double scale) {
  std::vector<TuneSample> samples;
  for (const std::string& fen : positions) {
    const double score = QuietScoreForWhite(weights, fen.c_str());
    samples.push_back({fen, static_cast<float>(1.0 / (1.0 + std::exp(-scale * score)))});
  }
  return samples;
}

constexpr double kKnownScale = 0.004;

TEST(TuneDataResults, ResultTokens) {
  const struct {
    const char* token;
    float result;
  } rows[] = {{"1", 1.0f},   {"1.0", 1.0f}, {"1-0", 1.0f}, {"0", 0.0f},       {"0.0", 0.0f}, {"0-1", 0.0f},
              {"0.5", 0.5f}, {"1/2", 0.5f}, {"1/2-1/2", 0.5f}, {"2", -1.0f}, {"w", -1.0f},  {"", -1.0f}};
  for (const auto& row : rows) EXPECT_EQ(ParseResultToken(row.token), row.result) << row.token;
}

TEST_F(TunerTest, DataFileSkipsCommentsCheckedSidesAndLinesWithoutResult) {
  std::ofstream(PathOf("data.txt")) << "# self-play data\n"
                                       "\n"
                                       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0.5\n"
                                       "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 1-0\r\n"
                                       "4k3/8/8/8/8/8/4P3/4K3 w - -\n"
                                       "4k3/8/8/8/8/8/8/4KR2 b - - 1\n"  // Black in check? no: rook on f1
                                       "4k3/4R3/8/8/8/8/8/4K3 b - - 0\n";  // Black in check
  std::vector<TuneSample> samples;
  int64_t skipped = 0;
  ASSERT_TRUE(ReadTuneData(PathOf("data.txt"), samples, skipped));
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(samples[0].fen, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
  EXPECT_EQ(samples[0].result, 0.5f);
  EXPECT_EQ(samples[1].fen, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  EXPECT_EQ(samples[1].result, 1.0f);
  EXPECT_EQ(samples[2].result, 1.0f);
  EXPECT_EQ(skipped, 2);  // the line without a result and the side in check
  EXPECT_FALSE(ReadTuneData(PathOf("missing.txt"), samples, skipped));
}

TEST_F(TunerTest, ScaleIsFittedBackFromResultsOfTheDefaultWeights) {
  const std::vector<TuneSample> samples = ResultsFromWeights(weights_, RandomPositions(400), kKnownScale);
  TuneSettings settings;
  settings.epochs = 0;
  settings.verbose = false;
  const TuneReport report = TuneWeights(weights_, samples, settings);
  EXPECT_NEAR(report.scale, kKnownScale, kKnownScale * 0.01);
  EXPECT_LT(report.errorBefore, 1e-6);
  EXPECT_EQ(report.weights, weights_.Values());  // no epoch, nothing moves
}

TEST_F(TunerTest, WeightsAreFittedBackFromResultsOfAKnownVector) {
  // Live weights, table weights (material, passed pawns, piece-square
  // construction), a pawn-structure weight (read through the evaluator's pawn
  // cache, which must not serve scores made under the old weights) and a
  // development weight, each moved from its default.
  const struct {
    int index;
    int shift;
  } moved[] = {{kParamKnight, 40},       {kParamRookEG, -40},        {kParamPawnEG, 20},
               {kParamBishopMobility, 4}, {kParamQueenMobEG, 3},     {kParamPassedEG, 3},
               {kParamPsqBase + 1 * kParamPsqPerKind + 0, 4},  // _XKnight
               {kParamDoubledEG1, -10},   {kParamDevelopFactor, 8}};
  const std::vector<std::string> positions = RandomPositions(800);
  WeightVector known = weights_.Values();
  for (const auto& m : moved) known[static_cast<size_t>(m.index)] = static_cast<int16_t>(known[m.index] + m.shift);
  CEvalWeights knownWeights;
  ApplyWeights(knownWeights, known);
  const std::vector<TuneSample> samples = ResultsFromWeights(knownWeights, positions, kKnownScale);
  const WeightVector defaults = weights_.Values();

  TuneSettings settings;
  settings.threads = 2;
  settings.epochs = 1500;
  settings.learningRate = 1.0;
  settings.scale = kKnownScale;
  settings.validationShare = 0.0;
  settings.verbose = false;
  const TuneReport report = TuneWeights(weights_, samples, settings);

  for (const auto& m : moved) {
    SCOPED_TRACE(kParamNames[m.index]);
    EXPECT_NEAR(report.weights[static_cast<size_t>(m.index)], known[static_cast<size_t>(m.index)], 3);
  }
  EXPECT_LT(report.errorAfter, report.errorBefore / 20);
  EXPECT_EQ(weights_.Values(), defaults);  // the tuner leaves the weights it was given as they were
}

TEST_F(TunerTest, RidgeHoldsTheWeightsAtTheirStart) {
  WeightVector known = weights_.Values();
  known[kParamKnight] = static_cast<int16_t>(known[kParamKnight] + 40);
  CEvalWeights knownWeights;
  ApplyWeights(knownWeights, known);
  const std::vector<TuneSample> samples = ResultsFromWeights(knownWeights, RandomPositions(200), kKnownScale);
  TuneSettings settings;
  settings.epochs = 200;
  settings.scale = kKnownScale;
  settings.validationShare = 0.0;
  settings.verbose = false;
  settings.ridge = 1.0;  // far above any error the data can remove
  EXPECT_EQ(TuneWeights(weights_, samples, settings).weights, weights_.Values());
  settings.ridge = 0.0;
  EXPECT_GT(TuneWeights(weights_, samples, settings).weights[kParamKnight], weights_.Value(kParamKnight) + 20);
}

TEST_F(TunerTest, ParamFileLoadsAndRoundTrips) {
  WeightVector tuned = weights_.Values();
  tuned[kParamKnight] = 333;  // a table weight
  tuned[kParamRookMobEG] = -7;  // a live weight
  tuned[kParamEndFeatures] = 5;
  const std::vector<std::string> header = {"test file", "Param(_Knight,1) in a comment is not a weight line"};
  ASSERT_TRUE(WriteParamFile(PathOf("p1.txt"), tuned, header));

  const char* knightUp = "4k3/pppp4/8/8/8/8/PPPP4/1N2K3 w - -";
  const int before = QuietScoreForWhite(weights_, knightUp);
  {
    StdoutCapture capture;
    weights_.LoadFile(PathOf("p1.txt").c_str());
    EXPECT_EQ(capture.Finish(), "info string parameters file successfully loaded\n");
  }
  EXPECT_EQ(weights_.Values(), tuned);
  // The knight value is read from a derived table: it acts only once the level is selected again.
  EXPECT_EQ(QuietScoreForWhite(weights_, knightUp), before);
  weights_.SelectLevel(2);
  EXPECT_GT(QuietScoreForWhite(weights_, knightUp), before);

  ASSERT_TRUE(WriteParamFile(PathOf("p2.txt"), weights_.Values(), header));
  std::stringstream first, second;
  first << std::ifstream(PathOf("p1.txt")).rdbuf();
  second << std::ifstream(PathOf("p2.txt")).rdbuf();
  EXPECT_EQ(first.str(), second.str());
  EXPECT_FALSE(WriteParamFile(PathOf("no/such/dir/p.txt"), tuned, header));
}

// The shipped file names every weight once and changes some of them.
TEST_F(TunerTest, ShippedTunedFileSetsEveryWeight) {
  const std::string path = std::string(QUILLMARE_SOURCE_DIR) + "/params/tuned.txt";
  std::ifstream file(path);
  ASSERT_TRUE(file) << path;
  std::vector<int> seen(kParamCount, 0);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("Param(", 0) != 0) continue;
    const int index = FindParam(line.substr(6, line.find(',') - 6).c_str());
    ASSERT_GE(index, 0) << line;
    ++seen[static_cast<size_t>(index)];
  }
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << kParamNames[i];
  {
    StdoutCapture capture;
    weights_.LoadFile(path.c_str());
  }
  EXPECT_NE(weights_.Values(), kBuiltInParamValues);
}

}  // namespace
