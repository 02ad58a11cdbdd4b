// The pawn-structure cache: a cached term and its file flags always equal the
// term computed afresh, across slot collisions and weight changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/evaluator.h"
#include "eval/params.h"
#include "eval_fixture.h"
#include "eval_positions.h"

namespace {

class PawnCacheTest : public DefaultEvalTest {
 protected:
  void SetUp() override {
    cached_ = std::make_unique<EvalBoard>(weights_);
    fresh_ = std::make_unique<EvalBoard>(weights_);
  }
  // The cached evaluator keeps its cache from one position to the next.
  void ExpectSameAsFresh(const std::vector<std::string>& fens) {
    for (const std::string& fen : fens) {
      SCOPED_TRACE(fen);
      cached_->position.SetupFromFen(fen.c_str());
      fresh_->position.SetupFromFen(fen.c_str());
      cached_->evaluator.EvalPawns(cached_->position);
      fresh_->evaluator.EvalPawnsUncached(fresh_->position);
      const CEvaluator &cached = cached_->evaluator, &fresh = fresh_->evaluator;
      ASSERT_EQ(cached.terms[kPawnTerm].mg, fresh.terms[kPawnTerm].mg);
      ASSERT_EQ(cached.terms[kPawnTerm].eg, fresh.terms[kPawnTerm].eg);
      for (int flag = 0; flag < 3; ++flag)
        for (int f = 0; f < 8; ++f) ASSERT_EQ(cached.filePawnFlags[flag][f], fresh.filePawnFlags[flag][f]);
    }
  }
  std::unique_ptr<EvalBoard> cached_, fresh_;
};

// Thousands of structures, twice over: a hundred or so pairs share a slot (as
// birthdays do), so the second pass finds entries of other structures there
// as well as its own.
TEST_F(PawnCacheTest, SameTermAsComputedThroughCollisions) {
  std::vector<std::string> fens = eval_test::SuiteFens();
  const std::vector<std::string> playouts = eval_test::PlayoutFens(3000, 4242);
  fens.insert(fens.end(), playouts.begin(), playouts.end());
  ExpectSameAsFresh(fens);
  ExpectSameAsFresh(fens);
}

// A weight change empties the cache: no entry filled under the old weights is used.
TEST_F(PawnCacheTest, WeightChangesAreSeen) {
  const std::vector<std::string> fens = eval_test::PlayoutFens(200, 77);
  ExpectSameAsFresh(fens);
  // Set one by one, as a tuner or a test would.
  for (int i = kParamIsolated1; i <= kParamMayoriaEG; ++i)
    weights_.Set(i, static_cast<int16_t>(weights_.Value(i) + (i % 5) - 2));
  ExpectSameAsFresh(fens);
  // The passed-pawn bonus is a built table: a level change rebuilds it.
  weights_.Set(kParamPassed, static_cast<int16_t>(weights_.Value(kParamPassed) + 3));
  weights_.SelectLevel(2);
  ExpectSameAsFresh(fens);
  // A parameter file is another way in.
  const std::string path = ::testing::TempDir() + "pawn_cache_params.txt";
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fprintf(file, "Param(pn_Mayoria,37)\nParam(_BackPawnEG,-21)\n");
    std::fclose(file);
  }
  testing::internal::CaptureStdout();
  weights_.LoadFile(path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string parameters file successfully loaded\n");
  EXPECT_EQ(weights_.Value(kParamMayoria), 37);
  ExpectSameAsFresh(fens);
  std::remove(path.c_str());
}

// Taking the weights of another object is a change too, even of an object
// that has seen as many changes as this one.
TEST_F(PawnCacheTest, WeightsTakenFromAnotherObjectAreSeen) {
  const std::vector<std::string> fens = eval_test::PlayoutFens(200, 78);
  weights_.Set(kParamMayoria, 10);
  ExpectSameAsFresh(fens);
  CEvalWeights other;
  other.Set(kParamMayoria, -55);
  ASSERT_EQ(other.Generation(), weights_.Generation());
  weights_ = other;
  EXPECT_EQ(weights_.Value(kParamMayoria), -55);
  ExpectSameAsFresh(fens);
}

}  // namespace
