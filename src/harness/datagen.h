// `quillmare datagen`: self-play games for fitting the evaluation weights.
// Each game starts with random legal moves, then the default driver plays both
// sides at a fixed expansion budget; every quiet position reached after the
// random opening is written with the game's result for White.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DatagenOptions {
  int32_t games = 0;
  std::string outPath;
  int32_t threads = 1;
  // Expansions per move of the default driver.
  int32_t expansions = 32;
  uint64_t seed = 1;
  // Random legal moves that open every game (half the games get one more, so
  // that both sides are to move after the opening equally often).
  int32_t randomPlies = 8;
  // A game still running after this many plies is scored a draw.
  int32_t maxPlies = 400;
  // Win adjudication: the side that both sides' searches have put at least
  // `winScore` centipawns ahead for `winPlies` plies in a row is given the
  // game (0 plies: never).
  int32_t winScore = 1000;
  int32_t winPlies = 8;
  // Draw adjudication: from ply `drawFromPly` on, a game whose searches have
  // scored within `drawScore` centipawns of equality for `drawPlies` plies in
  // a row is drawn (0 plies: never).
  int32_t drawScore = 0;
  int32_t drawPlies = 0;
  int32_t drawFromPly = 60;
};

// Reads the arguments after `datagen`. On a bad or missing argument returns
// false with a message for the user in `error`.
bool ParseDatagenArguments(const std::vector<std::string>& arguments, DatagenOptions& options, std::string& error);

// Game result from White's side.
enum class GameResult { kBlackWins, kDraw, kWhiteWins };

// The text written after each position: "0", "0.5" or "1".
const char* ResultText(GameResult result);

// One self-play game: the positions sampled from it (FEN text as WriteFen
// writes it) and its result. The same options and game index always give the
// same game.
struct SelfPlayGame {
  std::vector<std::string> positions;
  GameResult result = GameResult::kDraw;
  int32_t plies = 0;
};

class CEngine;

// Plays game `gameIndex` on `engine` (its tree and game history are emptied
// before and after). Standard output is the caller's: the driver prints its
// lines as it always does.
SelfPlayGame PlaySelfPlayGame(CEngine& engine, const DatagenOptions& options, int32_t gameIndex);

// The whole command: plays the games on `threads` processes, prints progress
// lines and a summary, and writes the data file. Returns the exit status.
int RunDatagen(const DatagenOptions& options);

// Entry from the command line (the arguments after `datagen`).
int DatagenCommand(const std::vector<std::string>& arguments);
