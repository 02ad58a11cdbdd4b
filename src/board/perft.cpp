// Perft: counts the leaves of the legal move tree; every leaf is made, tested and unmade.
#include "board/board_update.h"

// The pinned men are found once per node, so each move's legality test is a
// lookup unless the mover is in check, steps its king or takes en passant;
// make and unmake are the board's own, taken inline into the loops.
int64_t Position::Perft(int depth) {
  if (depth <= 0) return 0;
  MoveList list;
  GenerateAllMovesUnscored(list);
  const PinnedCheckState before = ChecksAndPins();
  int64_t leaves = 0;
  if (depth == 1) {
    // Each leaf by the way its make takes, so that the record of a quiet
    // move or a plain capture, never handed on, need not be written.
    for (int i = 0; i < list.count; ++i) {
      const Move move = list.moves[i];
      const bool plain = board_update::IsPlainMove(*this, move);
      const bool takes = cells[ToCell(move)] != kEmpty;
      if (plain && !takes) {
        UndoInfo undo;
        board_update::MakeQuietMove(*this, move, undo);
        leaves += LastMoveWasLegal(move, before);
        board_update::UnmakeQuietMove(*this, move, undo);
      } else if (plain && MoveKind(move) == 0) {
        UndoInfo undo;
        board_update::MakeCaptureMove(*this, move, undo);
        leaves += LastMoveWasLegal(move, before);
        board_update::UnmakeCaptureMove(*this, move, undo);
      } else {
        UndoInfo undo;
        MakeMove(move, undo);
        leaves += LastMoveWasLegal(move, before);
        UnmakeMove(move, undo);
      }
    }
    return leaves;
  }
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    UndoInfo undo;
    board_update::MakeMove(*this, move, undo);
    if (LastMoveWasLegal(move, before)) leaves += Perft(depth - 1);
    board_update::UnmakeMove(*this, move, undo);
  }
  return leaves;
}
