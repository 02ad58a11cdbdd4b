// The tree dump.
#include "tree/dump.h"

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

void AppendFormatted(std::string& text, const char* format, const char* word, int number) {
  char piece[kNodeMoveTextSize + 16];
  std::snprintf(piece, sizeof piece, format, word, number);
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

void WriteNodeLine(FILE* file, const CNode* node, const CNode* stop) {
  // Move steps from just below the walk's end down to the node, upper first.
  std::string steps;
  const CNode* walk = node;
  while (!EndsMoveWalk(walk, stop)) {
    std::string step;
    AppendFormatted(step, " %s %d", walk->moveText, walk->visits);
    steps.insert(0, step);
    walk = walk->parent;
  }
  std::string line;
  for (const CNode* level = walk; level != nullptr; level = level->parent) line += kIndentStep;
  line += steps;

  char tail[kNodePositionSize + 96];
  std::snprintf(tail, sizeof tail, " %d Opt %d Pess %d Prb %4.3lf Fen %s", node->value, node->optimistic,
                node->pessimistic, node->probability, node->position);
  line += tail;
  std::fprintf(file, "%s\n", line.c_str());
}

void DumpTree(FILE* file, const CNode* node, const CNode* stop) {
  const CNode* branches[kMaxBranches];
  for (;;) {
    if (node->firstChild == nullptr || !HasValuedChild(node)) {
      WriteNodeLine(file, node, stop);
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
        WriteNodeLine(file, best, stop);
        return;
      }
    } else if (count == 1) {
      // Only the best child was expanded: its moves continue the same line.
      node = best;
      continue;
    }
    SortBranches(branches, count);
    WriteNodeLine(file, node, stop);
    for (int i = 0; i < count; ++i) DumpTree(file, branches[i], node);
    return;
  }
}
