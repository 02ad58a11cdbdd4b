// The tree drawing: which nodes are drawn, their labels and shades, the bold
// principal line and the count of children left out, on small hand-made trees.
#include "tree/draw.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "board/position.h"
#include "core/output.h"
#include "tree_builder.h"

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";

// Appends the child reached by the coordinate move `text` from its parent's
// position, as a driver would create it, with the given value and visits.
CNode* AddMove(CNodePool& pool, CNode* parent, const char* text, int value, int visits) {
  CNode* child = AddMoveNode(pool, parent, text, value);
  EXPECT_NE(child, nullptr) << text;
  child->visits = visits;
  return child;
}

// The DOT text read back: each node's label (line breaks as "|") and
// attributes, and the edges as "parent label > child label".
struct ReadDot {
  std::map<std::string, std::string> labelOfId;
  std::map<std::string, std::string> attributesOfLabel;
  std::set<std::string> edges;
  std::set<std::string> boldEdges;

  explicit ReadDot(const std::string& dot) {
    const std::regex nodeStatement(R"re(  (n[0-9]+) \[label="([^"]*)"([^\]]*)\];)re");
    const std::regex edgeStatement(R"re(  (n[0-9]+) -> (n[0-9]+)( \[[^\]]*\])?;)re");
    for (std::sregex_iterator it(dot.begin(), dot.end(), nodeStatement), end; it != end; ++it) {
      const std::string label = std::regex_replace((*it)[2].str(), std::regex(R"(\\n)"), "|");
      labelOfId[(*it)[1]] = label;
      attributesOfLabel[label] = (*it)[3];
    }
    for (std::sregex_iterator it(dot.begin(), dot.end(), edgeStatement), end; it != end; ++it) {
      const std::string edge = labelOfId[(*it)[1]] + " > " + labelOfId[(*it)[2]];
      edges.insert(edge);
      if ((*it)[3].str().find("bold") != std::string::npos) boldEdges.insert(edge);
    }
  }
  std::set<std::string> Labels() const {
    std::set<std::string> labels;
    for (const auto& [id, label] : labelOfId) labels.insert(label);
    return labels;
  }
};

class TreeDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Values are from the side that moved into a node; the root's from Black's.
    root_ = AddRootAt(pool_, kStartFen);
    root_->value = -20;
    root_->visits = 10;
  }

  CNodePool pool_;

  // e4 (6 visits) leads, with e5 (4) and then Nf3 (2) below it; d4 (3) has no
  // children; Nf3 (1) and a3 (not yet valued) stay at the root.
  void GrowOpening() {
    e4_ = AddMove(pool_, root_, "e2e4", 30, 6);
    AddMove(pool_, root_, "d2d4", 10, 3);
    AddMove(pool_, root_, "g1f3", 5, 1);
    AddMove(pool_, root_, "a2a3", kNoValue, 0);
    e5_ = AddMove(pool_, e4_, "e7e5", -30, 4);
    AddMove(pool_, e4_, "c7c5", -40, 1);
    AddMove(pool_, e5_, "g1f3", 30, 2);
    AddMove(pool_, e5_, "f1c4", 25, 1);
  }

  CNode* root_ = nullptr;
  CNode* e4_ = nullptr;
  CNode* e5_ = nullptr;
};

TEST_F(TreeDrawingTest, DrawsTheMostVisitedNodesWithTheirLabelsAndTheBoldLine) {
  GrowOpening();
  const TreeDrawing drawing = DrawTree(pool_, 4, false);
  EXPECT_EQ(drawing.drawnNodes, 5);
  const ReadDot dot(drawing.dot);
  EXPECT_EQ(dot.Labels(), (std::set<std::string>{"White to move|visits 10|+20|+2 more", "e4|visits 6|+30|+1 more",
                                                 "e5|visits 4|+30|+1 more", "Nf3|visits 2|+30", "d4|visits 3|+10"}));
  EXPECT_EQ(dot.edges, (std::set<std::string>{
                           "White to move|visits 10|+20|+2 more > e4|visits 6|+30|+1 more",
                           "White to move|visits 10|+20|+2 more > d4|visits 3|+10",
                           "e4|visits 6|+30|+1 more > e5|visits 4|+30|+1 more",
                           "e5|visits 4|+30|+1 more > Nf3|visits 2|+30",
                       }));
  EXPECT_EQ(dot.boldEdges, (std::set<std::string>{
                               "White to move|visits 10|+20|+2 more > e4|visits 6|+30|+1 more",
                               "e4|visits 6|+30|+1 more > e5|visits 4|+30|+1 more",
                               "e5|visits 4|+30|+1 more > Nf3|visits 2|+30",
                           }));
  EXPECT_NE(drawing.dot.find("default driver: 5 of 9 nodes of the tree drawn"), std::string::npos);
  EXPECT_EQ(drawing.dot.rfind("digraph tree {\n", 0), 0u);
  EXPECT_EQ(drawing.dot.substr(drawing.dot.size() - 2), "}\n");
}

// The moves drawn below the root, by label.
std::multiset<std::string> DrawnMoves(const TreeDrawing& drawing) {
  std::multiset<std::string> moves;
  for (const std::string& label : ReadDot(drawing.dot).Labels()) {
    if (label.rfind("White to move", 0) != 0) moves.insert(label.substr(0, label.find('|')));
  }
  return moves;
}

TEST_F(TreeDrawingTest, NodeCountBoundsTheDrawingAndEveryParentIsDrawn) {
  GrowOpening();
  const struct {
    int count;
    std::multiset<std::string> moves;
  } rows[] = {
      {0, {}},
      {-5, {}},
      {2, {"e4", "e5"}},
      {5, {"e4", "e5", "d4", "Nf3", "Nf3"}},  // the root's Nf3: first found of the single visits
      {100, {"e4", "d4", "Nf3", "a3", "e5", "c5", "Nf3", "Bc4"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    const TreeDrawing drawing = DrawTree(pool_, row.count, false);
    EXPECT_EQ(DrawnMoves(drawing), row.moves);
    EXPECT_EQ(drawing.drawnNodes, static_cast<int>(row.moves.size()) + 1);
    if (row.count >= 100) {
      EXPECT_EQ(drawing.dot.find(" more"), std::string::npos);
    }
  }
  // A lone root counts all its children as left out.
  EXPECT_NE(DrawTree(pool_, 0, false).dot.find("[label=\"White to move\\nvisits 10\\n+20\\n+4 more\""),
            std::string::npos);
}

// Between equal visit counts the principal line is drawn first, even when the
// other node was found earlier.
TEST_F(TreeDrawingTest, PrincipalLineWinsTiesOfVisits) {
  GrowOpening();
  root_->firstChild->nextSibling->visits = 2;  // d4, as busy as Nf3 below e5
  EXPECT_EQ(DrawnMoves(DrawTree(pool_, 3, false)), (std::multiset<std::string>{"e4", "e5", "Nf3"}));
}

// The bound-based driver's labels: subtree size, both bounds and the
// probability, every score from White's view (the bounds of a black move turn
// round), unknown bounds as "?".
TEST_F(TreeDrawingTest, BoundDriverLabelsAddBoundsAndProbability) {
  CNode* e4 = AddMove(pool_, root_, "e2e4", 30, 5);
  e4->optimistic = 60;
  e4->pessimistic = kNoValue;
  e4->probability = 0.25;
  CNode* e5 = AddMove(pool_, e4, "e7e5", -30, 3);
  e5->optimistic = -10;
  e5->pessimistic = -90;
  e5->probability = 1.0;
  root_->optimistic = kNoValue;
  root_->pessimistic = -kNoValue;
  EXPECT_EQ(ReadDot(DrawTree(pool_, 10, true).dot).Labels(),
            (std::set<std::string>{"White to move|subtree 10|+20|opt ? pess ?|prob 0.000",
                                   "e4|subtree 5|+30|opt +60 pess ?|prob 0.250",
                                   "e5|subtree 3|+30|opt +10 pess +90|prob 1.000"}));
}

// Mate values as the protocol shows their distance, the mate on the board by
// its winner; a move the parent's position does not allow keeps its
// coordinate text; shades run from dark (Black better) to light (White better).
TEST_F(TreeDrawingTest, ScoresMatesShadesAndMovesWithoutAPosition) {
  const struct {
    const char* move;
    int value;  // White moved into these nodes: White's view
    std::string score;
  } rows[] = {
      {"a2a3", -kMateScore + 7, "mate -4"},  // Black mates in 4 moves, counted from this node's move
      {"b2b3", -400, "-400"},
      {"c2c3", 0, "+0"},
      {"d2d3", 90, "+90"},
      {"e2e3", kMateScore - 5, "mate 3"},
      {"f2f3", kMateScore, "White mates"},
  };
  for (const auto& row : rows) AddMove(pool_, root_, row.move, row.value, 1);
  AddMove(pool_, root_, "g2g3", kNoValue, 0);
  CNode* odd = AddNode(pool_, root_, "no position", 5);
  odd->move = 0x31C;
  std::strcpy(odd->moveText, "e2e4");
  odd->sideToMove = kBlack;

  const ReadDot dot(DrawTree(pool_, 10, false).dot);
  int lastGrey = -1;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.move);
    const std::string label = std::string(1, row.move[0]) + "3|visits 1|" + row.score;
    ASSERT_EQ(dot.attributesOfLabel.count(label), 1u) << label;
    const std::string& attributes = dot.attributesOfLabel.at(label);
    std::smatch fill;
    ASSERT_TRUE(std::regex_search(attributes, fill, std::regex("fillcolor=\"#([0-9a-f]{2})\\1\\1\"")));
    const int grey = std::stoi(fill[1], nullptr, 16);
    EXPECT_GE(grey, lastGrey);
    lastGrey = grey;
    EXPECT_EQ(attributes.find("fontcolor=white") != std::string::npos, row.value <= -400);
  }
  EXPECT_EQ(dot.attributesOfLabel.count("e2e4|visits 0|+5"), 1u);
  // A node not yet valued is drawn dashed, without a shade.
  ASSERT_EQ(dot.attributesOfLabel.count("g3|visits 0|?"), 1u);
  EXPECT_EQ(dot.attributesOfLabel.at("g3|visits 0|?"), ", fillcolor=white, style=\"rounded,filled,dashed\"");
}

}  // namespace
