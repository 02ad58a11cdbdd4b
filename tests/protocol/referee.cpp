/*
 * Follows a game on the engine's board, trying moves by making them. Accepted moves extend two
 * records: the move texts, from which the position command is built, and the position texts, in
 * which repetitions are counted.
 */
#include "referee.h"

#include <algorithm>

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

std::string PositionText(const CPosition& board) {
  char text[kFenBufferSize];
  board.WriteFen(text);
  return text;
}

}  // namespace

Referee::Referee(const std::string& fen) : startFen(fen) {
  board.SetupFromFen(fen.empty() ? kStartFen : fen.c_str());
  positions.push_back(PositionText(board));
}

std::vector<std::string> Referee::LegalMoves() {
  MoveList list;
  board.GenerateAllMoves(list);
  std::vector<std::string> legal;
  for (int i = 0; i < list.count; ++i) {
    char text[8];
    board.MoveToText(list.moves[i], text);
    UndoInfo undo;
    // Generated moves may be illegal, which shows only after making them; the unmake must follow
    // either way, so the next move starts from the same position.
    board.MakeMove(list.moves[i], undo);
    if (board.LastMoveWasLegal()) legal.emplace_back(text);
    board.UnmakeMove(list.moves[i], undo);
  }
  return legal;
}

bool Referee::Play(const std::string& moveText) {
  MoveList list;
  board.GenerateAllMoves(list);
  for (int i = 0; i < list.count; ++i) {
    char text[8];
    board.MoveToText(list.moves[i], text);
    if (moveText != text) continue;
    UndoInfo undo;
    board.MakeMove(list.moves[i], undo);
    if (!board.LastMoveWasLegal()) {
      board.UnmakeMove(list.moves[i], undo);
      return false;
    }
    // Both records grow together, keeping positions one entry longer than moves.
    moves.push_back(moveText);
    positions.push_back(PositionText(board));
    return true;
  }
  return false;
}

int Referee::Occurrences() const {
  // The constructor's entry keeps back() valid, and the current position counts itself, so the
  // result is at least 1.
  return static_cast<int>(std::count(positions.begin(), positions.end(), positions.back()));
}

std::string Referee::PositionCommand() const {
  std::string command = startFen.empty() ? "position startpos" : "position fen " + startFen;
  if (!moves.empty()) command += " moves";
  for (const std::string& move : moves) command += " " + move;
  return command;
}

std::vector<std::string> LegalMovesOf(const std::string& fen) {
  Referee referee(fen);
  return referee.LegalMoves();
}
