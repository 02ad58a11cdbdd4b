// Positions shared by the evaluation tests: the perft suite and positions
// reached from it by seeded random legal playouts.
#pragma once

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "../suite_files.h"

namespace eval_test {

// The FEN part of every line of the perft suite.
inline std::vector<std::string> SuiteFens() { return suite_files::PerftSuiteFens(); }

// Plays one random legal move; false when there is none.
inline bool PlayRandomMove(CPosition& board, std::mt19937& random) {
  Move legal[kMoveListCapacity];
  int count = 0;
  ForEachLegalMove(board, [&](Move move) { legal[count++] = move; });
  if (count == 0) return false;
  UndoInfo undo;
  board.MakeMove(legal[std::uniform_int_distribution<int>(0, count - 1)(random)], undo);
  return true;
}

// `count` positions reached by random playouts of varied length from the suite.
inline std::vector<std::string> PlayoutFens(int count, unsigned seed) {
  const std::vector<std::string> starts = SuiteFens();
  std::vector<std::string> fens;
  if (starts.empty()) return fens;
  std::mt19937 random(seed);
  CPosition board;
  char text[kFenBufferSize];
  while (static_cast<int>(fens.size()) < count) {
    board.SetupFromFen(starts[random() % starts.size()].c_str());
    const int plies = 1 + static_cast<int>(random() % 60);
    for (int ply = 0; ply < plies && PlayRandomMove(board, random); ++ply) {
    }
    board.WriteFen(text);
    fens.push_back(text);
  }
  return fens;
}

}  // namespace eval_test
