// The tree that recycles itself: searches that fill a small pool go on
// growing, within the pool, with the tree whole and the protected nodes kept.
#include "tree/recycle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "capture_stdout.h"
#include "core/output.h"
#include "tree/bound_driver.h"
#include "tree/engine.h"
#include "tree/limits.h"
#include "tree/searchers.h"
#include "tree/tree_driver.h"
#include "tree_builder.h"

namespace {

constexpr char kMiddlegame[] = "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - ";
// Room for a few hundred expansions (and for a kept subtree to grow on): the
// searches below, on quiescence probes, make several times more.
constexpr int64_t kSmallPool = 24000;
constexpr int64_t kExpansions = 3000;

struct TreeCheck {
  int64_t nodes = 0;
  int64_t recycledLeaves = 0;
};

// Every link of the tree agrees (children point back at their parent, the
// status counts them), and with subtree counts every count is one more than
// its children's together.
TreeCheck CheckTree(const CNode* node, bool subtreeCounts) {
  TreeCheck check;
  check.nodes = 1;
  check.recycledLeaves = node->recycled;
  if (node->recycled != 0) {
    EXPECT_EQ(node->firstChild, nullptr);
  }
  int children = 0;
  int64_t visits = 1;
  for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    EXPECT_EQ(child->parent, node);
    ++children;
    visits += child->visits;
    const TreeCheck below = CheckTree(child, subtreeCounts);
    check.nodes += below.nodes;
    check.recycledLeaves += below.recycledLeaves;
  }
  if (node->firstChild != nullptr) {
    EXPECT_EQ(node->status, children);
    if (subtreeCounts) {
      EXPECT_EQ(node->visits, visits);
    }
  }
  return check;
}

SearchLimits RecyclingLimits(RecycleCounts counts) {
  SearchLimits limits;
  limits.timed = false;
  limits.expansionLimit = kExpansions;
  limits.expansionCap = kSmallPool;
  limits.recycle = counts;
  return limits;
}

class RecyclingDriverTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    engine_->NodePool().SetCapacity(kSmallPool);
    engine_->Workers().Start(GetParam());
    engine_->Workers().probeDepth = ProbeDepth::FromOption(-1);
  }
  void TearDown() override {
    engine_->Workers().Start(1);
    engine_->Workers().probeDepth = ProbeDepth::FromOption(1);
    engine_->NodePool().ForgetTree();
  }

  // One search from `fen` by `driver` on the recycling limits; what it printed.
  std::string Run(TreeDriverKind driver, RecycleCounts counts, const char* fen = kMiddlegame) {
    SearchRequest request;
    request.rootFen = fen;
    request.driver = driver;
    request.limits = RecyclingLimits(counts);
    CStdoutCapture capture;
    result_ = engine_->SearchTree(request);
    return capture.Finish();
  }
  std::string RunDefault(RecycleCounts counts, const char* fen = kMiddlegame) {
    return Run(TreeDriverKind::kDefault, counts, fen);
  }
  std::string RunBound(RecycleCounts counts) { return Run(TreeDriverKind::kBound, counts); }

  SearchResult result_;
  std::unique_ptr<CEngine> engine_ = std::make_unique<CEngine>();
};

int64_t CountOf(const std::string& text, const std::string& part) {
  int64_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

constexpr char kRecycleLine[] = "info string tree full at ";

TEST_P(RecyclingDriverTest, FullPoolWithoutRecyclingEndsTheGrowth) {
  const std::string output = RunDefault(RecycleCounts::kNone);
  EXPECT_LT(result_.expansions, kExpansions);
  EXPECT_EQ(CountOf(output, kRecycleLine), 0) << output;
  EXPECT_EQ(engine_->NodePool().recycling.freedThisSearch, 0);
}

TEST_P(RecyclingDriverTest, DefaultDriverGrowsOnWithinThePool) {
  const std::string output = RunDefault(RecycleCounts::kSelections);
  CNodePool& pool = engine_->NodePool();
  EXPECT_EQ(result_.expansions, kExpansions);
  EXPECT_LE(pool.AllocatedCount(), kSmallPool);
  EXPECT_GT(pool.recycling.freedThisSearch, 0);
  EXPECT_EQ(CountOf(output, kRecycleLine), 1) << "said once a search";
  const CNode* root = pool.currentRoot;
  const TreeCheck check = CheckTree(root, false);
  EXPECT_EQ(check.nodes, pool.AllocatedCount() - pool.FreeCount()) << "every node in use is in the tree";
  EXPECT_GT(check.recycledLeaves, 0);
  // The root keeps every move; the principal line is still expanded below it.
  CPosition board;
  board.SetupFromFen(kMiddlegame);
  int legal = 0;
  ForEachLegalMove(board, [&legal](Move) { ++legal; });
  EXPECT_EQ(root->status, legal);
  EXPECT_NE(BestChild(root)->firstChild, nullptr);
  EXPECT_NE(output.find("bestmove "), std::string::npos);

  // The next search on a position of the tree takes over what is left of it:
  // two plies down, the first node of a position that kept its children (a
  // transposition of it may come first in the tree).
  char text[kFenBufferSize];
  CNode* kept = nullptr;
  for (CNode* first = root->firstChild; first != nullptr && kept == nullptr; first = first->nextSibling) {
    for (CNode* second = first->firstChild; second != nullptr && kept == nullptr; second = second->nextSibling) {
      if (second->firstChild == nullptr) continue;
      WriteNodeText(pool, second, text);
      CNode* found = FindNodeByPosition(pool, text);
      if (found->firstChild != nullptr) kept = found;
    }
  }
  ASSERT_NE(kept, nullptr);
  RunDefault(RecycleCounts::kSelections, text);
  EXPECT_EQ(pool.currentRoot, kept);
}

TEST_P(RecyclingDriverTest, BoundDriverKeepsItsSubtreeCountsWhole) {
  const std::string output = RunBound(RecycleCounts::kSubtreeSizes);
  CNodePool& pool = engine_->NodePool();
  EXPECT_GT(result_.expansions, kSmallPool / 20);
  EXPECT_LE(pool.AllocatedCount(), kSmallPool);
  EXPECT_GT(pool.recycling.freedThisSearch, 0);
  EXPECT_EQ(CountOf(output, kRecycleLine), 1);
  const TreeCheck check = CheckTree(pool.currentRoot, true);
  EXPECT_EQ(check.nodes, pool.AllocatedCount() - pool.FreeCount());
  EXPECT_NE(output.find("bestmove "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Workers, RecyclingDriverTest, ::testing::Values(1, 8));

// The sweep on a hand-made tree: the least visited subtree goes first, the
// root's children, the principal line and a node with an expansion in flight
// below it stay.
TEST(TreeRecycler, FreesTheLeastVisitedUnprotectedSubtreeFirst) {
  const CSearchControl control;
  CNodePool pool;
  pool.SetCapacity(2 * kMaxChildren + 40);
  CNode* root = AddRootAt(pool, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");
  root->visits = 100;
  CNode* best = AddNode(pool, root, "e2e4", 50);
  best->visits = 60;
  CNode* busy = AddNode(pool, root, "d2d4", 10);
  busy->visits = 2;
  CNode* quiet = AddNode(pool, root, "g1f3", 20);
  quiet->visits = 30;
  CNode* lineNode = AddNode(pool, best, "e7e5", -50);
  lineNode->visits = 1;
  AddNode(pool, lineNode, "g1f3", 50);
  CNode* inFlight = AddNode(pool, busy, "d7d5", -10);
  inFlight->visits = 1;
  AddNode(pool, inFlight, "c2c4", 10)->inFlight = 1;
  inFlight->inFlight = 1;
  busy->inFlight = 1;
  CNode* rare = AddNode(pool, quiet, "d7d5", -20);
  rare->visits = 1;
  AddNode(pool, rare, "c2c4", 20);
  CNode* often = AddNode(pool, quiet, "g8f6", -25);
  often->visits = 20;
  AddNode(pool, often, "c2c4", 25);
  // Fill the pool so that nothing is free.
  while (pool.FreeCount() > 0) AddNode(pool, often->firstChild, "fill");
  often->firstChild->visits = 1000;

  CStdoutCapture capture;
  EXPECT_TRUE(MakeRoom(control, pool, RecycleCounts::kSelections, 1));
  EXPECT_EQ(rare->firstChild, nullptr) << "one visit: freed first";
  EXPECT_EQ(rare->recycled, 1);
  EXPECT_EQ(rare->status, 0);
  EXPECT_EQ(rare->value, -20) << "its value stays";
  EXPECT_NE(often->firstChild, nullptr) << "more visits: not needed yet";
  EXPECT_NE(lineNode->firstChild, nullptr) << "the principal line";
  EXPECT_NE(inFlight->firstChild, nullptr) << "an expansion in flight below";
  EXPECT_EQ(pool.recycling.freedThisSearch, 1);

  // Asking for more raises the threshold until the rest that may go has gone:
  // room for an expansion, not for all that was asked.
  EXPECT_TRUE(MakeRoom(control, pool, RecycleCounts::kSelections, pool.Capacity()));
  EXPECT_LT(pool.FreeCount(), pool.Capacity());
  EXPECT_EQ(often->firstChild, nullptr);
  EXPECT_EQ(quiet->firstChild, nullptr) << "a root child's own subtree may go";
  EXPECT_EQ(quiet->recycled, 1);
  EXPECT_NE(lineNode->firstChild, nullptr);
  EXPECT_NE(inFlight->firstChild, nullptr);
  EXPECT_EQ(root->status, 3);
  EXPECT_EQ(CountOf(capture.Finish(), kRecycleLine), 1);
  pool.ForgetTree();
}

}  // namespace
