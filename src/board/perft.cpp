// Perft: counts the leaves of the legal move tree; the moves above the last
// ply are made and unmade, those of the last ply counted by their legality.
#include "board/board_update.h"

// The pinned men are found once per node, so each move's legality test is a
// lookup unless the mover is in check, steps its king or takes en passant;
// make and unmake are the board's own, taken inline into the loops.
int64_t CPosition::Perft(int depth) {
  if (depth <= 0) return 0;
  MoveList list;
  GenerateAllMovesUnscored(list);
  const PinnedCheckState before = ChecksAndPins();
  if (depth == 1) return LegalLeaves(list, before);
  int64_t leaves = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    UndoInfo undo;
    board_update::MakeMove(*this, move, undo);
    if (LastMoveWasLegal(move, before)) leaves += Perft(depth - 1);
    board_update::UnmakeMove(*this, move, undo);
  }
  return leaves;
}

// The legal moves among `list`, counted without making them where the
// position before the move decides: out of check, a man that is not pinned
// may go anywhere it was generated to, a pinned one along its line, and the
// king wherever no enemy attacks (no slider can reach his target through his
// own cell, or it would give check now). In check, en passant, castling, and
// a side without both kings are made, tested and unmade as before.
int64_t CPosition::LegalLeaves(const MoveList& list, const PinnedCheckState& before) {
  const Cell king = KingCell(sideToMove_);
  if (before.checkers != 0 || king == 0 || KingCell(Opponent(sideToMove_)) == 0) return MadeLeaves(list, before);
  const Colour enemy = Opponent(sideToMove_);
  const SquareSet pinned = before.pinned;
  int64_t leaves = 0;
  for (const Move *p = list.moves, *end = p + list.count; p != end; ++p) {
    const Move move = *p;
    const Cell from = static_cast<Cell>(FromCell(move));
    if (from == king) {
      if (IsCastling(move)) {
        leaves += IsLegalMove(*this, move);
      } else {
        leaves += !IsAttacked(static_cast<Cell>(ToCell(move)), enemy);
      }
    } else if (IsEnPassant(move)) {
      leaves += IsLegalMove(*this, move);
    } else if ((pinned & SquareBit(FromSquare(move))) == 0) {
      ++leaves;
    } else {
      leaves += StaysOnLineFromKing(move, king);
    }
  }
  return leaves;
}

// Each leaf made, tested and unmade, as the plies above are.
int64_t CPosition::MadeLeaves(const MoveList& list, const PinnedCheckState& before) {
  int64_t leaves = 0;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    UndoInfo undo;
    board_update::MakeMove(*this, move, undo);
    leaves += LastMoveWasLegal(move, before);
    board_update::UnmakeMove(*this, move, undo);
  }
  return leaves;
}
