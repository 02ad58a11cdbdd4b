// Perft: counts the leaves of the legal move tree; every leaf is made, tested and unmade.
#include "board/board.h"

void CBoard::Perft(int depth) {
  if (depth <= 0) return;
  MoveList list;
  GenerateAllMoves(list);
  const CheckState check = Checks();
  for (int i = 0; i < list.count; ++i) {
    UndoInfo undo;
    MakeMove(list.moves[i], undo);
    if (LastMoveWasLegal(list.moves[i], check)) {
      if (depth == 1)
        ++perftCounter;
      else
        Perft(depth - 1);
    }
    UnmakeMove(list.moves[i], undo);
  }
}
