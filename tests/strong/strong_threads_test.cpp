// The threads of Mode strong, driven as the driver drives them: helpers that
// search until they are stopped and then sleep, a node limit counted over
// every thread, resizing and forgetting between searches, a legal answer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "board/position.h"
#include "search/search_control.h"
#include "strong/strong_threads.h"

namespace {

const char kMiddleGame[] = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";

class StrongThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    threads_ = std::make_unique<CStrongThreads>(BuiltInEvalWeights());
    threads_->Table().Resize(8);
    root_.UsePieceSquareTable(BuiltInEvalWeights().PieceSquare());
    root_.SetupFromFen(kMiddleGame);
  }
  // One search as the driver runs it: the helpers start, the calling thread
  // searches, the helpers stop.
  StrongIteration Search(const StrongLimits& limits, CSearchStop& stop = NeverStop()) {
    CStrongSearch& main = threads_->Main();
    main.gameKeys.clear();
    main.rootHalfmoves = 0;
    main.stop = &stop;
    threads_->StartHelpers(root_, limits, {}, 0, stop);
    const StrongIteration result = main.Run(root_, limits, nullptr, nullptr);
    threads_->StopHelpers();
    main.stop = &NeverStop();
    return result;
  }
  bool IsLegal(Move move) {
    bool found = false;
    ForEachLegalMove(root_, [&](Move legal) { found = found || legal == move; });
    return found;
  }
  std::unique_ptr<CStrongThreads> threads_;
  CPosition root_;
};

TEST_F(StrongThreadsTest, ANodeLimitCountsEveryThread) {
  threads_->SetCount(4);
  StrongLimits limits;
  limits.nodes = 400000;
  const StrongIteration result = Search(limits);
  const int64_t total = threads_->TotalNodes();
  int64_t sum = 0;
  for (int i = 0; i < threads_->Count(); ++i) {
    EXPECT_GT(threads_->SearchOf(i).Nodes(), 0) << "thread " << i;
    sum += threads_->SearchOf(i).Nodes();
  }
  EXPECT_EQ(total, sum);
  // Each thread sees the others' nodes up to 1024 late.
  EXPECT_GE(total, limits.nodes);
  EXPECT_LE(total, limits.nodes + 4 * 1024 + 4);
  EXPECT_TRUE(IsLegal(result.pv[0]));
}

TEST_F(StrongThreadsTest, EveryThreadStopsOnStopAndSleeps) {
  threads_->SetCount(4);
  CSearchStop stop;
  stop.Arm(search::kNoDeadline);
  StrongIteration result;
  std::thread driver([&] { result = Search(StrongLimits{}, stop); });
  // The helpers search until the main search ends.
  while (threads_->Searching() < 3 || threads_->CountedNodes() < 100000)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop.Request();
  driver.join();
  EXPECT_EQ(threads_->Searching(), 0);
  EXPECT_GE(result.depth, 1);
  EXPECT_TRUE(IsLegal(result.pv[0]));
  // Asleep: nobody counts another node.
  const int64_t after = threads_->TotalNodes();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(threads_->TotalNodes(), after);
}

TEST_F(StrongThreadsTest, ResizedAndForgottenBetweenSearches) {
  StrongLimits limits;
  limits.depth = 6;
  for (const int count : {1, 4, 1, 8, 2, 0, 300}) {
    SCOPED_TRACE(count);
    threads_->SetCount(count);
    EXPECT_EQ(threads_->Count(), count < 1 ? 1 : count > kMaxStrongThreads ? kMaxStrongThreads : count);
    const StrongIteration result = Search(limits);
    EXPECT_EQ(result.depth, 6);
    EXPECT_TRUE(IsLegal(result.pv[0]));
    EXPECT_GT(threads_->Table().Hashfull(), 0);
    threads_->Forget();
    EXPECT_EQ(threads_->Table().Hashfull(), 0);
  }
}

// A pool gone during nothing but sleep ends its helpers cleanly; one that has
// never searched as well.
TEST(StrongThreads, EndsItsHelpersWhenItGoes) {
  for (const bool searched : {false, true}) {
    auto threads = std::make_unique<CStrongThreads>(BuiltInEvalWeights());
    threads->Table().Resize(1);
    threads->SetCount(6);
    if (searched) {
      CPosition root;
      root.SetupFromFen(kMiddleGame);
      StrongLimits limits;
      limits.depth = 3;
      threads->StartHelpers(root, limits, {}, 0, NeverStop());
      threads->Main().Run(root, limits, nullptr, nullptr);
      threads->StopHelpers();
    }
    threads.reset();
  }
}

}  // namespace
