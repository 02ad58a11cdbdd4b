#include "tree/bound_driver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "capture_stdout.h"
#include "core/output.h"
#include "tree/engine.h"
#include "tree/expansion.h"
#include "tree/game_history.h"
#include "tree/limits.h"
#include "tree/reporting.h"
#include "tree/worker.h"
#include "tree_builder.h"

namespace {

constexpr int kNone = -1;

// A pool node hung below `parent`, with the fields the choice rules read.
CNode* AddChild(CNodePool& pool, CNode* parent, int value, int optimistic = 0, double probability = 0.0, int resolved = 0) {
  CNode* node = AddNode(pool, parent, "", value);
  node->optimistic = optimistic;
  node->probability = probability;
  node->resolved = resolved;
  node->sideToMove = parent != nullptr ? Opponent(static_cast<Colour>(parent->sideToMove)) : kWhite;
  return node;
}

CNode* NthChild(const CNode* node, int index) {
  CNode* child = node->firstChild;
  for (int i = 0; i < index && child != nullptr; ++i) child = child->nextSibling;
  return child;
}

int IndexOfChild(const CNode* node, const CNode* wanted) {
  int index = 0;
  for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling, ++index) {
    if (child == wanted) return index;
  }
  return kNone;
}

int Levels(const CNode* node) {
  int levels = 0;
  for (; node->parent != nullptr; node = node->parent) ++levels;
  return levels;
}

// The start position as the engine writes it (no move counters).
constexpr char kStartText[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";

// Hand-made trees from pool nodes; the tree hangs at engine_->NodePool().currentRoot so that it is
// released after every test.
class BoundTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_->NodePool().ForgetTree();
    engine_->History().Clear();
    searcher_->rootSide = kWhite;
    searcher_->targetValue = 0;
  }
  void TearDown() override {
    engine_->NodePool().ForgetTree();
    engine_->History().Clear();
  }

  CNode* NewRoot(int sideToMove = kWhite, const char* position = "") {
    engine_->NodePool().SetRoot(AddNode(engine_->NodePool(), nullptr, ""), position);
    engine_->NodePool().currentRoot->sideToMove = sideToMove;
    return engine_->NodePool().currentRoot;
  }

  std::unique_ptr<CEngine> engine_ = std::make_unique<CEngine>();
  // The engine's bound-based driver, whose state each test sets or reads.
  CBoundDriver* const searcher_ = &engine_->BoundDriver();
  CDescentMemo descentMemo_;
};

}  // namespace

// --- expansion budget ---------------------------------------------------------

TEST(BoundLimits, DepthLimitGivesBudgetAndPhaseSplit) {
  struct Row {
    int32_t depth;
    int32_t budget;
    int32_t alternatives;
    int32_t bestLine;
  };
  const Row rows[] = {
      {0, 0, 72, 40},  // no depth: no budget, the clock decides
      {1, 18, 10, 8},
      {-4, 18, 10, 8},
      {2, 54, 32, 22},
      {3, 162, 97, 65},
      {5, 1458, 874, 584},
      {17, 774840978, 464904586, 309936392},  // the split alone passes 32 bits
      {18, INT_MAX, 1288490188, 858993459},    // the budget itself is capped
      {40, INT_MAX, 1288490188, 858993459},
      {INT_MAX, INT_MAX, 1288490188, 858993459},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.depth);
    const BoundLimits limits = BoundLimitsForDepth(row.depth);
    EXPECT_EQ(limits.budget, row.budget);
    EXPECT_EQ(limits.alternativesLimit, row.alternatives);
    EXPECT_EQ(limits.bestLineLimit, row.bestLine);
  }
}

// --- probabilities and choices ------------------------------------------------------

TEST(BoundProbability, RootChanceOfReachingTheTarget) {
  struct Row {
    int32_t value;
    int32_t optimistic;
    int32_t side;
    int32_t target;
    double expected;
  };
  const Row rows[] = {
      {10, 50, kBlack, 60, 0.0},   // the bound does not reach the target
      {10, 50, kBlack, 50, 0.0},   // a bound equal to the target is not enough
      {10, 50, kBlack, 10, 1.0},   // the value already reaches it
      {10, 50, kBlack, -5, 1.0},
      {10, 50, kBlack, 30, 0.5},   // share of the gap between value and bound
      {10, 50, kBlack, 40, 0.25},
      {10, 50, kWhite, -30, 0.5},  // the root's side sees the target turned round
      {0, 999999, kBlack, 499999, 500000.0 / 999999.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.value << " " << row.optimistic << " side " << row.side << " target "
                                    << row.target);
    CNode node{};
    node.value = row.value;
    node.optimistic = row.optimistic;
    node.sideToMove = row.side;
    EXPECT_DOUBLE_EQ(RootProbability(node, row.target, kWhite), row.expected);
  }
}

TEST(BoundProbability, RefreshChanceAgainstTheTarget) {
  struct Row {
    int32_t value;
    int32_t optimistic;
    int32_t target;
    double expected;
  };
  const Row rows[] = {
      {10, 50, 30, 0.5},   // target at or above the value, bound above the target
      {10, 50, 10, 1.0},
      {10, 50, 40, 0.25},
      {10, 20, 30, 0.0},   // ... bound not above the target
      {10, 30, 30, 0.0},
      {50, 10, 30, 0.5},   // target below the value, bound below the target
      {50, 10, 20, 0.25},
      {50, 40, 30, 1.0},   // ... bound not below the target
      {50, 30, 30, 1.0},
      {0, 999999, 1, 999998.0 / 999999.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.value << " " << row.optimistic << " target " << row.target);
    CNode node{};
    node.value = row.value;
    node.optimistic = row.optimistic;
    EXPECT_DOUBLE_EQ(RefreshProbability(node, row.target), row.expected);
  }
}

TEST_F(BoundTreeTest, OpenValueAndProbabilityChoices) {
  struct ChildShape {
    int value;
    int optimistic;
    double probability;
    int resolved;
    int replyResolved;  // kNone: the child has no children
  };
  struct Row {
    const char* name;
    std::vector<ChildShape> children;
    int openValue;
    int probability;
  };
  const Row rows[] = {
      {"resolved children are passed over; equal values go to the higher bound",
       {{20, 0, 0.0, 1, kNone}, {10, 5, 0.0, 0, kNone}, {10, 7, 0.0, 0, kNone}},
       2,
       1},
      {"nothing open: the first child, and the best child by value",
       {{5, 0, 0.5, 1, kNone}, {9, 0, 0.9, 1, kNone}},
       0,
       1},
      {"a child whose best reply is exact is not open to the probability choice",
       {{0, 0, 0.3, 0, kNone}, {50, 0, 0.6, 0, 1}, {5, 0, 0.3, 0, 0}},
       1,
       2},
      {"probability 0 wins only on a value above the tie value",
       {{-31000, 0, 0.0, 0, kNone}, {-30500, 0, 0.0, 1, kNone}},
       0,
       1},
      {"a higher probability beats a higher value",
       {{100, 0, 0.2, 0, kNone}, {-100, 0, 0.4, 0, kNone}},
       0,
       1},
      {"full ties go to the earlier child",
       {{10, 3, 0.5, 0, kNone}, {10, 3, 0.5, 0, kNone}, {10, 2, 0.5, 0, kNone}},
       0,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine_->NodePool().ForgetTree();
    CNode* root = NewRoot();
    for (const ChildShape& shape : row.children) {
      CNode* child = AddChild(engine_->NodePool(), root, shape.value, shape.optimistic, shape.probability, shape.resolved);
      if (shape.replyResolved != kNone) AddChild(engine_->NodePool(), child, 0, 0, 0.0, shape.replyResolved);
    }
    EXPECT_EQ(IndexOfChild(root, OpenValueChoice(root)), row.openValue);
    EXPECT_EQ(IndexOfChild(root, ProbabilityChoice(root)), row.probability);
  }
}

// --- repetitions, counts and back-up --------------------------------------------------

TEST_F(BoundTreeTest, RepetitionIsClosedAsExactDrawWithItsChanceOfTheTarget) {
  struct Row {
    int32_t target;
    int32_t side;
    bool fromHistory;
    double probability;
  };
  const Row rows[] = {
      {50, kBlack, false, 0.0},  // the draw stays below what the root's opponent must reach
      {-50, kBlack, false, 1.0},
      {50, kWhite, false, 1.0},  // the root's side sees the target turned round
      {-50, kWhite, false, 0.0},
      {0, kBlack, false, 0.0},
      {50, kBlack, true, 0.0},
      {-50, kBlack, true, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "target " << row.target << " side " << row.side
                                    << (row.fromHistory ? " history" : " ancestor"));
    engine_->NodePool().ForgetTree();
    engine_->History().Clear();
    // The leaf repeats the root (four knight moves there and back) or a
    // position of the game, the one after 1. Nf3 Nf6 2. Nc3 Nc6.
    CNode* root = AddRootAt(engine_->NodePool(), kStartText);
    CNode* chain = AddMoveNode(engine_->NodePool(), AddMoveNode(engine_->NodePool(), root, "g1f3"), "g8f6");
    CNode* middle = AddMoveNode(engine_->NodePool(), chain, row.fromHistory ? "b1c3" : "f3g1", 40);
    middle->visits = 1;
    CNode* sibling = AddMoveNode(engine_->NodePool(), root, "e2e4", 10);
    sibling->visits = 4;
    sibling->resolved = 1;
    CNode* leaf = AddMoveNode(engine_->NodePool(), middle, row.fromHistory ? "b8c6" : "f6g8", 77);
    if (row.fromHistory) {
      char text[kFenBufferSize];
      WriteNodeText(engine_->NodePool(), leaf, text);
      engine_->History().Add(sibling->key, "another position", false);
      engine_->History().Add(leaf->key, text, false);
    }
    leaf->sideToMove = row.side;
    leaf->optimistic = 90;
    leaf->pessimistic = -90;
    leaf->probability = 0.5;
    searcher_->targetValue = row.target;
    searcher_->expansionCount = 3;
    searcher_->phaseCount = 2;

    BoundExpand(*engine_, *searcher_, leaf);

    EXPECT_EQ(leaf->value, 0);
    EXPECT_EQ(leaf->optimistic, 0);
    EXPECT_EQ(leaf->pessimistic, 0);
    EXPECT_EQ(leaf->status, -1);
    EXPECT_EQ(leaf->resolved, 1);
    EXPECT_EQ(leaf->visits, 1);
    EXPECT_EQ(leaf->firstChild, nullptr);
    EXPECT_DOUBLE_EQ(leaf->probability, row.probability);
    EXPECT_EQ(searcher_->expansionCount, 4);
    EXPECT_EQ(searcher_->phaseCount, 3);
    // The ancestors are recounted: the middle node holds only the exact draw now.
    EXPECT_EQ(middle->visits, 2);
    EXPECT_EQ(middle->resolved, 1);
    EXPECT_EQ(root->visits, 9);
    EXPECT_EQ(root->resolved, 1);
  }
}

TEST_F(BoundTreeTest, NodeWithAllChildrenResolvedIsResolvedAndLeftByTheChoices) {
  CNode* root = NewRoot();
  CNode* a = AddChild(engine_->NodePool(), root, 10, 20, 0.9);
  CNode* b = AddChild(engine_->NodePool(), root, 0, 20, 0.1);
  CNode* a1 = AddChild(engine_->NodePool(), a, 5, 5, 0.0, 1);
  a1->visits = 3;
  CNode* a2 = AddChild(engine_->NodePool(), a, 7, 7, 0.0, 1);
  a2->visits = 1;

  UpdateSubtreeCounts(a1);
  EXPECT_EQ(a1->visits, 3);  // the node itself is left as it is
  EXPECT_EQ(a->visits, 5);
  EXPECT_EQ(a->resolved, 1);
  EXPECT_EQ(root->visits, 6);
  EXPECT_EQ(root->resolved, 0);
  // The most probable move is exact now: the probability choices go elsewhere.
  EXPECT_EQ(ProbabilityChoice(root), b);
  searcher_->rootSide = kBlack;  // the root is a node where the other side picks
  EXPECT_EQ(DescendBestLine(*searcher_, descentMemo_, root), b);

  b->resolved = 1;
  UpdateSubtreeCounts(b);
  EXPECT_EQ(root->resolved, 1);

  // A flag set on the way down does not survive a child that is still open.
  a2->resolved = 0;
  UpdateSubtreeCounts(a2);
  EXPECT_EQ(a->resolved, 0);
  EXPECT_EQ(root->resolved, 0);
}

TEST_F(BoundTreeTest, BackupSetsTheChoosingSidesBoundAndProbability) {
  struct Row {
    int mode;
    int32_t childSide;
    bool choosing;
  };
  const Row rows[] = {
      {0, kBlack, true},
      {0, kWhite, false},
      {1, kWhite, true},
      {1, kBlack, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << row.mode << " child side " << row.childSide);
    engine_->NodePool().ForgetTree();
    CNode* parent = NewRoot();
    parent->optimistic = 111;
    parent->pessimistic = -111;
    parent->probability = 0.7;
    CNode* changed = AddChild(engine_->NodePool(), parent, 10, 40, 0.5);
    changed->pessimistic = -20;
    changed->sideToMove = row.childSide;
    CNode* best = AddChild(engine_->NodePool(), parent, 30, 60, 0.25);
    best->pessimistic = 5;
    AddChild(engine_->NodePool(), parent, -5, 90, 0.8)->pessimistic = -40;

    BoundBackup(*searcher_, changed, parent, row.mode);

    EXPECT_EQ(parent->value, -30);
    if (row.choosing) {
      EXPECT_EQ(parent->pessimistic, -60);
      EXPECT_EQ(parent->optimistic, 111);
      EXPECT_DOUBLE_EQ(parent->probability, 0.8);  // the best chance among the moves
    } else {
      EXPECT_EQ(parent->optimistic, -5);
      EXPECT_EQ(parent->pessimistic, -111);
      EXPECT_DOUBLE_EQ(parent->probability, 0.5 * 0.25 * 0.8);  // every reply must get there
    }
  }
}

// --- bound refresh -----------------------------------------------------------------------

TEST_F(BoundTreeTest, RefreshGivesEveryExpandedNodesChildrenTheirChance) {
  CNode* root = NewRoot();
  CNode* a = AddChild(engine_->NodePool(), root, 10, 50);
  CNode* a1 = AddChild(engine_->NodePool(), a, 50, 10);
  CNode* a2 = AddChild(engine_->NodePool(), a, 10, 20);
  CNode* b = AddChild(engine_->NodePool(), root, 40, 30);
  // A node that is not expanded keeps whatever its children say.
  CNode* stale = AddChild(engine_->NodePool(), b, 10, 50, 0.125);
  b->status = 0;
  searcher_->targetValue = 30;
  searcher_->depthLimit = 2;

  RefreshBounds(*engine_, *searcher_, root);

  EXPECT_DOUBLE_EQ(a->probability, 0.5);
  EXPECT_DOUBLE_EQ(a1->probability, 0.5);
  EXPECT_DOUBLE_EQ(a2->probability, 0.0);
  EXPECT_DOUBLE_EQ(b->probability, 1.0);
  EXPECT_DOUBLE_EQ(stale->probability, 0.125);
  EXPECT_DOUBLE_EQ(root->probability, 0.0);  // the node itself is not rated
}

TEST_F(BoundTreeTest, RefreshWalksAVeryDeepLineWithoutRecursion) {
  constexpr int kDepth = 300000;
  CNode* node = NewRoot();
  for (int i = 0; i < kDepth; ++i) node = AddChild(engine_->NodePool(), node, i % 2 == 0 ? 10 : 50, i % 2 == 0 ? 50 : 10);
  searcher_->targetValue = 30;
  searcher_->depthLimit = 2;

  RefreshBounds(*engine_, *searcher_, engine_->NodePool().currentRoot);

  int rated = 0;
  for (const CNode* n = engine_->NodePool().currentRoot->firstChild; n != nullptr; n = n->firstChild) rated += n->probability == 0.5;
  EXPECT_EQ(rated, kDepth);
}

// --- best-line descent -----------------------------------------------------------------------

namespace {

// The descent read straight off its rule, without shortcuts: every side line
// is followed to its end, however often it is looked at.
CNode* PlainDescent(CNode* start, int rootSide) {
  int chain = 0;
  for (const CNode* n = BestChild(start); n != nullptr; n = BestChild(n)) ++chain;
  const int reach = 2 + chain;
  CNode* node = start;
  while (node->firstChild != nullptr) {
    if (node->sideToMove == rootSide) {
      node = BestChild(node);
      continue;
    }
    CNode* picked = nullptr;
    double highest = -1.0;
    for (CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      const CNode* reply = BestChild(child);
      const bool open = child->resolved == 0 && (reply == nullptr || reply->resolved == 0);
      if (open && child->probability > highest) {
        highest = child->probability;
        picked = child;
      }
    }
    if (picked == nullptr) return node;
    const CNode* end = PlainDescent(picked, rootSide);
    const bool mate = end->value == kMateScore || end->value == -kMateScore;
    node = !mate && Levels(end) < reach ? picked : BestChild(node);
  }
  return node;
}

void GrowRandomTree(CNodePool& pool, CNode* node, int depthLeft, std::mt19937& random) {
  static const int kValues[] = {-32000, -120, -30, 0, 0, 15, 40, 40, 200, 32000};
  static const double kChances[] = {0.0, 0.0, 0.25, 0.5, 0.5, 1.0};
  if (depthLeft == 0) return;
  const int children = static_cast<int>(random() % 4);
  for (int i = 0; i < children; ++i) {
    CNode* child = AddChild(pool, node, kValues[random() % 10], kValues[random() % 10], kChances[random() % 6],
                            random() % 5 == 0 ? 1 : 0);
    GrowRandomTree(pool, child, depthLeft - 1, random);
  }
}

}  // namespace

TEST_F(BoundTreeTest, DescentOnHandMadeLines) {
  struct Row {
    const char* name;
    int sideLineValue;
    int sideLineResolved;
    int sideLineExtraLevels;  // a line below the side reply, for the length rule
    int expected;             // index among the best move's children; kNone: the best move itself
  };
  const Row rows[] = {
      {"the most probable open reply is taken", 10, 0, 0, 0},
      {"a reply whose line ends in a mate is not", -32000, 0, 0, 1},
      {"a reply line longer than the best line is not", 10, 0, 2, 1},
      {"no open reply: the node itself", 10, 1, 0, kNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine_->NodePool().ForgetTree();
    CNode* root = NewRoot(kWhite);
    CNode* move = AddChild(engine_->NodePool(), root, 20, 20);
    AddChild(engine_->NodePool(), root, -10, 0);
    CNode* reply = AddChild(engine_->NodePool(), move, row.sideLineValue, 0, 0.4, row.sideLineResolved);
    AddChild(engine_->NodePool(), move, 30, 0, 0.2, row.sideLineResolved);
    AddChild(engine_->NodePool(), move, 5, 0, 0.9, 1);  // exact: never examined
    CNode* below = reply;
    for (int i = 0; i < row.sideLineExtraLevels; ++i) below = AddChild(engine_->NodePool(), below, row.sideLineValue, 0, 0.5);

    const CNode* end = DescendBestLine(*searcher_, descentMemo_, move);
    const CNode* expected = row.expected == kNone ? move : NthChild(move, row.expected);
    EXPECT_EQ(end, expected);
    EXPECT_EQ(end, PlainDescent(move, kWhite));
  }
}

TEST_F(BoundTreeTest, DescentAgreesWithThePlainReadingOnRandomTrees) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    engine_->NodePool().ForgetTree();
    std::mt19937 random(seed);
    const int rootSide = random() % 2 == 0 ? kWhite : kBlack;
    searcher_->rootSide = rootSide;
    CNode* root = NewRoot(random() % 2 == 0 ? kWhite : kBlack);
    GrowRandomTree(engine_->NodePool(), root, 9, random);
    EXPECT_EQ(DescendBestLine(*searcher_, descentMemo_, root), PlainDescent(root, rootSide));
    for (CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      EXPECT_EQ(DescendBestLine(*searcher_, descentMemo_, child), PlainDescent(child, rootSide));
    }
  }
}

// --- expansion on real positions ----------------------------------------------------------

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
constexpr char kKiwipeteFen[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - ";
constexpr char kBlackToMoveFen[] = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - ";
constexpr char kMateInOneFen[] = "6k1/5ppp/8/8/8/8/8/R6K w - - ";
constexpr char kOneMoveFen[] = "k7/8/8/8/8/8/1q6/K7 w - - ";
constexpr char kCheckmatedFen[] = "R5k1/5ppp/8/8/8/8/8/7K b - - ";
constexpr char kStalematedFen[] = "7k/5Q2/6K1/8/8/8/8/8 b - - ";

// A clock reading past any time budget.
constexpr int64_t kTimeIsUp = 1000000000;

const CBoundDriver* clockedSearcher = nullptr;
int32_t timeUpAfterExpansions = 0;

// A clock that runs out once the search has made a given number of expansions.
// The budgets used with it are far beyond what the tests take on the wall
// clock, so that the probes' deadline never cuts an expansion there.
constexpr int32_t kFakeClockBudget = 1000000;
int64_t ExpansionClock() { return clockedSearcher->expansionCount >= timeUpAfterExpansions ? kTimeIsUp : 0; }

class BoundSearchTest : public BoundTreeTest {
 protected:
  void SetUp() override {
    BoundTreeTest::SetUp();
    engine_->Workers().Start(1);
    engine_->Workers().probeDepth = ProbeDepth::FromOption(1);
  }
  void TearDown() override {
    engine_->SetClock(NowMillis);
    engine_->Workers().Start(1);
    engine_->Workers().probeDepth = ProbeDepth::FromOption(1);
    BoundTreeTest::TearDown();
  }

  // Runs one search and returns what it printed, clock figures masked.
  std::string Search(const char* fen, int depthLimit, int timeBudget = 0) {
    SearchRequest request;
    request.rootFen = fen;
    request.driver = TreeDriverKind::kBound;
    request.depthLimit = depthLimit;
    request.timeBudget = timeBudget;
    CStdoutCapture capture;
    engine_->SearchTree(request);
    return MaskClock(capture.Finish());
  }

  // An expanded root for the start position below a holder node (Black's
  // knight on f6 going home), so that the next search on the start position
  // takes it over with whatever values the test gives its children.
  CNode* PlantExpandedStart() {
    CNodePool& pool = engine_->NodePool();
    CNode* root = pool.Acquire();
    pool.SetRoot(root, kStartFen);
    BoundExpand(*engine_, *searcher_, root);
    CNode* holder = AddNode(pool, nullptr, "holder");
    pool.SetRoot(holder, "rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - ");
    CPosition board;
    board.SetupFromFen(pool.RootText());
    root->move = board.LegalMoveOfText("f6g8");
    std::strcpy(root->moveText, "f6g8");
    root->parent = holder;
    holder->firstChild = root;
    holder->status = 1;
    holder->visits = 1;
    searcher_->expansionCount = 0;
    return root;
  }
};

int CountExpanded(const CNode* root) {
  int expanded = 0;
  for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
    expanded += child->firstChild != nullptr;
  }
  return expanded;
}

}  // namespace

TEST_F(BoundSearchTest, ExpansionProbesBoundsOnlyWhereTheRootsSideExpands) {
  struct Row {
    const char* fen;
    int32_t rootSide;
    bool boundsProbed;
  };
  const Row rows[] = {
      {kStartFen, kWhite, true},
      {kBlackToMoveFen, kWhite, false},  // a Black root expanded while the root's side is still White
      {kBlackToMoveFen, kBlack, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    engine_->NodePool().ForgetTree();
    searcher_->rootSide = row.rootSide;
    CNode* root = NewRoot(kWhite, row.fen);
    BoundExpand(*engine_, *searcher_, root);
    ASSERT_GT(root->status, 0);
    EXPECT_EQ(root->optimistic, kNoValue);
    EXPECT_EQ(root->pessimistic, -kNoValue);
    EXPECT_EQ(root->visits, 1);
    for (const CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      EXPECT_EQ(child->optimistic != kNoValue, row.boundsProbed) << child->moveText;
      EXPECT_EQ(child->pessimistic, -kNoValue) << child->moveText;
      EXPECT_NE(child->value, -kMateScore) << child->moveText;  // the probe replaced the placeholder
    }
    EXPECT_EQ(root->value, -BestChild(root)->value);
  }
}

TEST_F(BoundSearchTest, NodeWithoutLegalMoveIsExact) {
  struct Row {
    const char* before;
    const char* move;
    int32_t value;
  };
  const Row rows[] = {{"6k1/5ppp/8/8/8/8/8/R6K w - - ", "a1a8", kMateScore},
                      {"7k/8/6K1/8/8/8/5Q2/8 w - - ", "f2f7", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.move);
    engine_->NodePool().ForgetTree();
    // The leaf is reached by the last move of the game (the rook's mate, the
    // queen's stalemate).
    CNode* parent = NewRoot(kWhite, row.before);
    CNode* leaf = AddMoveNode(engine_->NodePool(), parent, row.move, 55);
    ASSERT_NE(leaf, nullptr);
    BoundExpand(*engine_, *searcher_, leaf);
    EXPECT_EQ(leaf->status, 0);
    EXPECT_EQ(leaf->value, row.value);
    EXPECT_EQ(leaf->optimistic, row.value);
    EXPECT_EQ(leaf->pessimistic, row.value);
    EXPECT_EQ(leaf->resolved, 1);
    EXPECT_EQ(parent->resolved, 1);
    EXPECT_EQ(parent->visits, 2);
  }
}

// --- whole searches ----------------------------------------------------------------------------

TEST_F(BoundSearchTest, RootWithoutLegalMoveAnswersTheNullMove) {
  struct Row {
    const char* fen;
    const char* output;
  };
  const Row rows[] = {
      {kCheckmatedFen,
       "info score mate 0 depth 0 nodes 1 time # nps # seldepth 0 hashfull 0 pv \nbestmove 0000\n"},
      {kStalematedFen, "info score cp 0 depth 0 nodes 1 time # nps # seldepth 0 hashfull 0 pv \nbestmove 0000\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    engine_->NodePool().ForgetTree();
    EXPECT_EQ(Search(row.fen, 2), row.output);
    EXPECT_STREQ(searcher_->bestMoveText, "0000");
  }
}

TEST_F(BoundSearchTest, SingleLegalMoveEndsAfterTheRootExpansion) {
  for (const int depthLimit : {0, 2}) {
    SCOPED_TRACE(depthLimit);
    engine_->NodePool().ForgetTree();
    const std::string output = Search(kOneMoveFen, depthLimit);
    EXPECT_TRUE(std::regex_match(output, std::regex("info score cp -?[0-9]+ depth 1 nodes 1 time # nps # seldepth 1 "
                                                    "hashfull 0 pv a1b2 \nbestmove a1b2\n")))
        << output;
    EXPECT_STREQ(searcher_->bestMoveText, "a1b2");
    EXPECT_EQ(searcher_->expansionCount, 1);
  }
}

TEST_F(BoundSearchTest, MateInOneEndsAtOnceWithTheMate) {
  const std::string output = Search(kMateInOneFen, 0);
  EXPECT_EQ(searcher_->expansionCount, 1);
  EXPECT_STREQ(searcher_->bestMoveText, "a1a8");
  ASSERT_NE(searcher_->bestRootChild, nullptr);
  EXPECT_GT(searcher_->bestRootChild->value, 31949);
  const std::vector<std::string> lines = SplitLines(output);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find(" nodes 1 "), std::string::npos) << output;
  EXPECT_NE(lines[lines.size() - 2].find(" pv a1a8 "), std::string::npos) << output;
  EXPECT_EQ(lines.back(), "bestmove a1a8");
}

TEST_F(BoundSearchTest, SharedBestValueWithLowerRivalBoundsEndsWithoutExpanding) {
  struct Row {
    const char* name;
    int32_t thirdOptimistic;
    bool expands;
  };
  const Row rows[] = {
      {"every other bound lies below the shared value", -40, false},
      {"a third move's bound reaches it: the alternatives are examined", 30, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    engine_->NodePool().ForgetTree();
    CNode* root = PlantExpandedStart();
    for (CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      child->value = -50;
      child->optimistic = -40;
    }
    CNode* first = NthChild(root, 0);
    CNode* second = NthChild(root, 1);
    first->value = 30;
    first->optimistic = 10;
    second->value = 30;
    second->optimistic = 5;
    NthChild(root, 2)->optimistic = row.thirdOptimistic;

    const std::string output = Search(kStartFen, 1);

    if (row.expands) {
      EXPECT_GT(searcher_->expansionCount, 0);
    } else {
      EXPECT_EQ(searcher_->expansionCount, 0);
      EXPECT_EQ(CountExpanded(root), 0);
      EXPECT_EQ(searcher_->targetValue, 31);
      EXPECT_EQ(output, std::string("info score cp 30 depth 1 nodes 0 time # nps # seldepth 1 hashfull 0 pv ") +
                            first->moveText + " \nbestmove " + first->moveText + "\n");
    }
  }
}

TEST_F(BoundSearchTest, BestLineKeepsExpandingUntilItsCountReachesFourAfterTimeRunsOut) {
  struct Row {
    int32_t timeUpAfter;
    int32_t expansions;
  };
  const Row rows[] = {{1, 4}, {3, 4}, {4, 4}, {6, 6}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.timeUpAfter);
    engine_->NodePool().ForgetTree();
    CNode* root = PlantExpandedStart();
    for (CNode* child = root->firstChild; child != nullptr; child = child->nextSibling) {
      child->value = -300;
      child->optimistic = -200;
    }
    CNode* best = NthChild(root, 0);
    best->value = 50;
    best->optimistic = 60;
    clockedSearcher = searcher_;
    timeUpAfterExpansions = row.timeUpAfter;
    engine_->SetClock(ExpansionClock);

    Search(kStartFen, 0, kFakeClockBudget);

    EXPECT_EQ(searcher_->expansionCount, row.expansions);
    EXPECT_EQ(searcher_->phaseCount, 0);
    EXPECT_STREQ(searcher_->bestMoveText, best->moveText);
  }
}

TEST_F(BoundSearchTest, ExpansionCapHoldsWhenTheBestLineKeepsMeetingARepetition) {
  // In this ending the best line soon runs into a repetition after every
  // expansion; the clock would allow far more expansions than the cap.
  clockedSearcher = searcher_;
  timeUpAfterExpansions = 50000;
  engine_->SetClock(ExpansionClock);
  const std::string output = Search("8/8/3k4/3p4/8/3P4/3K4/8 w - - ", 0, kFakeClockBudget);
  EXPECT_EQ(searcher_->expansionCount, kExpansionCap + 1);
  EXPECT_EQ(SplitLines(output).back(), std::string("bestmove ") + searcher_->bestMoveText);
}

namespace {

struct RepeatRow {
  const char* fen;
  int depthLimit;
  int probeDepth;
};

// Searches each row with one worker, again with one, then with four and with
// eight: the lines printed (clock figures aside) and the move must not change.
class BoundRepeatTest : public BoundSearchTest {
 protected:
  void ExpectRepeatable(const RepeatRow& row) {
    SCOPED_TRACE(testing::Message() << row.fen << " depth " << row.depthLimit << " probe " << row.probeDepth);
    engine_->Workers().probeDepth = ProbeDepth::FromOption(row.probeDepth);
    constexpr int kRuns = 4;
    std::string outputs[kRuns];
    std::string moves[kRuns];
    const int workerCounts[kRuns] = {1, 1, 4, 8};
    for (int run = 0; run < kRuns; ++run) {
      engine_->NodePool().ForgetTree();
      engine_->Workers().Start(workerCounts[run]);
      outputs[run] = Search(row.fen, row.depthLimit);
      moves[run] = searcher_->bestMoveText;
    }
    engine_->Workers().Start(1);
    EXPECT_NE(moves[0], "");
    EXPECT_NE(moves[0], "0000");
    for (int run = 1; run < kRuns; ++run) {
      EXPECT_EQ(outputs[run], outputs[0]) << "run " << run << " with " << workerCounts[run] << " workers";
      EXPECT_EQ(moves[run], moves[0]);
    }
    EXPECT_EQ(SplitLines(outputs[0]).back(), "bestmove " + moves[0]);
  }
};

class BoundRepeatSlowTest : public BoundRepeatTest {};

}  // namespace

TEST_F(BoundRepeatTest, DepthSearchesAreRepeatableForAnyWorkerCount) {
  const RepeatRow rows[] = {
      {kStartFen, 2, 1},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - ", 2, 2},
      {"R6r/8/8/2K5/5k2/8/8/r6R b - - ", 1, 3},
  };
  for (const RepeatRow& row : rows) ExpectRepeatable(row);
}

TEST_F(BoundRepeatSlowTest, LongerDepthSearchesOnBusyPositionsAreRepeatable) {
  const RepeatRow rows[] = {
      {kKiwipeteFen, 2, 2},
      {kBlackToMoveFen, 3, 1},
      {kBlackToMoveFen, 1, 3},
  };
  for (const RepeatRow& row : rows) ExpectRepeatable(row);
}

// A mate found with its distance is a mate to the best-line descent as much as
// a mate on the board: counting only +-32000 as mates, this search ended a
// ply shorter, at cp 54 depth 5.
TEST_F(BoundSearchTest, MateWithADistanceIsAMateToTheDescent) {
  engine_->Workers().probeDepth = ProbeDepth::FromOption(2);
  const std::string output = Search("r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1", 3);
  engine_->Workers().probeDepth = ProbeDepth::FromOption(1);
  const std::vector<std::string> lines = SplitLines(output);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find("score cp 59 depth 6 nodes 163 "), std::string::npos) << output;
  EXPECT_EQ(lines.back(), "bestmove a1d1");
}
