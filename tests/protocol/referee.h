// Keeps the score of a game between engines with the engine's own board:
// which moves are legal, whether the game is over, and the move list to send.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"

class Referee {
 public:
  // Starts from the start position, or from `fen` when given.
  explicit Referee(const std::string& fen = "");

  // Coordinate texts of the legal moves of the position.
  std::vector<std::string> LegalMoves();
  // Plays `moveText` when it is legal; false (and nothing changes) otherwise.
  bool Play(const std::string& moveText);

  bool InCheck() const { return board.InCheck(); }
  // How often the current position has occurred, this time included.
  int Occurrences() const;
  // The `position` command of the game so far.
  std::string PositionCommand() const;
  int SideToMove() const { return board.SideToMove(); }
  int Plies() const { return static_cast<int>(moves.size()); }

  CPosition board;
  std::string startFen;
  std::vector<std::string> moves;
  std::vector<std::string> positions;  // after each move, the start first
};

// The legal moves of `fen` (a position set up from scratch).
std::vector<std::string> LegalMovesOf(const std::string& fen);
