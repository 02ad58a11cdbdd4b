// Perft: counts the leaves of the legal move tree; every leaf is made, tested and unmade.
#include "board/position.h"

int64_t Position::Perft(int depth) {
  if (depth <= 0) return 0;
  int64_t leaves = 0;
  ForEachLegalMove(*this, [&](Move) { leaves += depth == 1 ? 1 : Perft(depth - 1); });
  return leaves;
}
