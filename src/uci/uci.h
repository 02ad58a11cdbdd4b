// The protocol front end: the one CUci object, its tokenizer, the command
// handlers, and the time budget of `go`.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "tree/searchers.h"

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
};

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

// Milliseconds the side to move may spend: `movetime` when given, otherwise a
// share of its clock (kept 5 % and 1 ms back) plus the increments to come.
int32_t GoTimeBudget(const GoParameters& parameters, int sideToMove);

// The FEN text `go` hands to the driver (the front-end position).
extern char goFenText[kFenBufferSize];
