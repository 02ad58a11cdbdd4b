#include "tree/worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "tree/engine.h"
#include "tree/expansion.h"
#include "tree_builder.h"

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
// A quiet opening position with over thirty legal moves.
constexpr char kItalianFen[] = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R w KQkq - ";

// What the probes left in the children of a node.
struct ProbeResult {
  int value;
  int probedValue;
  int optimistic;
  bool operator==(const ProbeResult&) const = default;
};

constexpr char kAfterNf3Fen[] = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - ";

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workers_.tree = &pool_;
    workers_.Start(1);
    pool_.ForgetTree();
    workers_.probeDepth = ProbeDepth::FromOption(1);
  }
  void TearDown() override {
    workers_.Start(1);
    pool_.ForgetTree();
    workers_.probeDepth = ProbeDepth::FromOption(1);
  }

  // A root holding `fen` with one child per legal move, none probed yet.
  CNode* RootWithChildren(const char* fen) {
    pool_.ForgetTree();
    AddRootAt(pool_, fen);
    context_->position.SetupFromFen(fen);
    CreateChildren(pool_, context_->position, pool_.currentRoot);
    return pool_.currentRoot;
  }

  // Probes every child of the root as a driver does, and collects the results.
  std::vector<ProbeResult> ProbeAll(CNode* root, int mode, int depth) {
    for (CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      child->probedValue = kNoValue;
      child->value = -kMateScore;
      child->optimistic = kNoValue;
    }
    workers_.probeDepth = ProbeDepth::FromOption(depth);
    for (CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      workers_.Dispatch(child, mode);
    }
    workers_.WaitForIdle();
    std::vector<ProbeResult> results;
    for (CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      results.push_back({child->value, child->probedValue, child->optimistic});
    }
    return results;
  }

  int64_t NodesSearched() const { return workers_.ProbeNodes(); }

  int RunningThreads() const {
    int running = 0;
    for (const CWorker& slot : workers_.slots) running += slot.running.load() != 0 ? 1 : 0;
    return running;
  }

  CNodePool pool_;
  CWorkerPool workers_;
  std::unique_ptr<CSearchContext> context_ = std::make_unique<CSearchContext>();
};

}  // namespace

TEST(WorkerRules, AutomaticDepthFollowsTheParentsNumberOfMoves) {
  struct Row {
    int parentMoves;
    int depth;
  };
  const Row rows[] = {{1, 3}, {9, 3}, {10, 2}, {18, 2}, {19, 1}, {48, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.parentMoves);
    EXPECT_EQ(AutomaticProbeDepth(row.parentMoves), row.depth);
  }
}

TEST(WorkerRules, NullMoveMateScoresAreCompressedAboveOrdinaryScores) {
  struct Row {
    int score;
    int bound;
  };
  const Row rows[] = {
      {31999, 5140}, {-31999, -5000}, {31951, 8500}, {32000, 5070},  {-32000, -5070},
      {31950, 31950}, {-31950, -31950}, {-31951, -1640}, {120, 120}, {0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.score);
    EXPECT_EQ(CompressNullMoveBound(row.score), row.bound);
  }
}

// Every slot's probes end on the stop the pool was given: a raised stop
// leaves each job's node as it was, whichever thread took it.
TEST_F(WorkerTest, RaisedStopCutsTheProbesOfEverySlot) {
  CSearchStop stop;
  workers_.StopProbesBy(stop);
  workers_.Start(4);
  CNode* root = RootWithChildren(kItalianFen);
  stop.Request();
  for (const ProbeResult& result : ProbeAll(root, 1, 1)) {
    EXPECT_EQ(result.probedValue, kNoValue);
    EXPECT_EQ(result.optimistic, kNoValue);
  }
  stop.SetRequested(false);
  stop.Disarm();
  for (const ProbeResult& result : ProbeAll(root, 1, 1)) EXPECT_NE(result.probedValue, kNoValue);
  workers_.StopProbesBy(NeverStop());
}

TEST_F(WorkerTest, AutomaticDepthIsReadFromTheParentsStatus) {
  struct Row {
    int parentStatus;
    int optionValue;
    int probeDepth;
  };
  const Row rows[] = {{9, 0, 3}, {10, 0, 2}, {18, 0, 2}, {19, 0, 1}, {19, 2, 2}, {9, -1, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.parentStatus * 10 + row.optionValue);
    CNode* parent = AddRootAt(pool_, kStartFen);
    CNode* child = AddMoveNode(pool_, parent, "g1f3");
    parent->status = row.parentStatus;
    child->probedValue = kNoValue;
    workers_.probeDepth = ProbeDepth::FromOption(row.optionValue);
    const int64_t nodesBefore = NodesSearched();
    workers_.Dispatch(child, 0);
    EXPECT_EQ(workers_.slots[0].jobDepth.Code(), row.probeDepth);
    // The same probe run directly at the expected depth: same value, same nodes.
    context_->position.SetupFromFen(kAfterNf3Fen);
    context_->nodes = 0;
    EXPECT_EQ(child->probedValue, context_->ProbeSearch(CProbeSetting(row.probeDepth)));
    EXPECT_EQ(NodesSearched() - nodesBefore, context_->nodes);
    EXPECT_EQ(child->value, child->probedValue);
    EXPECT_NE(child->probedValue, kNoValue);
    pool_.ForgetTree();
  }
}

TEST_F(WorkerTest, OneWorkerProbesOnTheCallersThreadAtOnce) {
  EXPECT_EQ(workers_.workerCount, 1);
  EXPECT_FALSE(workers_.started);
  CNode* root = AddRootAt(pool_, kStartFen);
  CNode* child = AddMoveNode(pool_, root, "g1f3");
  child->probedValue = kNoValue;
  workers_.Dispatch(child, 0);
  // No wait needed: the value is there when the dispatch returns.
  EXPECT_NE(child->probedValue, kNoValue);
  EXPECT_EQ(child->value, child->probedValue);
  EXPECT_EQ(child->optimistic, kNoValue) << "a value-only job leaves the bound alone";
  workers_.WaitForIdle();
  EXPECT_EQ(RunningThreads(), 0);
}

TEST_F(WorkerTest, ValueAlreadyKnownIsNotProbedAgain) {
  struct Row {
    const char* name;
    int value;
    int optimistic;
  };
  // A mate score is its own optimistic bound, with no second search.
  const Row rows[] = {{"mate for the mover", 32000, 32000}, {"mate against the mover", -31990, -31990}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CNode* node = AddRootAt(pool_, kStartFen);
    node->value = row.value;
    node->probedValue = row.value;
    const int64_t nodesBefore = workers_.slots[0].context.nodes;
    workers_.Dispatch(node, 1);
    EXPECT_EQ(node->value, row.value);
    EXPECT_EQ(node->optimistic, row.optimistic);
    EXPECT_EQ(workers_.slots[0].context.nodes, nodesBefore);
    pool_.ForgetTree();
  }
}

TEST_F(WorkerTest, OptimisticBoundInCheckAndAfterANullMove) {
  // Black in check: the bound is the in-check estimate of the position.
  const char* inCheck = "4k3/8/8/8/8/8/4Q3/4K3 b - - ";
  CNode* checked = AddRootAt(pool_, inCheck);
  checked->probedValue = kNoValue;
  workers_.Dispatch(checked, 1);
  context_->position.SetupFromFen(inCheck);
  EXPECT_EQ(checked->optimistic, context_->InCheckEstimate());
  EXPECT_EQ(checked->value, checked->probedValue);
  pool_.ForgetTree();

  // Black to move, not in check, while White threatens a back-rank mate:
  // moving twice, White mates, and the bound lands in the compressed band.
  CNode* threatened = AddRootAt(pool_, "6k1/5ppp/8/8/8/8/8/R5K1 b - - ");
  threatened->probedValue = kNoValue;
  workers_.Dispatch(threatened, 1);
  EXPECT_LT(threatened->value, kMateBound);
  EXPECT_GE(threatened->optimistic, 5000);
  EXPECT_LE(threatened->optimistic, 8500);
  pool_.ForgetTree();
}

TEST_F(WorkerTest, FourWorkersProbeEveryChildOnceWithTheSingleThreadResults) {
  for (int mode = 0; mode <= 1; ++mode) {
    SCOPED_TRACE(mode);
    workers_.Start(1);
    CNode* root = RootWithChildren(kItalianFen);
    ASSERT_GE(root->status, 30);
    int64_t nodesBefore = NodesSearched();
    const std::vector<ProbeResult> alone = ProbeAll(root, mode, 2);
    const int64_t nodesAlone = NodesSearched() - nodesBefore;

    workers_.Start(4);
    EXPECT_TRUE(workers_.started);
    EXPECT_EQ(RunningThreads(), 3) << "slot 0 is the dispatching thread's own";
    root = RootWithChildren(kItalianFen);
    nodesBefore = NodesSearched();
    const std::vector<ProbeResult> pooled = ProbeAll(root, mode, 2);
    // The same total work: no child was probed twice or skipped.
    EXPECT_EQ(NodesSearched() - nodesBefore, nodesAlone);
    EXPECT_EQ(pooled, alone);
    for (const ProbeResult& result : pooled) {
      EXPECT_EQ(result.value, result.probedValue);
      EXPECT_EQ(result.optimistic != kNoValue, mode == 1);
    }
  }
}

// Every slot probes with the weights the pool was given: four workers at
// level 0 agree with one, and differ from the built-in level 2.
TEST_F(WorkerTest, EverySlotProbesWithTheWeightsThePoolWasGiven) {
  CNode* root = RootWithChildren(kItalianFen);
  const std::vector<ProbeResult> builtIn = ProbeAll(root, 0, 1);
  CEvalWeights fixed;
  fixed.SelectLevel(0);
  workers_.UseWeights(fixed);
  const std::vector<ProbeResult> alone = ProbeAll(root, 0, 1);
  workers_.Start(4);
  const std::vector<ProbeResult> pooled = ProbeAll(root, 0, 1);
  EXPECT_EQ(pooled, alone);
  EXPECT_NE(alone, builtIn);
  workers_.Start(1);
  workers_.UseWeights(BuiltInEvalWeights());
}

// The engine's own pool reads the engine's weights on every slot.
TEST(EngineWeights, EverySlotOfTheEngineReadsItsWeights) {
  auto engine = std::make_unique<CEngine>();
  for (const CWorker& slot : engine->Workers().slots) {
    ASSERT_EQ(&slot.context.evaluator.Weights(), &engine->Weights());
    ASSERT_EQ(slot.context.position.PieceSquareValues(), &engine->Weights().PieceSquare());
  }
}

TEST_F(WorkerTest, StartingAgainReplacesThePoolAndStopEndsEveryThread) {
  CNode* root = RootWithChildren(kItalianFen);
  const std::vector<ProbeResult> reference = ProbeAll(root, 1, 1);

  struct Row {
    int requested;
    int count;
    int threads;
  };
  // The dispatching thread is the first worker: a pool of N has N - 1 threads.
  const Row rows[] = {{4, 4, 3}, {2, 2, 1}, {1, 1, 0}, {3, 3, 2}, {0, 1, 0}, {300, kWorkerSlots, kWorkerSlots - 1},
                      {-5, 1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.requested);
    workers_.Start(row.requested);
    EXPECT_EQ(workers_.workerCount, row.count);
    EXPECT_EQ(workers_.started, row.threads > 0);
    EXPECT_EQ(RunningThreads(), row.threads);
    EXPECT_EQ(ProbeAll(root, 1, 1), reference);
  }

  workers_.Start(3);
  workers_.Stop();
  EXPECT_EQ(RunningThreads(), 0);
  EXPECT_FALSE(workers_.started);
  workers_.Stop();  // a second stop finds nothing to do
  // The next probe brings the pool back with the same count.
  EXPECT_EQ(ProbeAll(root, 0, 1).size(), reference.size());
  EXPECT_TRUE(workers_.started);
  EXPECT_EQ(RunningThreads(), 2);
}

TEST_F(WorkerTest, EachGroupIsReturnedOnceWhenAllItsProbesAreIn) {
  // Three positions below one root, each with its children in a group of its own.
  const char* moves[] = {"e2e4", "g1f3", "d2d4"};
  auto expectProbed = [](const CNode* root) {
    for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      EXPECT_NE(child->probedValue, kNoValue);
      EXPECT_NE(child->optimistic, kNoValue);
    }
  };
  for (int workers : {1, 4, 8}) {
    SCOPED_TRACE(workers);
    workers_.Start(workers);
    pool_.ForgetTree();
    AddRootAt(pool_, kStartFen);
    std::vector<CNode*> pendingRoots;
    std::vector<int> pendingGroups;
    bool together = false;
    for (const char* move : moves) {
      CNode* root = AddMoveNode(pool_, pool_.currentRoot, move);
      RebuildNodePosition(pool_, root, context_->position);
      CreateChildren(pool_, context_->position, root);
      const int group = workers_.OpenGroup();
      ASSERT_NE(group, kNoProbeGroup);
      // Every other group is handed out in one dispatch, a null entry among
      // its nodes that no probe may count for.
      std::vector<CNode*> batch{nullptr};
      for (CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
        child->probedValue = kNoValue;
        if (together) {
          batch.push_back(child);
        } else {
          workers_.Dispatch(child, 1, group);
        }
      }
      if (together) workers_.DispatchAll(batch.data(), static_cast<int>(batch.size()), 1, group);
      together = !together;
      if (workers_.CloseGroup(group)) {
        pendingRoots.push_back(root);
        pendingGroups.push_back(group);
      } else {
        // Done before the close: always so on the caller's thread alone.
        expectProbed(root);
      }
    }
    if (workers == 1) {
      EXPECT_TRUE(pendingGroups.empty());
    }
    // A group without probes is free again at once.
    EXPECT_FALSE(workers_.CloseGroup(workers_.OpenGroup()));

    std::vector<int> returned;
    for (size_t i = 0; i < pendingGroups.size(); ++i) {
      const int group = workers_.WaitForGroup();
      const size_t index = std::find(pendingGroups.begin(), pendingGroups.end(), group) - pendingGroups.begin();
      ASSERT_LT(index, pendingGroups.size()) << "group " << group;
      expectProbed(pendingRoots[index]);
      returned.push_back(group);
    }
    std::sort(returned.begin(), returned.end());
    std::sort(pendingGroups.begin(), pendingGroups.end());
    EXPECT_EQ(returned, pendingGroups);
    EXPECT_EQ(workers_.WaitForGroup(), kNoProbeGroup) << "no closed group is left";
  }
}

TEST_F(WorkerTest, IdleThreadsUseNoProcessorTime) {
  workers_.Start(8);
  CNode* root = RootWithChildren(kItalianFen);
  ProbeAll(root, 0, 1);
  // Eight threads that polled while idle would burn far more than this.
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double idleMillis = 1000.0 * static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
  EXPECT_LT(idleMillis, 60.0);
}
