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
    // Every move this generator gives a pawn to its last row is marked a
    // promotion, so the move's own bits tell a plain move here.
    // The count, the check and the pins are copied out of what the board's
    // stores might reach, so the loop keeps them in registers.
    const bool inCheck = before.checkers != 0;
    const SquareSet pinned = before.pinned;
    for (const Move *p = list.moves, *end = p + list.count; p != end; ++p) {
      const Move move = *p;
      const int kind = MoveKind(move);
      const bool takes = cells_[ToCell(move)] != kEmpty;
      if (kind <= MoveKind(kMoveDoubleStep) && !takes) {
        UndoInfo undo;
        const board_update::QuietMoveMade made = board_update::MakeQuietMoveKept(*this, move, undo);
        leaves += inCheck ? LastMoveWasLegal(move, before) : LastMoveWasLegalOutOfCheck(move, pinned, made.piece);
        board_update::UnmakeQuietMove(*this, made, undo);
      } else if (kind == 0) {
        UndoInfo undo;
        board_update::MakeCaptureMove(*this, move, undo);
        leaves += inCheck ? LastMoveWasLegal(move, before)
                          : LastMoveWasLegalOutOfCheck(move, pinned, cells_[ToCell(move)]);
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
