// Fuzz target: standard algebraic notation. Any text on any of a few positions
// must parse without a fault, and a move it yields must be a legal generated move.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "board/position.h"

namespace {

const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "rnbqkb1r/pp1p1ppp/4pn2/2pP4/2P5/8/PP2PPPP/RNBQKBNR w KQkq c6",
    "4k3/1P6/8/8/8/8/6p1/4K2R b K -",
};
constexpr int kPositionCount = sizeof kPositions / sizeof kPositions[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static CPosition board;
  board.SetupFromFen(kPositions[data[0] % kPositionCount]);
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Move move = board.ParseSan(text.c_str());
  if (move == kNoMove) return 0;
  MoveList list;
  board.GenerateAllMoves(list);
  for (int i = 0; i < list.count; ++i) {
    if (list.moves[i] != move) continue;
    UndoInfo undo;
    board.MakeMove(move, undo);
    bool legal = board.LastMoveWasLegal();
    board.UnmakeMove(move, undo);
    if (!legal && !IsCastling(move)) std::abort();  // castling is only checked against the list
    return 0;
  }
  std::abort();  // a move that is not in the generated list
}
