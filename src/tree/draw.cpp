// The tree drawing as DOT text.
#include "tree/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/san.h"
#include "board/validate.h"
#include "core/output.h"
#include "tree/node.h"
#include "tree/reporting.h"

namespace {

// Shades: a value of this many centipawns is most of the way to the end of the scale.
constexpr double kShadeScale = 150.0;
// Grey levels of the scale: Black winning, level, White winning.
constexpr int kShadeBlackWins = 0x30;
constexpr int kShadeLevel = 0xB4;
constexpr int kShadeWhiteWins = 0xFF;
// Below this grey level a label is written in white.
constexpr int kShadeDarkText = 0x78;

// A node waiting to be drawn: the child of a drawn node.
struct Candidate {
  const CNode* node;
  bool principal;
  int sequence;
};

// Most visited first; then the principal line; then the earlier discovered.
struct DrawsLater {
  bool operator()(const Candidate& a, const Candidate& b) const {
    if (a.node->visits != b.node->visits) return a.node->visits < b.node->visits;
    if (a.principal != b.principal) return !a.principal;
    return a.sequence > b.sequence;
  }
};

bool HasValue(int score) { return score < kNoValue && score > -kNoValue; }

// A node's value is from the side that made its move, the side not to move in it.
int FromWhite(const CNode* node, int score) { return node->sideToMove == kBlack ? score : -score; }

// A score for the label: centipawns with a sign, a mate in moves as the
// protocol counts them (the node's own move included), or the winner of the
// mate on the board (exactly +-32000).
std::string ScoreText(int whiteScore) {
  char text[32];
  if (!HasValue(whiteScore)) return "?";
  if (IsTreeMateValue(whiteScore)) {
    if (whiteScore == kMateScore || whiteScore == -kMateScore) return whiteScore > 0 ? "White mates" : "Black mates";
    std::snprintf(text, sizeof text, "mate %d", MateInMoves(whiteScore));
  } else {
    std::snprintf(text, sizeof text, "%+d", whiteScore);
  }
  return text;
}

// Grey level of a White's-view score, light when White is better.
int Shade(int whiteScore) {
  const double t = IsTreeMateValue(whiteScore) ? (whiteScore > 0 ? 1.0 : -1.0) : std::tanh(whiteScore / kShadeScale);
  const double end = t < 0 ? kShadeBlackWins : kShadeWhiteWins;
  return static_cast<int>(std::lround(kShadeLevel + std::fabs(t) * (end - kShadeLevel)));
}

// Text inside a quoted DOT string; a line end becomes a centred line break.
std::string Quoted(const std::string& text) {
  std::string quoted;
  for (const char c : text) {
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted;
}

// The move that leads to `node` in algebraic notation; its coordinate text
// when the parent's position cannot say (no legal move matches it).
std::string MoveLabel(const CNodePool& pool, CPosition& board, const CNode* node) {
  const CNode* parent = node->parent;
  if (parent == nullptr) return std::string(node->moveText, strnlen(node->moveText, kNodeMoveTextSize));
  char parentText[kFenBufferSize];
  WriteNodeText(pool, parent, parentText);
  if (IsSearchablePosition(parentText) && board.SetupFromFen(parentText)) {
    char san[kSanBufferSize];
    if (MoveToSan(board, static_cast<Move>(node->move), san)) return san;
  }
  return std::string(node->moveText, strnlen(node->moveText, kNodeMoveTextSize));
}

int CountNodes(const CNode* root) {
  int count = 0;
  std::vector<const CNode*> stack{root};
  while (!stack.empty()) {
    const CNode* node = stack.back();
    stack.pop_back();
    ++count;
    for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) stack.push_back(child);
  }
  return count;
}

class CTreeDrawer {
 public:
  CTreeDrawer(const CNodePool& pool, bool boundFields) : pool_(pool), root_(pool.currentRoot), boundFields_(boundFields) {}

  TreeDrawing Draw(int nodeCount) {
    MarkPrincipalLine();
    Select(nodeCount);
    TreeDrawing drawing;
    drawing.drawnNodes = static_cast<int>(drawn_.size());
    drawing.dot = Header(drawing.drawnNodes) + Body() + "}\n";
    return drawing;
  }

 private:
  void MarkPrincipalLine() {
    for (const CNode* node = BestChild(root_); node != nullptr; node = BestChild(node)) principal_.insert(node);
  }

  void Select(int nodeCount) {
    std::priority_queue<Candidate, std::vector<Candidate>, DrawsLater> waiting;
    int sequence = 0;
    auto offerChildren = [&](const CNode* node) {
      for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        waiting.push({child, principal_.count(child) != 0, sequence++});
      }
    };
    drawn_.insert(root_);
    offerChildren(root_);
    for (int taken = 0; taken < nodeCount && !waiting.empty(); ++taken) {
      const CNode* next = waiting.top().node;
      waiting.pop();
      drawn_.insert(next);
      offerChildren(next);
    }
  }

  std::string Header(int drawnNodes) const {
    char counts[160];
    std::snprintf(counts, sizeof counts, "%s driver: %d of %d nodes of the tree drawn, chosen by %s",
                  boundFields_ ? "bound-based" : "default", drawnNodes, CountNodes(root_),
                  boundFields_ ? "subtree size" : "visit count");
    const std::string legend = std::string(pool_.RootText()) + "\n" +
                               counts +
                               "\nscores in centipawns from White's view: lighter is better for White, darker "
                               "for Black; bold: the principal line";
    return "digraph tree {\n"
           "  graph [label=\"" + Quoted(legend) + "\", labelloc=b, fontname=\"Helvetica\", fontsize=11, "
           "nodesep=0.15, ranksep=0.35];\n"
           "  node [shape=box, style=\"rounded,filled\", fontname=\"Helvetica\", fontsize=10, margin=\"0.06,0.03\"];\n"
           "  edge [color=\"#707070\", arrowsize=0.5];\n";
  }

  // Drawn children, the principal one first, then by value as their parent
  // prefers them (unknown values last), then in move order.
  std::vector<const CNode*> DrawnChildren(const CNode* node) const {
    std::vector<const CNode*> children;
    for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      if (drawn_.count(child) != 0) children.push_back(child);
    }
    std::stable_sort(children.begin(), children.end(), [this](const CNode* a, const CNode* b) {
      const bool pa = principal_.count(a) != 0, pb = principal_.count(b) != 0;
      if (pa != pb) return pa;
      const int va = HasValue(a->value) ? a->value : -kNoValue, vb = HasValue(b->value) ? b->value : -kNoValue;
      return va > vb;
    });
    return children;
  }

  int LeftOut(const CNode* node) const {
    int count = 0;
    for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      if (drawn_.count(child) == 0) ++count;
    }
    return count;
  }

  std::string Label(const CNode* node) {
    std::string label;
    if (node == root_) {
      label = node->sideToMove == kBlack ? "Black to move" : "White to move";
    } else {
      label = MoveLabel(pool_, board_, node);
    }
    char line[96];
    std::snprintf(line, sizeof line, "\n%s %lld", boundFields_ ? "subtree" : "visits",
                  static_cast<long long>(node->visits));
    label += line;
    label += '\n';
    label += ScoreText(FromWhite(node, node->value));
    if (boundFields_) {
      label += "\nopt ";
      label += ScoreText(FromWhite(node, node->optimistic));
      label += " pess ";
      label += ScoreText(FromWhite(node, node->pessimistic));
      std::snprintf(line, sizeof line, "\nprob %.3f", node->probability);
      label += line;
    }
    if (const int leftOut = LeftOut(node)) {
      std::snprintf(line, sizeof line, "\n+%d more", leftOut);
      label += line;
    }
    return label;
  }

  std::string NodeStatement(const CNode* node, int id) {
    const int whiteValue = FromWhite(node, node->value);
    std::string attributes;
    char colours[96];
    if (HasValue(node->value)) {
      const int grey = Shade(whiteValue);
      std::snprintf(colours, sizeof colours, ", fillcolor=\"#%02x%02x%02x\"%s", grey, grey, grey,
                    grey < kShadeDarkText ? ", fontcolor=white" : "");
      attributes = colours;
    } else {
      attributes = ", fillcolor=white, style=\"rounded,filled,dashed\"";
    }
    if (node == root_ || principal_.count(node) != 0) attributes += ", penwidth=2.5";
    char name[24];
    std::snprintf(name, sizeof name, "  n%d [label=\"", id);
    return name + Quoted(Label(node)) + "\"" + attributes + "];\n";
  }

  // Nodes in pre-order over the drawn part, each followed by the edge from its parent.
  std::string Body() {
    std::string body;
    std::unordered_map<const CNode*, int> ids;
    std::vector<const CNode*> stack{root_};
    while (!stack.empty()) {
      const CNode* node = stack.back();
      stack.pop_back();
      const int id = static_cast<int>(ids.size());
      ids[node] = id;
      body += NodeStatement(node, id);
      if (node != root_) {
        char edge[96];
        std::snprintf(edge, sizeof edge, "  n%d -> n%d%s;\n", ids[node->parent], id,
                      principal_.count(node) != 0 ? " [style=bold, penwidth=2.5, color=black]" : "");
        body += edge;
      }
      const std::vector<const CNode*> children = DrawnChildren(node);
      for (auto child = children.rbegin(); child != children.rend(); ++child) stack.push_back(*child);
    }
    return body;
  }

  const CNodePool& pool_;
  const CNode* root_;
  bool boundFields_;
  CPosition board_;
  std::unordered_set<const CNode*> principal_;
  std::unordered_set<const CNode*> drawn_;
};

}  // namespace

TreeDrawing DrawTree(const CNodePool& pool, int nodeCount, bool boundFields) {
  if (pool.currentRoot == nullptr) return {};
  CTreeDrawer drawer(pool, boundFields);
  return drawer.Draw(std::max(0, nodeCount));
}
