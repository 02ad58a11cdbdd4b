// The tree dump: which nodes get a line, the move steps and indentation of
// each line, the order of branches, and the header written by `debug dumptree`.
#include "tree/dump.h"
#include "tree/engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "../harness/harness_support.h"
#include "harness/debug_commands.h"
#include "tree/node.h"
#include "tree_builder.h"

namespace {

// The text ends in a space and has no move counters, like the position texts expected in node
// lines, so it serves both as the root's text and as its expected Fen field.
constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";

// Works in a temporary directory because the dump goes to the relative name tree.txt and appends;
// a file left by another test would change the result.
class TreeDumpTest : public InTempDirectory {
 protected:
  void SetUp() override {
    root_ = pool_.Acquire();
    pool_.SetRoot(root_, kStartFen);
    // The root's own line prints this value but no visit count, since visits appear only after a
    // move step.
    root_->value = -40;
    root_->visits = 9;
  }
  void ReleaseCurrentTree() { pool_.ForgetTree(); }

  // Appends the child reached by the legal move `moveText`, with the given value and visits.
  CNode* Add(CNode* parent, const char* moveText, int value, int visits) {
    CNode* child = AddMoveNode(pool_, parent, moveText, value);
    EXPECT_NE(child, nullptr) << moveText;
    child->visits = visits;
    return child;
  }

  // The node lines of one dump: everything after the header's last item.
  static std::string NodeLines(const std::string& file) {
    // The marker has no newline at its end: the first node line starts right after the colon, so
    // its indentation is kept in the result. In a file with several dumps the cut is at the first
    // header, and later headers stay in the text.
    const std::string marker = "\nRoot Node Value:";
    const size_t at = file.find(marker);
    return at == std::string::npos ? "<no header>" : file.substr(at + marker.size());
  }

  // Returns the whole file, earlier dumps included, and expects a successful dump to print
  // nothing.
  std::string DumpOnce() {
    StdoutCapture out;
    DebugDumpTree(pool_);
    EXPECT_EQ(out.Finish(), "");
    return ReadTextFile("tree.txt");
  }

  CNodePool pool_;
  CNode* root_ = nullptr;
};

TEST_F(TreeDumpTest, UnexpandedRootChildrenGiveOneLineForTheBestChild) {
  Add(root_, "a2a3", 10, 1);
  CNode* best = Add(root_, "e2e4", 40, 3);
  // Only one bound is set, so -12 under Pess beside the unset mark 999999 under Opt shows that the
  // two are not swapped.
  best->pessimistic = -12;
  best->probability = 0.5;
  Add(root_, "g1f3", kNoValue, 0);

  const std::string file = DumpOnce();
  EXPECT_EQ(file.rfind(std::string("Root ") + kStartFen + "\n", 0), 0u);
  EXPECT_NE(file.find(std::string("Root ") + kStartFen + "\n\nSelected move e2e4\n\nRoot Node Value:"),
            std::string::npos);
  // Five spaces of indentation for depth one, then a space before each step. A step is a move and
  // its visits; the value 40 follows the last step.
  EXPECT_EQ(NodeLines(file), "      e2e4 3 40 Opt 999999 Pess -12 Prb 0.500 Fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - \n");
}

// With no value to compare, BestChild falls back to the first child, so a2a3 is the selected move
// although the node line describes the root.
TEST_F(TreeDumpTest, RootWithUnvaluedChildrenGetsItsOwnLine) {
  Add(root_, "a2a3", kNoValue, 0);
  Add(root_, "e2e4", kNoValue, 0);
  const std::string file = DumpOnce();
  EXPECT_NE(file.find("\nSelected move a2a3\n"), std::string::npos);
  EXPECT_EQ(NodeLines(file), std::string("      -40 Opt 999999 Pess 999999 Prb 0.000 Fen ") + kStartFen + "\n");
}

TEST_F(TreeDumpTest, ExpandedChildrenBranchBelowTheRootLineHigherValueFirst) {
  CNode* weaker = Add(root_, "d2d4", 10, 4);
  Add(weaker, "d7d5", -5, 1);
  Add(weaker, "g8f6", -10, 1);
  CNode* best = Add(root_, "e2e4", 50, 7);
  Add(best, "e7e5", -50, 2);
  Add(best, "c7c5", 20, 2);
  Add(root_, "g1f3", 0, 1);

  // After e2e4 the reply c7c5 (20) is taken over e7e5 (-50): the highest stored value wins at
  // either ply, without a change of sign. g1f3 has a value but no children, so it gets no branch.
  EXPECT_EQ(NodeLines(DumpOnce()),
            std::string("      -40 Opt 999999 Pess 999999 Prb 0.000 Fen ") + kStartFen + "\n" +
                "      e2e4 7 c7c5 2 20 Opt 999999 Pess 999999 Prb 0.000 Fen rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - \n"
                "      d2d4 4 d7d5 1 -5 Opt 999999 Pess 999999 Prb 0.000 Fen rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - \n");
}

// Values 5, 7, 7, 9 in list order: each entry is exchanged only with a later
// strictly higher one, which puts the two sevens in reverse list order.
TEST_F(TreeDumpTest, BranchesFollowTheExchangeSortOrder) {
  // Traced: 5 7b 7c 9 becomes 7b 5 7c 9, then 9 5 7c 7b, then 9 7c 5 7b, and last 9 7c 7b 5.
  const struct {
    const char* move;
    int value;
  } branches[] = {{"a2a3", 5}, {"b2b3", 7}, {"c2c3", 7}, {"d2d3", 9}};
  // The reply makes each move an expanded child; without it the move would get no branch line.
  for (const auto& branch : branches) Add(Add(root_, branch.move, branch.value, 2), "h7h6", 0, 1);

  std::string order;
  const std::string lines = NodeLines(DumpOnce());
  // The root's line follows the header without a newline, so this search skips it. The offset 7
  // passes the newline and six spaces to reach the four-character move.
  for (size_t at = lines.find("\n      "); at != std::string::npos; at = lines.find("\n      ", at + 1)) {
    order += lines.substr(at + 7, 4) + " ";
  }
  EXPECT_EQ(order, "d2d3 c2c3 b2b3 a2a3 ");
}

// A reused root keeps the move that once led to it but has no parent: the
// walk of move steps must end there either way.
TEST_F(TreeDumpTest, ChainOfSingleExpandedBestChildrenIsOneLine) {
  for (const int rootMove : {0, 0x31C}) {
    SCOPED_TRACE(rootMove);
    root_->move = rootMove;
    CNode* first = Add(root_, "e2e4", 30, 6);
    Add(root_, "d2d4", 10, 1);
    CNode* second = Add(first, "e7e5", -20, 4);
    Add(first, "c7c5", -30, 1);
    Add(second, "g1f3", 25, 2);
    Add(second, "f1c4", 15, 1);

    // Dumps append, so without this the second pass would also read the first pass's lines.
    std::remove("tree.txt");
    EXPECT_EQ(NodeLines(DumpOnce()),
              "      e2e4 6 e7e5 4 g1f3 2 25 Opt 999999 Pess 999999 Prb 0.000 Fen rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - \n");
    // Releasing the first child gives back its siblings and all their descendants. The link and
    // the child count in status must then be cleared by hand, or the next pass would add to
    // released nodes.
    pool_.ReleaseTree(root_->firstChild);
    root_->firstChild = nullptr;
    root_->status = 0;
  }
}

// The chain stops at e2e4, which has two expanded children. Their lines stand at depth two: 2 x 5
// spaces plus the separator make 11.
TEST_F(TreeDumpTest, BranchesBelowACollapsedChainAreIndentedByTheirDepth) {
  CNode* chain = Add(root_, "e2e4", 30, 6);
  CNode* left = Add(chain, "e7e5", -10, 3);
  CNode* right = Add(chain, "c7c5", -30, 2);
  Add(left, "g1f3", 10, 1);
  Add(right, "g1f3", 30, 1);

  EXPECT_EQ(NodeLines(DumpOnce()),
            "      e2e4 6 30 Opt 999999 Pess 999999 Prb 0.000 Fen rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - \n"
            "           e7e5 3 g1f3 1 10 Opt 999999 Pess 999999 Prb 0.000 Fen rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - \n"
            "           c7c5 2 g1f3 1 30 Opt 999999 Pess 999999 Prb 0.000 Fen rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - \n");
}

TEST_F(TreeDumpTest, LongChainIsWrittenAsOneLine) {
  constexpr int kChainLength = 20000;
  // The knights out and back, over and over: a legal chain of any length,
  // made without setting up every node's position.
  CNode* cycle[4];
  cycle[0] = Add(root_, "g1f3", 0, 1);
  cycle[1] = Add(cycle[0], "g8f6", 1, 1);
  cycle[2] = Add(cycle[1], "f3g1", 2, 1);
  cycle[3] = Add(cycle[2], "f6g8", 3, 1);
  CNode* node = cycle[3];
  for (int i = 4; i < kChainLength; ++i) {
    // AddNode sets no move or key, so both are copied from the node of the same phase in the first
    // cycle, where the position is the same.
    CNode* next = AddNode(pool_, node, cycle[i % 4]->moveText, i);
    next->move = cycle[i % 4]->move;
    next->key = cycle[i % 4]->key;
    next->visits = 1;
    node = next;
  }
  const std::string lines = NodeLines(DumpOnce());
  EXPECT_EQ(CountOccurrences(lines, "\n"), 1);
  // 20000 plies are 5000 full cycles, so g1f3 occurs 5000 times and the last node is back at the
  // start position with White to move.
  EXPECT_EQ(CountOccurrences(lines, " g1f3 1"), kChainLength / 4);
  EXPECT_EQ(lines.rfind("      g1f3 1 g8f6 1 f3g1 1", 0), 0u);
  EXPECT_NE(lines.find("Fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - \n"), std::string::npos);
}

TEST_F(TreeDumpTest, TwoDumpsAppendTwoCompleteDumps) {
  Add(root_, "e2e4", 40, 3);
  const std::string once = DumpOnce();
  const std::string twice = DumpOnce();
  // Equality also needs the first dump to leave the tree's printed values and order unchanged.
  EXPECT_EQ(twice, once + once);
}

TEST_F(TreeDumpTest, NoTreeOrChildlessRootWritesNothing) {
  // The childless root must be tried first, because the second pass gives the tree back and root_
  // is no longer usable.
  for (const bool keepRoot : {true, false}) {
    SCOPED_TRACE(keepRoot);
    if (!keepRoot) ReleaseCurrentTree();
    StdoutCapture out;
    DebugDumpTree(pool_);
    EXPECT_EQ(out.Finish(), "info string no search tree\n");
    EXPECT_FALSE(std::filesystem::exists("tree.txt"));
  }
}

TEST_F(TreeDumpTest, UnwritableFileIsReported) {
  Add(root_, "e2e4", 40, 3);
  // A directory of that name makes opening the file for writing fail whatever the user's
  // permissions.
  std::filesystem::create_directory("tree.txt");
  StdoutCapture out;
  DebugDumpTree(pool_);
  EXPECT_EQ(out.Finish(), "info string cannot open tree.txt\n");
}

// Trees grown by both drivers, the second search of each reusing a subtree of
// the first (its root keeps the move that led to it): every node line is well formed.
TEST(TreeDumpOfSearchTest, LinesOfSearchTreesAreWellFormed) {
  // The step group may repeat zero times, which admits a root line; the optional letter is a
  // promotion piece.
  const std::regex nodeLine(
      "( {5})+( [a-h][1-8][a-h][1-8][nbrq]? -?[0-9]+)* -?[0-9]+ Opt -?[0-9]+ Pess -?[0-9]+ Prb -?[0-9]+\\.[0-9]{3} "
      "Fen [^\\n]+");
  auto engine = std::make_unique<CEngine>();
  for (const bool defaultDriver : {true, false}) {
    SCOPED_TRACE(defaultDriver);
    // A new directory for each driver, so that tree.txt ends up with exactly the two dumps of that
    // driver.
    TempWorkingDirectory directory;
    std::string rootFen = kStartFen;
    for (int search = 0; search < 2; ++search) {
      {
        // The outer capture swallows the search's own output; the inner one sees just what the
        // dump prints.
        StdoutCapture quiet;
        SearchRequest request;
        request.rootFen = rootFen.c_str();
        request.driver = defaultDriver ? TreeDriverKind::kDefault : TreeDriverKind::kBound;
        request.depthLimit = 2;
        engine->SearchTree(request);
        StdoutCapture out;
        DebugDumpTree(engine->NodePool());
        EXPECT_EQ(out.Finish(), "");
      }
      ASSERT_NE(engine->NodePool().currentRoot, nullptr);
      if (search == 1) {
        EXPECT_NE(engine->NodePool().currentRoot->move, 0);  // the reused root
        break;
      }
      // Looks for a child that already has children, so the next search has a subtree to take
      // over.
      const CNode* expanded = engine->NodePool().currentRoot->firstChild;
      while (expanded != nullptr && expanded->firstChild == nullptr) expanded = expanded->nextSibling;
      ASSERT_NE(expanded, nullptr);
      char text[kFenBufferSize];
      WriteNodeText(engine->NodePool(), expanded, text);
      rootFen = text;
    }
    const std::string file = ReadTextFile("tree.txt");
    EXPECT_EQ(CountOccurrences(file, "\nRoot Node Value:"), 2);
    std::istringstream lines(file);
    int nodeLines = 0;
    for (std::string line; std::getline(lines, line);) {
      // The first node line shares its line with this header item, which must go before the whole
      // line is matched.
      if (line.rfind("Root Node Value:", 0) == 0) line.erase(0, std::strlen("Root Node Value:"));
      if (line.find(" Opt ") == std::string::npos) continue;
      ++nodeLines;
      EXPECT_TRUE(std::regex_match(line, nodeLine)) << line;
    }
    // At least one line for each dump, so the match above cannot pass by having nothing to check.
    EXPECT_GE(nodeLines, 2);
  }
}

}  // namespace
