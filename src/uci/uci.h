// The protocol front end: the one CUci object, its tokenizer, the command
// handlers, and the time budget of `go`.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "tree/searchers.h"

class CCommandQueue;

// The start position, without move counters.
constexpr char kStartPositionFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// The parameters of one `go` command; 0 when not given.
struct GoParameters {
  int32_t wtime = 0;
  int32_t btime = 0;
  int32_t winc = 0;
  int32_t binc = 0;
  int32_t movestogo = 0;
  int32_t depth = 0;
  int32_t movetime = 0;
  // `nodes N`: expansions; `mate N`: moves.
  int32_t nodes = 0;
  int32_t mate = 0;
  bool infinite = false;
  bool ponder = false;
  // A clock or time parameter (wtime, btime, winc, binc, movetime) was given:
  // the search is timed even when the budget comes out at nothing.
  bool timed = false;
};

// The memory cap `Hash` in megabytes: its default, suited to a two-core
// machine with 24 GB, and its range.
constexpr int32_t kDefaultHashMegabytes = 4096;
constexpr int32_t kMinHashMegabytes = 1;
constexpr int32_t kMaxHashMegabytes = 16384;
// The tree keeps at least this much room whatever the probe tables take.
constexpr int64_t kMinimumTreeBytes = INT64_C(1) << 20;

// Tree nodes that fit in `hashMegabytes` beside the probe tables the workers
// have, or will have for probes of `probeDepth`.
int64_t TreeNodeCapacity(int32_t hashMegabytes, int probeDepth);

class CUci {
 public:
  // Set after every line is read: the next NextToken starts at its beginning.
  int32_t newLineFlag = 0;
  // The current input line; any length, any bytes (a NUL byte ends it).
  std::string lineBuffer;
  // The game position: set by `position`, searched by `go`, used by `debug`.
  CBoard frontEndBoard;
  // Boards of the two best-first drivers.
  CBoundSearcher boundSearcher;
  CDefaultSearcher mctsAbSearcher;
  // Which driver `go` and the EPD runs use.
  bool mctsAb = true;
  // The memory cap over the tree and the probe tables, in megabytes.
  int32_t hashMegabytes = kDefaultHashMegabytes;
  // Option `Ponder`: advertised for GUIs; pondering itself is what `go ponder` asks for.
  bool ponder = false;
  // The input reader when the loop runs on standard input; null when lines
  // are handed in directly (then nobody can stop a search from outside).
  CCommandQueue* commands = nullptr;
  // Which driver grew the tree of the last search (go or an EPD run), for `debug drawtree`.
  bool treeFromBoundDriver = false;

  CUci();
  virtual ~CUci();

  // The next token of the current line, or null at its end. Each separator
  // (space, tab, CR, LF) ends at most one token, so two in a row give an empty
  // token. The text stays valid until the next call.
  const char* NextToken();

  // Makes `line` the current line; the next token is its first.
  void SetLine(const std::string& line);
  // Reads every token of `line` as commands.
  void ProcessLine(const std::string& line);
  // Runs the command named by `token` (the token last read).
  void Dispatch(const char* token);

  void HandleUci();
  void HandleQuit();
  void HandleSetOption();
  void HandlePosition();
  void HandleStop();
  void HandleGo();
  // Reads the parameters of `go` from the rest of the line.
  GoParameters ReadGoParameters();
  // Option `Hash`: clamps to the range (saying so) and applies the cap.
  void SetHash(int32_t megabytes);
  // Sets the node pool's cap from `Hash` and the probe tables, with a first
  // block of nodes in place; returns the cap.
  int64_t ApplyMemoryCap();
  void HandleDebug();
  // Consumes every token left on the line.
  void DiscardRestOfLine();
};

// Decimal integer as the protocol reads numbers: leading blanks and one sign
// allowed, digits until the first non-digit, no digits give 0. Values beyond
// 32 bits saturate.
int32_t ParseDecimal(const char* text);

// ASCII comparison ignoring case (option names, "name"/"value", some debug
// subcommands).
bool EqualsIgnoreCase(const char* a, const char* b);

// Moves the clock is shared over when `movestogo` does not say.
constexpr int kDefaultMovesToGo = 30;

// Milliseconds of its own clock a move never leaves the engine below, when
// the clock allows: a margin for what the move costs outside the search
// (reading the command, the output, the pipe to the GUI).
constexpr int32_t kClockFloor = 50;

// Milliseconds the side to move may spend: `movetime` when given, otherwise a
// share of its clock (kept 5 % and 1 ms back) plus the increments to come,
// and never more than leaves kClockFloor on the clock. 0 when nothing is left.
int32_t GoTimeBudget(const GoParameters& parameters, int sideToMove);

// The budget `go` hands to a driver: 0 (the drivers' default budget) only when
// no time parameter was given; a clock that ran low gives the smallest timed
// search, one millisecond, which stops after the root's expansion.
int32_t DriverTimeBudget(const GoParameters& parameters, int sideToMove);

// The limits of a search from its `go` parameters: a depth keeps the
// expansion cap of 8000; a clock, `infinite` or `ponder` lift it to
// `nodeCapacity`, as do `nodes` and `mate` given alone, which also take the
// clock away. A plain `go` keeps every default.
CSearchLimits GoSearchLimits(const GoParameters& parameters, int64_t nodeCapacity);

// The FEN text `go` hands to the driver (the front-end position).
extern char goFenText[kFenBufferSize];
