// The accumulators and the evaluation: updated move by move they equal a
// refresh from the position, the score is the formula of the file format
// worked by hand, and the AVX2 and portable kernels agree to the bit.
#include "nnue/accumulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "nnue/kernels.h"
#include "nnue/nnue_test_support.h"
#include "suite_files.h"

namespace {

using nnue::CAccumulator;
using nnue::CNetwork;
using nnue::NetworkShape;

std::vector<std::string> Chess960Fens() {
  std::vector<std::string> fens;
  std::ifstream in(std::string(QUILLMARE_SUITE_DIR) + "/perft960.epd");
  std::string line;
  while (std::getline(in, line)) {
    const size_t semi = line.find(';');
    if (semi != std::string::npos && line[0] != '#') fens.push_back(line.substr(0, semi));
  }
  return fens;
}

bool SameAccumulators(const CNetwork& network, const CAccumulator& a, const CAccumulator& b) {
  const size_t bytes = static_cast<size_t>(network.Hidden()) * sizeof(int16_t);
  return std::memcmp(a.values[0], b.values[0], bytes) == 0 && std::memcmp(a.values[1], b.values[1], bytes) == 0;
}

// The file format's evaluation worked straight from the cells, in plain
// integers: what the kernels and the updates must come to.
int ReferenceEvaluation(const CNetwork& network, const CPosition& position) {
  const int hidden = network.Hidden();
  const NetworkShape& shape = network.Shape();
  std::vector<int16_t> acc[2];
  int men = 0;
  for (int p = 0; p < 2; ++p) {
    acc[p].assign(network.FeatureBias(), network.FeatureBias() + hidden);
    men = 0;
    for (Square s = kSquareA1;; ++s) {
      const int code = position.Cells()[CellOfSquare(s)];
      if (code != kEmpty) {
        ++men;
        const int colour = ColourOf(code) == kWhite ? 0 : 1, kind = KindIndex(KindOf(code));
        const int feature = p == 0 ? (colour == 0 ? 0 : 384) + 64 * kind + s : (colour == 1 ? 0 : 384) + 64 * kind + (s ^ 56);
        for (int h = 0; h < hidden; ++h) acc[p][h] = static_cast<int16_t>(acc[p][h] + network.FeatureRow(feature)[h]);
      }
      if (s == kSquareH8) break;
    }
  }
  const int buckets = network.Buckets();
  const int bucket = std::min(buckets - 1, (men - 2) * buckets / 32);
  const int us = position.SideToMove() == kWhite ? 0 : 1;
  const int qa = static_cast<int>(shape.qa);
  int64_t s = 0;
  for (int half = 0; half < 2; ++half)
    for (int h = 0; h < hidden; ++h) {
      const int64_t x = std::clamp<int>(acc[half == 0 ? us : 1 - us][h], 0, qa);
      s += (shape.activation == nnue::kActivationSCReLU ? x * x : x) * network.OutputWeights(bucket)[half * hidden + h];
    }
  if (shape.activation == nnue::kActivationSCReLU) s /= qa;
  s += network.OutputBias(bucket);
  return static_cast<int>(s * shape.scale / (static_cast<int64_t>(qa) * shape.qb));
}

// Walks every legal line `depth` plies deep, passes included (a pass at every
// node not in check), and checks the stack against a refresh at each node.
class WalkChecker {
 public:
  WalkChecker(const CNetwork& network, CPosition& position) : network_(network), position_(position) {
    stack_.Reset(network, position);
  }
  void Walk(int depth, const std::string& fen) {
    CheckHere(fen);
    if (depth == 0) return;
    if (!position_.InCheck()) {
      NullMoveUndo pass;
      stack_.PushPass();
      position_.MakeNullMove(pass);
      CheckHere(fen);
      position_.UnmakeNullMove(pass);
      stack_.Pop();
    }
    MoveList list;
    position_.GenerateAllMoves(list);
    for (int i = 0; i < list.count; ++i) {
      const Move move = list.moves[i];
      UndoInfo undo;
      stack_.Push(position_, move);
      position_.MakeMove(move, undo);
      if (position_.LastMoveWasLegal()) {
        ++moves;
        if (IsCastling(move)) ++castles;
        if (IsEnPassant(move)) ++enPassants;
        if (IsPromotion(move)) ++promotions;
        Walk(depth - 1, fen);
      }
      position_.UnmakeMove(move, undo);
      stack_.Pop();
    }
  }
  int64_t moves = 0, castles = 0, enPassants = 0, promotions = 0, failures = 0;

 private:
  void CheckHere(const std::string& fen) {
    CAccumulator fresh;
    nnue::Refresh(network_, position_, fresh);
    // Half the nodes are scored before their accumulators are read, so that
    // both the lazy path and the direct one are taken.
    const bool scoreFirst = (moves & 1) != 0;
    const int score = scoreFirst ? stack_.Evaluate(position_) : 0;
    if (!SameAccumulators(network_, stack_.Current(), fresh) ||
        (scoreFirst && score != ReferenceEvaluation(network_, position_))) {
      if (++failures <= 3) ADD_FAILURE() << "accumulators differ from a refresh below " << fen << " ply " << stack_.Ply();
    }
  }
  const CNetwork& network_;
  CPosition& position_;
  nnue::CAccumulatorStack stack_;
};

TEST(Accumulators, UpdatedMoveByMoveEqualARefreshAlongPerftWalks) {
  const CNetwork network = nnue_test::SeededNetwork(NetworkShape{64, 4, nnue::kActivationSCReLU}, 11);
  int64_t castles = 0, enPassants = 0, promotions = 0;
  auto walkAll = [&](const std::vector<std::string>& fens, size_t count, int depth) {
    for (size_t i = 0; i < std::min(count, fens.size()); ++i) {
      CPosition position;
      ASSERT_TRUE(position.SetupFromFen(fens[i].c_str())) << fens[i];
      WalkChecker checker(network, position);
      checker.Walk(depth, fens[i]);
      castles += checker.castles;
      enPassants += checker.enPassants;
      promotions += checker.promotions;
    }
  };
  walkAll(suite_files::PerftSuiteFens(), 200, 2);
  walkAll(Chess960Fens(), 200, 2);
  // The walks crossed every kind of move the updates treat apart.
  EXPECT_GT(castles, 100);
  EXPECT_GT(enPassants, 10);
  EXPECT_GT(promotions, 100);
}

TEST(Accumulators, ScoreIsTheFormulaOfTheFile) {
  // Both activations, one and several buckets, on the perft suite's positions.
  const NetworkShape shapes[] = {{128, 1, nnue::kActivationSCReLU}, {64, 8, nnue::kActivationCReLU},
                                 {256, 16, nnue::kActivationSCReLU}};
  for (const NetworkShape& shape : shapes) {
    const CNetwork network = nnue_test::SeededNetwork(shape, 12);
    int nonZero = 0;
    for (const std::string& fen : suite_files::PerftSuiteFens()) {
      CPosition position;
      position.SetupFromFen(fen.c_str());
      const int score = nnue::EvaluatePosition(network, position);
      EXPECT_EQ(score, ReferenceEvaluation(network, position)) << fen;
      nonZero += score != 0;
    }
    EXPECT_GT(nonZero, 50);
  }
}

TEST(Accumulators, Avx2AndPortableKernelsAgreeToTheBit) {
  if (!nnue::Avx2Available()) GTEST_SKIP() << "this processor has no AVX2";
  const nnue::Kernels& portable = nnue::KernelsOf(nnue::KernelChoice::kPortable);
  const nnue::Kernels& avx2 = nnue::KernelsOf(nnue::KernelChoice::kAvx2);
  // Ordinary weights, and weights at the ends of int16 whose sums wrap and
  // whose products need every bit of the exact sums.
  nnue::SeedRanges extreme;
  extreme.featureWeight = 32767;
  extreme.featureBias = 32767;
  extreme.outputWeight = 32767;
  const NetworkShape shapes[] = {{64, 2, nnue::kActivationSCReLU}, {256, 1, nnue::kActivationCReLU},
                                 {1024, 4, nnue::kActivationSCReLU}, {1024, 3, nnue::kActivationCReLU}};
  int compared = 0;
  for (const NetworkShape& shape : shapes) {
    for (const nnue::SeedRanges& ranges : {nnue::SeedRanges{}, extreme}) {
      const CNetwork network = nnue_test::SeededNetwork(shape, 13, ranges);
      for (const std::string& fen : suite_files::PerftSuiteFens()) {
        CPosition position;
        position.SetupFromFen(fen.c_str());
        CAccumulator root;
        nnue::Refresh(network, position, root);
        // Each move's update by both, and the scores after it.
        MoveList list;
        position.GenerateAllMoves(list);
        for (int i = 0; i < list.count; ++i) {
          nnue::MoveDelta delta;
          nnue::RecordMove(position, list.moves[i], delta);
          CAccumulator a, b;
          nnue::ApplyDelta(network, root, delta, a, portable);
          nnue::ApplyDelta(network, root, delta, b, avx2);
          ASSERT_TRUE(SameAccumulators(network, a, b)) << fen;
          const int men = CountSquares(position.Occupied()) - (delta.removed - delta.added);
          for (Colour side : {kWhite, kBlack}) {
            ASSERT_EQ(nnue::Evaluate(network, a, side, men, portable), nnue::Evaluate(network, b, side, men, avx2))
                << fen;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_GT(compared, 20000);
}

}  // namespace
