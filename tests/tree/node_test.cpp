#include "tree/node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <cstring>

#include "board/types.h"
#include "tree_builder.h"

namespace {
constexpr char kStartText[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
}  // namespace

namespace {

void ExpectFresh(const CNode* node) {
  EXPECT_EQ(node->parent, nullptr);
  EXPECT_EQ(node->firstChild, nullptr);
  EXPECT_EQ(node->value, kNoValue);
  EXPECT_EQ(node->optimistic, kNoValue);
  EXPECT_EQ(node->pessimistic, kNoValue);
  EXPECT_EQ(node->probability, 0.0);
  EXPECT_EQ(node->status, 0);
  EXPECT_EQ(node->sideToMove, kWhite);
  EXPECT_EQ(node->move, 0);
  EXPECT_EQ(node->key, 0u);
  EXPECT_EQ(node->moveText[0], '\0');
  EXPECT_EQ(node->visits, 0);
}

// Takes every node off the free list, chained as one sibling list so that a
// single release gives them all back.
CNode* DrainFreeList(CNodePool& pool) {
  CNode* chain = nullptr;
  while (pool.FreeCount() > 0) {
    CNode* node = pool.Acquire();
    node->nextSibling = chain;
    chain = node;
  }
  return chain;
}

class NodePoolTest : public ::testing::Test {
 protected:
  // A block up front, as the engine has at start-up.
  void SetUp() override { pool_.AllocateBlock(); }

  CNodePool pool_;
};

}  // namespace

TEST_F(NodePoolTest, NewBlockIsHandedOutInArrayOrderThenAnotherBlockFollows) {
  const int64_t initiallyFree = pool_.FreeCount();
  CNode* drained = DrainFreeList(pool_);
  ASSERT_EQ(pool_.FreeCount(), 0);

  pool_.AllocateBlock();
  ASSERT_EQ(pool_.FreeCount(), kNodeBlockSize);
  CNode* first = pool_.Acquire();
  ExpectFresh(first);
  EXPECT_EQ(first->nextSibling, nullptr);
  CNode* previous = first;
  bool inOrder = true;
  for (int i = 1; i < kNodeBlockSize; ++i) {
    CNode* node = pool_.Acquire();
    inOrder = inOrder && node == previous + 1 && node->nextSibling == nullptr && node->value == kNoValue;
    previous = node;
  }
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(pool_.FreeCount(), 0);

  // The pool is exhausted while every node is still in use: a further block
  // comes, and the nodes handed out before stay untouched.
  first->value = 123;
  previous->value = 456;
  CNode* extra = pool_.Acquire();
  ExpectFresh(extra);
  EXPECT_TRUE(extra < first || extra > previous);
  EXPECT_EQ(pool_.FreeCount(), kNodeBlockSize - 1);
  EXPECT_EQ(first->value, 123);
  EXPECT_EQ(previous->value, 456);

  // Give everything back as one sibling chain.
  for (CNode* node = first; node < previous; ++node) node->nextSibling = node + 1;
  previous->nextSibling = extra;
  extra->nextSibling = drained;
  pool_.ReleaseTree(first);
  EXPECT_EQ(pool_.FreeCount(), initiallyFree + 2 * kNodeBlockSize);
}

TEST_F(NodePoolTest, ReleasingTheRootWhileItIsCurrentReturnsEveryNode) {
  const int64_t freeBefore = pool_.FreeCount();
  CNode* root = AddNode(pool_, nullptr, "root");
  CNode* a = AddNode(pool_, root, "a");
  AddNode(pool_, a, "a1");
  AddNode(pool_, AddNode(pool_, a, "a2"), "a2x");
  AddNode(pool_, root, "b");
  pool_.currentRoot = root;
  EXPECT_EQ(pool_.FreeCount(), freeBefore - 6);
  pool_.ReleaseTree(root);
  pool_.currentRoot = nullptr;
  EXPECT_EQ(pool_.FreeCount(), freeBefore);
  pool_.ReleaseTree(nullptr);
  EXPECT_EQ(pool_.FreeCount(), freeBefore);
}

// At once (ReleaseTree) or later (ReleaseLater, as a search on a clock does,
// then ReleaseDeferred after its answer): the same nodes go back, the same
// subtree stays.
TEST_F(NodePoolTest, ReleaseKeepsTheSubtreeOfANewRootTwoPliesDown) {
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "later" : "at once");
    pool_.ForgetTree();
    const int64_t freeBefore = pool_.FreeCount();
    CNode* root = AddNode(pool_, nullptr, "root");
    CNode* a = AddNode(pool_, root, "a");
    CNode* b = AddNode(pool_, root, "b");
    AddNode(pool_, b, "b1");
    CNode* a1 = AddNode(pool_, a, "a1");
    CNode* kept = AddNode(pool_, a, "a2", 77);
    CNode* a3 = AddNode(pool_, a, "a3");
    AddNode(pool_, a3, "a3x");
    CNode* k1 = AddNode(pool_, kept, "k1", 5);
    CNode* k2 = AddNode(pool_, kept, "k2", 6);
    CNode* k2x = AddNode(pool_, k2, "k2x", 7);
    kept->visits = 9;
    const std::vector<CNode*> released = {root, a, b, a1, a3};
    EXPECT_EQ(pool_.FreeCount(), freeBefore - 11);

    pool_.currentRoot = kept;
    if (later) {
      pool_.ReleaseLater(root);
      // Cut out of the old tree now; the old tree waits, its nodes not yet free.
      EXPECT_EQ(kept->parent, nullptr);
      EXPECT_EQ(a->firstChild, a1);
      EXPECT_EQ(a1->nextSibling, a3) << "the kept node's siblings stay with the old tree";
      EXPECT_EQ(pool_.FreeCount(), freeBefore - 11);
      EXPECT_FALSE(pool_.EveryNodeAccountedFor());
      pool_.ReleaseDeferred();
    } else {
      pool_.ReleaseTree(root);
    }

    // Back on the free list: everything but the kept node and its four descendants.
    EXPECT_EQ(pool_.FreeCount(), freeBefore - 4);
    EXPECT_TRUE(pool_.EveryNodeAccountedFor());
    EXPECT_EQ(kept->parent, nullptr);
    EXPECT_EQ(kept->nextSibling, nullptr);
    EXPECT_EQ(kept->firstChild, k1);
    EXPECT_EQ(kept->value, 77);
    EXPECT_EQ(kept->visits, 9);
    EXPECT_STREQ(kept->moveText, "a2");
    EXPECT_EQ(k1->parent, kept);
    EXPECT_EQ(k1->nextSibling, k2);
    EXPECT_EQ(k2->firstChild, k2x);
    EXPECT_EQ(k2x->value, 7);
    for (CNode* node : released) {
      SCOPED_TRACE(std::string("released ") + std::to_string(node - root));
      ExpectFresh(node);
    }
  }
}

// An old tree that waits is given back as soon as the pool needs its nodes,
// before any block is added.
TEST_F(NodePoolTest, AWaitingOldTreeComesBackBeforeANewBlock) {
  CNode* root = AddNode(pool_, nullptr, "root");
  CNode* kept = AddNode(pool_, root, "kept");
  for (int i = 0; i < 100; ++i) AddNode(pool_, root, "other");
  pool_.currentRoot = kept;
  pool_.ReleaseLater(root);
  const int64_t allocated = pool_.AllocatedCount();
  const int64_t free = pool_.FreeCount();
  EXPECT_TRUE(pool_.EnsureFree(free + 50));
  EXPECT_EQ(pool_.AllocatedCount(), allocated) << "a block was added while old nodes waited";
  EXPECT_EQ(pool_.FreeCount(), free + 101);
  EXPECT_TRUE(pool_.EveryNodeAccountedFor());
}

TEST_F(NodePoolTest, DeepAndWideTreesAreReleasedAndSearchedWithoutRecursion) {
  const int64_t freeBefore = pool_.FreeCount();
  constexpr int kDepth = 200000;
  CNode* root = AddNode(pool_, nullptr, "root");
  CNode* node = root;
  for (int i = 0; i < kDepth; ++i) {
    node = AddNode(pool_, node, "deep");
    AddNode(pool_, node->parent, "side");
  }
  CNode* deepest = AddNode(pool_, node, "bottom");
  pool_.currentRoot = root;
  EXPECT_EQ(FindNodeByPosition(pool_, kStartText), nullptr) << "no node holds a move, so none a position";
  EXPECT_EQ(deepest->parent, node);
  pool_.ReleaseTree(root);
  pool_.currentRoot = nullptr;
  EXPECT_EQ(pool_.FreeCount(), freeBefore);
}

// Positions are the root's with the moves down to a node: the knights go out and
// back, so the start position is reached again four plies down.
TEST_F(NodePoolTest, FindNodeByPositionSearchesProperDescendantsInPreOrder) {
  CNode* root = AddRootAt(pool_, kStartText);
  EXPECT_EQ(FindNodeByPosition(pool_, kStartText), nullptr) << "a root without children";

  CNode* nf3 = AddMoveNode(pool_, root, "g1f3");
  CNode* nf6 = AddMoveNode(pool_, nf3, "g8f6");
  CNode* firstAfterE6 = AddMoveNode(pool_, AddMoveNode(pool_, nf6, "b1c3"), "e7e6");
  CNode* e4 = AddMoveNode(pool_, root, "e2e4");
  CNode* back = AddMoveNode(pool_, AddMoveNode(pool_, nf6, "f3g1"), "f6g8");
  ASSERT_NE(back, nullptr);

  char text[kFenBufferSize];
  WriteNodeText(pool_, firstAfterE6, text);
  EXPECT_EQ(FindNodeByPosition(pool_, text), firstAfterE6);
  EXPECT_EQ(FindNodeByPosition(pool_, kStartText), back) << "the root itself is never compared";
  WriteNodeText(pool_, e4, text);
  EXPECT_EQ(FindNodeByPosition(pool_, text), e4);
  EXPECT_STREQ(text, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - ");
  // The same placement with another side to move, or with the move counters
  // written, is another text: the text must match, not only the men.
  EXPECT_EQ(FindNodeByPosition(pool_, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - "), nullptr);
  EXPECT_EQ(FindNodeByPosition(pool_, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), nullptr);
  pool_.ForgetTree();
}

// A node's position is set up as from its text: the same lists, keys and
// totals as a set-up from the FEN the node writes, from the board's own table.
TEST_F(NodePoolTest, RebuiltPositionEqualsTheSetUpFromItsText) {
  CNode* root = AddRootAt(pool_, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  CNode* node = root;
  for (const char* move : {"e1g1", "b4c3", "d2c3", "e8c8", "e5f7", "h3g2"}) {
    node = AddMoveNode(pool_, node, move);
    ASSERT_NE(node, nullptr) << move;
  }
  char text[kFenBufferSize];
  WriteNodeText(pool_, node, text);
  EXPECT_STREQ(text, "2kr3r/p1ppqNb1/bn2pnp1/3P4/4P3/2B2Q2/PPP1BPpP/R4RK1 w - - ");
  // The probe's board keeps the piece-square table it reads, whatever the
  // root's copy reads.
  PieceSquareTable table{};
  for (int piece = 0; piece < 12; ++piece) {
    for (int square = 0; square < 64; ++square) {
      table.values[piece][square][0] = piece * 64 + square;
      table.values[piece][square][1] = square - piece;
    }
  }
  CPosition rebuilt;
  rebuilt.UsePieceSquareTable(table);
  RebuildNodePosition(pool_, node, rebuilt);
  CPosition fromText;
  fromText.UsePieceSquareTable(table);
  fromText.SetupFromFen(text);
  EXPECT_EQ(std::memcmp(rebuilt.PieceLists(), fromText.PieceLists(), sizeof rebuilt.PieceLists()), 0);
  EXPECT_EQ(std::memcmp(rebuilt.ListSlots(), fromText.ListSlots(), sizeof rebuilt.ListSlots()), 0);
  EXPECT_EQ(rebuilt.Key(), fromText.Key());
  EXPECT_EQ(rebuilt.FullKey(), node->key);
  EXPECT_EQ(rebuilt.PieceSquareValues(), &table);
  ASSERT_NE(fromText.MgTotal(), 0);
  EXPECT_EQ(rebuilt.MgTotal(), fromText.MgTotal());
  EXPECT_EQ(rebuilt.EgTotal(), fromText.EgTotal());
  WriteNodeText(pool_, root, text);
  EXPECT_STREQ(text, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1") << "the root's text as given";
  pool_.ForgetTree();
}

TEST_F(NodePoolTest, BestChildTakesHighestValueThenHigherOptimisticThenEarliest) {
  struct Child {
    int value;
    int optimistic;
  };
  struct Row {
    const char* name;
    std::vector<Child> children;
    int expected;  // index of the chosen child, -1 for none
  };
  const Row rows[] = {
      {"no child", {}, -1},
      {"highest value", {{10, 0}, {40, 0}, {20, 0}}, 1},
      {"children without value are skipped", {{kNoValue, 0}, {-30, 0}, {kNoValue, 0}}, 1},
      {"equal values: higher optimistic", {{35, 0}, {35, kNoValue}}, 1},
      {"equal values and optimistic: earlier", {{35, 7}, {35, 7}}, 0},
      {"no child has a value: the first", {{kNoValue, 1}, {kNoValue, 2}}, 0},
      {"mate scores compare as numbers", {{-32000, 0}, {31999, 0}, {32000, -5}}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CNode* root = AddNode(pool_, nullptr, "root");
    std::vector<CNode*> nodes;
    for (const Child& child : row.children) {
      nodes.push_back(AddNode(pool_, root, "child", child.value));
      nodes.back()->optimistic = child.optimistic;
    }
    EXPECT_EQ(BestChild(root), row.expected < 0 ? nullptr : nodes[row.expected]);
    pool_.currentRoot = root;
    pool_.ForgetTree();
  }
  EXPECT_EQ(BestChild(nullptr), nullptr);
}

namespace {

TEST(NodePoolCap, BlocksStayWithinTheCapAndALowerCapStartsOver) {
  CNodePool pool;
  pool.SetCapacity(1000);
  ASSERT_TRUE(pool.AllocateBlock());
  EXPECT_EQ(pool.AllocatedCount(), 1000);
  EXPECT_EQ(pool.FreeCount(), 1000);
  EXPECT_FALSE(pool.AllocateBlock()) << "the cap is reached";
  EXPECT_TRUE(pool.EnsureFree(1000));
  EXPECT_FALSE(pool.EnsureFree(1001));

  // A new block is handed out in array order, each node fresh when taken.
  CNode* first = pool.Acquire();
  CNode* previous = first;
  bool inOrder = true;
  for (int i = 1; i < 1000; ++i) {
    CNode* node = pool.Acquire();
    inOrder = inOrder && node == previous + 1 && node->value == kNoValue && node->nextSibling == nullptr;
    previous = node;
  }
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(pool.FreeCount(), 0);

  // A higher cap lets the pool grow by what it allows, the nodes in use untouched.
  first->value = 77;
  pool.SetCapacity(2500);
  EXPECT_EQ(pool.AllocatedCount(), 1000);
  EXPECT_TRUE(pool.EnsureFree(1500));
  EXPECT_EQ(pool.AllocatedCount(), 2500);
  EXPECT_FALSE(pool.EnsureFree(1501));
  EXPECT_EQ(first->value, 77);

  // Released nodes come back before the rest of the newest block.
  CNode* released = pool.Acquire();
  pool.ReleaseTree(released);
  EXPECT_EQ(pool.Acquire(), released);

  // A cap below what the blocks hold gives every block and the tree back.
  pool.currentRoot = first;
  pool.SetCapacity(500);
  EXPECT_EQ(pool.currentRoot, nullptr);
  EXPECT_EQ(pool.AllocatedCount(), 500);
  EXPECT_EQ(pool.FreeCount(), 500);
}

}  // namespace

// The link test of the checked builds passes a sound tree and finds each kind
// of broken link, whichever node up the line it is at.
TEST_F(NodePoolTest, LinkTestFindsEveryKindOfBrokenLink) {
  CNode* root = AddNode(pool_, nullptr, "root");
  CNode* first = AddNode(pool_, root, "first");
  CNode* second = AddNode(pool_, root, "second");
  CNode* leaf = AddNode(pool_, first, "leaf");
  root->visits = 3;
  first->visits = 1;
  second->visits = 1;
  ASSERT_TRUE(LinksHoldUpFrom(leaf));
  ASSERT_TRUE(pool_.CountsAgree());

  const struct {
    const char* broken;
    std::function<void()> breakIt;
    std::function<void()> repair;
  } kCases[] = {
      {"a child naming another parent", [&] { second->parent = first; }, [&] { second->parent = root; }},
      {"a status that is not the child count", [&] { root->status = 3; }, [&] { root->status = 2; }},
      {"children with as many visits as their parent", [&] { root->visits = 2; }, [&] { root->visits = 3; }},
      {"a negative count in flight", [&] { second->inFlight = -1; }, [&] { second->inFlight = 0; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.broken);
    c.breakIt();
    EXPECT_FALSE(LinksHoldUpFrom(leaf));
    c.repair();
    EXPECT_TRUE(LinksHoldUpFrom(leaf));
  }
  pool_.ReleaseTree(root);
  EXPECT_TRUE(pool_.CountsAgree());
}

// Every node of the blocks is in the tree of the current root or free; one
// taken and never linked is found missing.
TEST_F(NodePoolTest, EveryNodeIsInTheTreeOrFree) {
  pool_.currentRoot = AddNode(pool_, nullptr, "root");
  AddNode(pool_, AddNode(pool_, pool_.currentRoot, "a"), "b");
  AddNode(pool_, pool_.currentRoot, "c");
  EXPECT_TRUE(pool_.EveryNodeAccountedFor());
  CNode* lost = pool_.Acquire();
  EXPECT_FALSE(pool_.EveryNodeAccountedFor());
  pool_.ReleaseTree(lost);
  EXPECT_TRUE(pool_.EveryNodeAccountedFor());
  pool_.ForgetTree();
  EXPECT_TRUE(pool_.EveryNodeAccountedFor());
}
