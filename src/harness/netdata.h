// `quillmare netdata`: training positions for the network from games the
// strong search plays against itself. Each game opens with random legal plies
// (from the start or from a line of an openings file), an opening the shallow
// search finds unbalanced is drawn again, then both sides play on a fixed node
// budget per move. Every position reached is kept with the search's score and
// the game's result unless it trains badly (in check, a capture or promotion
// as the best move, a mate score). Games run one per thread, each thread with
// a search and a table of its own; the records are written in game order, so
// the file depends on the seed alone, not on the threads or the machine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "harness/net_record.h"

struct NetdataOptions {
  std::string outPath;
  // Ends the run at whichever comes first (0: no such limit; one is needed).
  int32_t games = 0;
  int64_t positions = 0;
  double minutes = 0.0;
  int32_t threads = 1;
  // The search's budget per move: no iteration starts past `nodes`; one that
  // runs on is cut at `hardNodes` (0: four times `nodes`).
  int32_t nodes = 5000;
  int32_t hardNodes = 0;
  int32_t hashMegabytes = 16;
  uint64_t seed = 1;
  // Openings: random legal plies (odd games one more, so that either side is
  // to move after the opening equally often), after a random line of
  // `bookPath` when one is given; an opening whose shallow search (at
  // `openingNodes`) scores beyond `openingMargin` is drawn again.
  int32_t randomPlies = 8;
  std::string bookPath;
  int32_t openingNodes = 1000;
  int32_t openingMargin = 300;
  // Ordinary end of a game that goes on too long: drawn.
  int32_t maxPlies = 400;
  // Win adjudication: both sides' scores beyond `winScore` for the same side,
  // `winPlies` plies in a row.
  int32_t winScore = 1000;
  int32_t winPlies = 8;
  // Draw adjudication: from ply `drawFromPly` on, `drawPlies` plies in a row
  // scored within `drawScore` of level.
  int32_t drawScore = 10;
  int32_t drawPlies = 12;
  int32_t drawFromPly = 80;
  // A network to evaluate with instead of the hand-written evaluation.
  std::string netPath;
  // Text export: converts the records of `exportPath` to lines in `outPath`.
  std::string exportPath;
};

bool ParseNetdataArguments(const std::vector<std::string>& arguments, NetdataOptions& options, std::string& error);

// How a game ended, for the summary.
enum class NetGameEnd { kMate, kStalemate, kRepetition, kFiftyMoves, kMaterial, kMaxPlies, kWinAdjudged, kDrawAdjudged,
                        kAbandoned, kNoOpening };
constexpr int kNetGameEndCount = 10;

struct NetGame {
  std::vector<NetRecord> records;
  // From White's side: 1 win, 0 draw, -1 loss.
  int whiteResult = 0;
  NetGameEnd end = NetGameEnd::kAbandoned;
  int32_t plies = 0;
  int32_t openingRedraws = 0;
};

// A player of games: the strong search with weights and a table of its own.
class CNetGamePlayer {
 public:
  explicit CNetGamePlayer(const NetdataOptions& options);
  ~CNetGamePlayer();
  CNetGamePlayer(const CNetGamePlayer&) = delete;
  CNetGamePlayer& operator=(const CNetGamePlayer&) = delete;
  // False (with a message) when the player cannot play as the options ask.
  bool Ready(std::string& error) const;
  // Game `gameIndex`: the same options, book and index always give the same
  // game. `abandon`, when raised, ends it between two moves (no records).
  NetGame Play(int64_t gameIndex, const std::vector<std::string>& book, const std::atomic<bool>& abandon);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The whole command: plays, prints progress and a summary on standard output,
// writes the records. Returns the exit status.
int RunNetdata(const NetdataOptions& options);
// The text export of a record file. Returns the exit status.
int ExportNetdata(const std::string& inPath, const std::string& outPath);

// Entry from the command line (the arguments after `netdata`).
int NetdataCommand(const std::vector<std::string>& arguments);
