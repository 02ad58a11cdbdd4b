// The tree dump.
#include "tree/dump.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "board/types.h"

namespace {

// A node has at most one child per legal move, so this holds every branch list.
constexpr int kMaxBranches = kMoveListCapacity;
constexpr char kIndentStep[] = "     ";

bool HasValuedChild(const CNode* node) {
  for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
    if (child->value < kNoValue) return true;
  }
  return false;
}

// The walk of move steps ends at the stop node, at a node reached by no move,
// and at the tree's root, which a reused tree leaves with its old move.
bool EndsMoveWalk(const CNode* node, const CNode* stop) {
  return node == stop || node->move == 0 || node->parent == nullptr;
}

// One move step: the node's move text and visit count.
void AppendStep(std::string& text, const CNode* node) {
  char piece[kNodeMoveTextSize + 16];
  std::snprintf(piece, sizeof piece, " %.*s %lld", kNodeMoveTextSize, node->moveText,
                static_cast<long long>(node->visits));
  text += piece;
}

// Highest value first; an entry is exchanged only with a later one of strictly
// higher value, so the order among equal values follows from the exchanges.
void SortBranches(const CNode** branches, int count) {
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (branches[j]->value > branches[i]->value) {
        const CNode* kept = branches[i];
        branches[i] = branches[j];
        branches[j] = kept;
      }
    }
  }
}

}  // namespace

void WriteNodeLine(FILE* file, const CNodePool& pool, const CNode* node, const CNode* stop) {
  // The walk climbs from the node, but the steps read from the upper node
  // down: each step is stored reversed and the whole text turned at the end,
  // which keeps long chains linear.
  std::string steps;
  const CNode* walk = node;
  while (!EndsMoveWalk(walk, stop)) {
    const size_t stepStart = steps.size();
    AppendStep(steps, walk);
    std::reverse(steps.begin() + static_cast<std::ptrdiff_t>(stepStart), steps.end());
    walk = walk->parent;
  }
  std::reverse(steps.begin(), steps.end());
  std::string line;
  for (const CNode* level = walk; level != nullptr; level = level->parent) line += kIndentStep;
  line += steps;

  char text[kFenBufferSize];
  WriteNodeText(pool, node, text);
  char tail[kFenBufferSize + 512];
  std::snprintf(tail, sizeof tail, " %d Opt %d Pess %d Prb %4.3lf Fen %.*s", node->value, node->optimistic,
                node->pessimistic, node->probability, kNodePositionSize, text);
  line += tail;
  std::fprintf(file, "%s\n", line.c_str());
}

void DumpTree(FILE* file, const CNodePool& pool, const CNode* node, const CNode* stop) {
  const CNode* branches[kMaxBranches];
  for (;;) {
    if (node->firstChild == nullptr || !HasValuedChild(node)) {
      WriteNodeLine(file, pool, node, stop);
      return;
    }
    int count = 0;
    for (const CNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
      if (child->firstChild != nullptr && count < kMaxBranches) branches[count++] = child;
    }
    const CNode* best = BestChild(node);
    if (best->firstChild == nullptr) {
      if (count < kMaxBranches) branches[count++] = best;
      if (count == 1) {
        WriteNodeLine(file, pool, best, stop);
        return;
      }
    } else if (count == 1) {
      // Only the best child was expanded: its moves continue the same line.
      node = best;
      continue;
    }
    SortBranches(branches, count);
    WriteNodeLine(file, pool, node, stop);
    for (int i = 0; i < count; ++i) DumpTree(file, pool, branches[i], node);
    return;
  }
}
