/*
 * Checks what a tree snapshot holds against the search tree it was taken from. The fixture runs a
 * silent search of a fixed number of expansions, then takes snapshots of the finished tree under
 * different bounds and focuses. Other tests cover an engine that has not searched and a mailbox
 * question that times out. The threaded test asks through the mailbox while another thread is
 * searching, then stops and joins it before the final counts. One shared helper checks the
 * structure of the snapshots taken with a tree.
 */
#include "tree/snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture_stdout.h"
#include "core/score.h"
#include "tree/engine.h"

namespace {

constexpr char kMiddlegameFen[] = "r1bq1rk1/pp1nbppp/2p1p3/3n2B1/2BP4/2N1PN2/PP3PPP/2RQK2R w K - ";
// The trailing space is part of the text: a test below expects the snapshot to give back this very
// string as its root position.
constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";

// The faults a snapshot can have, whatever the tree: too many nodes, a node
// before its parent or deeper than asked, a parent whose visits are fewer
// than its shown children's, ranks that repeat among siblings or do not
// follow the values, a value read from a probe still in flight.
void ExpectConsistent(const TreeSnapshot& snapshot, const SnapshotRequest& request) {
  const auto& nodes = snapshot.nodes;
  // An ASSERT leaves only this helper, so the calling test runs on after a failure here.
  ASSERT_LE(static_cast<int32_t>(nodes.size()), request.maxNodes);
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(nodes[0].parent, -1);
  std::vector<int64_t> shownVisits(nodes.size(), 0);
  std::vector<std::vector<size_t>> children(nodes.size());
  for (size_t i = 1; i < nodes.size(); ++i) {
    // Both bounds are asserted before the parent is used as an index. They also ensure that the
    // parent's own depth was checked earlier in this same pass.
    const int32_t parent = nodes[i].parent;
    ASSERT_GE(parent, 0) << "node " << i;
    ASSERT_LT(static_cast<size_t>(parent), i) << "a node comes after its parent";
    EXPECT_EQ(nodes[i].depth, nodes[static_cast<size_t>(parent)].depth + 1);
    // Depth is measured from the first node shown, since a focused snapshot starts below the root
    // of the tree.
    EXPECT_LE(nodes[i].depth - nodes[0].depth, request.maxDepth);
    shownVisits[static_cast<size_t>(parent)] += nodes[i].visits;
    children[static_cast<size_t>(parent)].push_back(i);
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (children[i].empty()) continue;
    // Not an equality: a parent may have visits of its own, and the cut may have left out some of
    // its children.
    EXPECT_GE(nodes[i].visits, shownVisits[i]) << "node " << i << " " << nodes[i].move;
    EXPECT_LE(children[i].size(), static_cast<size_t>(nodes[i].children));
    std::vector<int16_t> ranks;
    for (const size_t child : children[i]) ranks.push_back(nodes[child].rank);
    std::sort(ranks.begin(), ranks.end());
    // Sorting brings equal ranks side by side. Gaps are allowed, because siblings may have been
    // cut: 0, 2, 5 passes, while 0, 2, 2 fails.
    EXPECT_EQ(std::adjacent_find(ranks.begin(), ranks.end()), ranks.end()) << "ranks repeat below node " << i;
    for (const size_t a : children[i]) {
      for (const size_t b : children[i]) {
        // Values of nodes in flight may not be settled yet, so such pairs prove nothing about the
        // order. Among the others equal values may take either rank; only a better rank with a
        // lower value fails.
        if (nodes[a].state == SnapshotState::kInFlight || nodes[b].state == SnapshotState::kInFlight) continue;
        if (nodes[a].rank < nodes[b].rank) {
          EXPECT_GE(nodes[a].value, nodes[b].value);
        }
      }
    }
  }
}

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_->NodePool().SetCapacity(TreeNodeCapacity(engine_->Workers(), kTestHashMegabytes));
    engine_->NodePool().ForgetTree();
  }

  // A finished search of `expansions` expansions from `fen`.
  void Search(const char* fen, int64_t expansions, TreeDriverKind driver = TreeDriverKind::kDefault) {
    SearchRequest request;
    request.rootFen = fen;
    request.driver = driver;
    request.limits.expansionLimit = expansions;
    // The cap lies one above the limit, 601 for 600 expansions, so the limit is reached first.
    // With the clock off, the speed of the machine does not decide the size of the tree.
    request.limits.expansionCap = expansions + 1;
    request.limits.timed = false;
    CStdoutCapture capture;
    engine_->SearchTree(request);
    capture.Finish();
  }

  // Reads the tree directly on the test's own thread, without the mailbox. This relies on Search
  // having returned, so that nothing is changing the tree.
  TreeSnapshot Take(const SnapshotRequest& request) {
    TreeSnapshot snapshot;
    TakeEngineSnapshot(*engine_, engine_->DefaultDriver(), request, false, engine_->Now(), snapshot);
    return snapshot;
  }

  static constexpr int32_t kTestHashMegabytes = 256;
  std::unique_ptr<CEngine> engine_ = std::make_unique<CEngine>();
};

TEST_F(SnapshotTest, HoldsTheMostVisitedNodesWithinItsBoundsAndNoMore) {
  Search(kMiddlegameFen, 600);
  // Nodes handed out less those given back: the size of the tree in use, which the largest request
  // below must show in full.
  const int64_t treeNodes = engine_->NodePool().AllocatedCount() - engine_->NodePool().FreeCount();
  struct Case {
    int32_t maxNodes;
    int32_t maxDepth;
  };
  // The bounds range from the root alone, through cuts by count and by depth, to a request meant
  // to exceed the whole tree.
  for (const Case c : {Case{1, 64}, Case{50, 64}, Case{2000, 64}, Case{2000, 1}, Case{2000, 3}, Case{100000, 64}}) {
    SCOPED_TRACE(testing::Message() << c.maxNodes << " nodes, depth " << c.maxDepth);
    SnapshotRequest request;
    request.maxNodes = c.maxNodes;
    request.maxDepth = c.maxDepth;
    const TreeSnapshot snapshot = Take(request);
    ExpectConsistent(snapshot, request);
    if (c.maxDepth == 1) {
      // The root's status counts its children, so depth 1 gives one node more than that: 35
      // children would give min(2000, 36) = 36.
      EXPECT_EQ(snapshot.nodes.size(), std::min<size_t>(c.maxNodes, 1 + engine_->NodePool().currentRoot->status));
    }
    if (c.maxNodes == 100000) {
      EXPECT_EQ(static_cast<int64_t>(snapshot.nodes.size()), treeNodes);
    }
    // The cut keeps the most visited: no child left out of the snapshot has
    // more visits than the least visited node in it.
    std::vector<std::string> shownPaths;
    int64_t leastShown = snapshot.nodes[0].visits;
    for (size_t i = 1; i < snapshot.nodes.size(); ++i) leastShown = std::min(leastShown, snapshot.nodes[i].visits);
    int64_t mostLeftOut = 0;
    std::vector<int32_t> shownChildren(snapshot.nodes.size(), 0);
    for (size_t i = 1; i < snapshot.nodes.size(); ++i) ++shownChildren[static_cast<size_t>(snapshot.nodes[i].parent)];
    // The visits of what was left out, read from the tree itself, level by level.
    std::vector<const CNode*> inTree(snapshot.nodes.size(), nullptr);
    inTree[0] = engine_->NodePool().currentRoot;
    for (size_t i = 1; i < snapshot.nodes.size(); ++i) {
      // The parent's entry is already filled, because parents come first in the snapshot. Its
      // child is then found by move text, which tells siblings apart.
      const CNode* parent = inTree[static_cast<size_t>(snapshot.nodes[i].parent)];
      for (const CNode* child = parent->firstChild; child != nullptr; child = child->nextSibling) {
        if (std::string(child->moveText) == snapshot.nodes[i].move) inTree[i] = child;
      }
      ASSERT_NE(inTree[i], nullptr);
      EXPECT_EQ(inTree[i]->visits, snapshot.nodes[i].visits);
    }
    for (size_t i = 0; i < snapshot.nodes.size(); ++i) {
      // Children of a node at the depth bound are missing because of that bound, not because of
      // their visits, so they must not count as left out.
      if (snapshot.nodes[i].depth >= c.maxDepth) continue;
      for (const CNode* child = inTree[i]->firstChild; child != nullptr; child = child->nextSibling) {
        const bool shown = std::find(inTree.begin(), inTree.end(), child) != inTree.end();
        if (!shown) mostLeftOut = std::max(mostLeftOut, child->visits);
      }
    }
    // Only a full snapshot had to choose. Ties may fall either way: if the least visited node
    // shown has 7 visits, one left out may have 7 but not 8.
    if (static_cast<int32_t>(snapshot.nodes.size()) == c.maxNodes) {
      EXPECT_LE(mostLeftOut, leastShown);
    }
  }
}

TEST_F(SnapshotTest, MarksThePrincipalLineAndRanksTheRootMovesAsTheSearchDoes) {
  Search(kStartFen, 400);
  const TreeSnapshot snapshot = Take(SnapshotRequest{});
  ASSERT_TRUE(snapshot.hasTree);
  EXPECT_EQ(snapshot.rootFen, kStartFen);
  // The principal line is a chain from the root: one marked node a ply.
  std::vector<std::string> marked;
  int32_t at = -1;
  for (size_t i = 1; i < snapshot.nodes.size(); ++i) {
    if (!snapshot.nodes[i].principal) continue;
    // The first marked node must hang on the root, index 0, and each later one on the marked node
    // before it: marks at 1, 5 and 12 need parents 0, 1 and 5.
    EXPECT_EQ(snapshot.nodes[i].parent, at < 0 ? 0 : at);
    EXPECT_EQ(snapshot.nodes[i].rank, 0);
    at = static_cast<int32_t>(i);
    marked.push_back(snapshot.nodes[i].move);
  }
  std::string line;
  for (const std::string& move : marked) line += (line.empty() ? "" : " ") + move;
  // Only a prefix is compared, since the node bound may cut the marked chain short of the full
  // line.
  EXPECT_EQ(line, snapshot.principalLine.substr(0, line.size()));
  // An empty chain is a prefix of any line, so the comparison above would pass with nothing
  // marked.
  ASSERT_FALSE(marked.empty());
  // Moves are separated by single spaces, so the depth is the spaces plus one: "e2e4 e7e5 g1f3"
  // has two and gives 3.
  EXPECT_EQ(snapshot.figures.depth, static_cast<int32_t>(std::count(snapshot.principalLine.begin(),
                                                                    snapshot.principalLine.end(), ' ')) + 1);
  // The root moves: the best first, as BestChild sees it, every one with its chances.
  ASSERT_EQ(snapshot.rootMoves.size(), 20u);
  EXPECT_STREQ(snapshot.rootMoves[0].move, BestChild(engine_->NodePool().currentRoot)->moveText);
  EXPECT_EQ(snapshot.rootMoves[0].line.substr(0, line.size()), line);
  for (size_t i = 0; i < snapshot.rootMoves.size(); ++i) {
    const Wdl& wdl = snapshot.rootMoves[i].wdl;
    // The chances are in thousandths and must add up exactly after rounding; 333 + 333 + 333 would
    // fail.
    EXPECT_EQ(wdl.win + wdl.draw + wdl.loss, 1000);
    if (i > 0) {
      EXPECT_GE(snapshot.rootMoves[i - 1].value, snapshot.rootMoves[i].value);
    }
  }
  EXPECT_EQ(snapshot.figures.expansions, engine_->DefaultDriver().expansionCount);
  EXPECT_GT(snapshot.figures.treeNodes, 400);
}

TEST_F(SnapshotTest, FocusStartsAtTheNodeItsMovesReachAndStopsAtAMoveNotThere) {
  Search(kStartFen, 400);
  SnapshotRequest request;
  const TreeSnapshot whole = Take(request);
  std::vector<std::string> line;
  // Parents precede children in the snapshot, so the first two marked nodes are the first two
  // plies in playing order.
  for (size_t i = 1; i < whole.nodes.size() && line.size() < 2; ++i) {
    if (whole.nodes[i].principal) line.push_back(whole.nodes[i].move);
  }
  ASSERT_EQ(line.size(), 2u);
  struct Case {
    std::vector<std::string> focus;
    size_t reached;
  };
  // The second number is how many focus moves can be followed: both, one before a move that is not
  // there, none for an impossible first move, and none for an empty focus.
  for (const Case& c : {Case{line, 2}, Case{{line[0], "a1a1"}, 1}, Case{{"e2e5"}, 0}, Case{{}, 0}}) {
    request.focus = c.focus;
    const TreeSnapshot snapshot = Take(request);
    ExpectConsistent(snapshot, request);
    EXPECT_EQ(snapshot.focus.size(), c.reached);
    // Depths still count from the root of the tree, so a focus two plies down starts at 2, not 0.
    EXPECT_EQ(snapshot.nodes[0].depth, static_cast<int16_t>(c.reached));
    if (c.reached > 0) {
      EXPECT_EQ(snapshot.nodes[0].move, c.focus[c.reached - 1]);
    }
  }
}

TEST(SnapshotBefore, TheFirstSearchHasNoTree) {
  auto engine = std::make_unique<CEngine>();
  TreeSnapshot snapshot;
  TakeEngineSnapshot(*engine, engine->DefaultDriver(), SnapshotRequest{}, false, 0, snapshot);
  EXPECT_FALSE(snapshot.hasTree);
  EXPECT_TRUE(snapshot.nodes.empty());
  EXPECT_NE(TreeSnapshotJson(snapshot).find("\"hasTree\":false"), std::string::npos);
}

TEST(SnapshotMailbox, AQuestionNobodyAnswersIsWithdrawnInTime) {
  CSnapshotMailbox mailbox;
  TreeSnapshot snapshot;
  EXPECT_FALSE(mailbox.Ask(SnapshotRequest{}, snapshot, 20));
  // The question must be gone once Ask gives up, or a later Answer would still serve it.
  EXPECT_FALSE(mailbox.Asked());
  // A late answer finds nothing to answer.
  bool took = false;
  mailbox.Answer([&](const SnapshotRequest&, TreeSnapshot&) { took = true; });
  EXPECT_FALSE(took);
}

// Snapshots asked for from another thread while 4 workers search, with both
// drivers: each is answered between expansions and is consistent (run under
// ThreadSanitizer by `make tsan`).
class SnapshotThreads : public ::testing::TestWithParam<TreeDriverKind> {};

TEST_P(SnapshotThreads, AnsweredDuringAFourWorkerSearchAndConsistent) {
  constexpr int kWorkers = 4;
  constexpr int kSnapshots = 8;
  constexpr int64_t kWaitMs = 5000;
  auto engine = std::make_unique<CEngine>();
  engine->NodePool().SetCapacity(TreeNodeCapacity(engine->Workers(), 256));
  engine->Workers().Start(kWorkers);
  SearchRequest request;
  request.rootFen = kMiddlegameFen;
  request.driver = GetParam();
  request.limits.timed = false;
  // A cap at the pool's capacity together with recycling lets the search go on after the pool
  // fills, so it is still running when the last snapshot is asked for.
  request.limits.expansionCap = engine->NodePool().Capacity();
  request.limits.recycle = RecycleCounts::kSelections;
  // Begun before the thread starts, so the search finds infinite mode already set and runs until
  // the stop below.
  engine->Control().Begin(SearchMode::kInfinite, true);
  CStdoutCapture capture;
  std::thread search([&] { engine->SearchTree(request); });
  SnapshotRequest ask;
  ask.maxNodes = 500;
  int answered = 0;
  // Starts below zero so that a first snapshot with no expansions yet still passes the check that
  // the count never falls.
  int64_t lastExpansions = -1;
  for (int i = 0; i < kSnapshots; ++i) {
    TreeSnapshot snapshot;
    // A question that times out is only skipped here; the count of answers after the loop makes
    // the test fail.
    if (!engine->Snapshots().Ask(ask, snapshot, kWaitMs)) continue;
    ++answered;
    EXPECT_TRUE(snapshot.running);
    ExpectConsistent(snapshot, ask);
    EXPECT_GE(snapshot.figures.expansions, lastExpansions);
    lastExpansions = snapshot.figures.expansions;
    for (const SnapshotNode& node : snapshot.nodes) {
      // The first node has parent -1, which must be ruled out before it is used as an index.
      if (node.state == SnapshotState::kInFlight && node.parent >= 0 &&
          snapshot.nodes[static_cast<size_t>(node.parent)].state == SnapshotState::kInFlight) {
        EXPECT_EQ(node.value, kNoValue) << "a value the probes still owe was read";
      }
    }
    // Gives the search time to grow the tree, so the snapshots are spread over its course.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  engine->Control().RequestStop();
  // The thread uses the engine and the request by reference, so it must end before they go. A
  // std::thread destroyed while still joinable would also terminate the program.
  search.join();
  engine->Control().End();
  capture.Finish();
  EXPECT_EQ(answered, kSnapshots);
  EXPECT_GT(lastExpansions, 0);
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, SnapshotThreads,
                         ::testing::Values(TreeDriverKind::kDefault, TreeDriverKind::kBound),
                         [](const auto& info) { return info.param == TreeDriverKind::kDefault ? "Default" : "Bound"; });

}  // namespace
