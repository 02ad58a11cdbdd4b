// The protocol front end: the one CUci object, its tokenizer, the command
// handlers, and the time budget of `go`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "board/position.h"
#include "core/text.h"
#include "tree/engine.h"
#include "uci/command_queue.h"

// The name and version `uci` and `--version` give, and the author.
constexpr char kEngineName[] = "Quillmare 2.0 QV";
constexpr char kEngineAuthor[] = "Pellwick";

// The start position, without move counters.
constexpr char kStartPositionFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

class CUci;

// The kinds of UCI option, as `uci` names them.
enum class OptionType { kSpin, kCheck, kCombo, kButton, kString };

// The value of a `setoption` command read for its option: the value token,
// its number (held to the range when the option clamps) and whether it means
// on ("false" and "0", any case, mean off).
struct OptionValue {
  const char* text = nullptr;
  int32_t number = 0;
  bool on = false;
};

constexpr int kMaxComboChoices = 4;

// One UCI option: how `uci` advertises it and what `setoption` does with it.
struct UciOption {
  // Matched ignoring case, word by word for a name of several words.
  const char* name;
  OptionType type;
  // The default of a spin (a check: 1 true, 0 false) and a spin's range.
  int32_t defaultNumber;
  int32_t min;
  int32_t max;
  // A spin value outside the range is clamped, saying so; otherwise it is used as given.
  bool clamped;
  // The default of a string or combo, and a combo's advertised choices.
  const char* defaultText;
  const char* choices[kMaxComboChoices];
  void (*apply)(CUci& uci, const OptionValue& value);
};

// Every option, in the order `uci` lists them.
std::span<const UciOption> UciOptions();

class CUci {
 public:
  // Set after every line is read: the next NextToken starts at its beginning.
  int32_t newLineFlag = 0;
  // The current input line; any length, any bytes (a NUL byte ends it).
  std::string lineBuffer;
  // The game position: set by `position`, searched by `go`, used by `debug`.
  CPosition frontEndBoard;
  // What lives for the whole process: options, tree, game history, workers
  // and the two tree drivers.
  CEngine engine;
  // The input reader when the loop runs on standard input; null when lines
  // are handed in directly (then nobody can stop a search from outside).
  CCommandQueue* commands = nullptr;
  // Set when the last `position` was refused (invalid position or illegal
  // move): the board then is not the position the GUI sent, and `go` answers
  // "bestmove 0000" until a `position` is accepted.
  bool positionRefused = false;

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
  // The frame around every search: the input reader (or, without one, the
  // control) is told that a search of this kind runs, and that it has ended.
  void BeginSearchFrame(const GoParameters& parameters);
  void EndSearchFrame();
  // The moves after `searchmoves`: every following token that names a legal
  // move of the board; the first that does not is left for the next read.
  void ReadSearchMoves(RootMoves& moves);
  void HandleDebug();
  // A command the input reader can stop (a search, a long debug command)
  // begins and ends: stop and quit reach it while it runs.
  void BeginJob(JobKind kind, SearchMode mode);
  void EndJob();
  // Consumes every token left on the line.
  void DiscardRestOfLine();

 private:
  // True, with the token read, when the next token of the line is `word`
  // (any case); otherwise the line is left where it was.
  bool NextTokenIs(const char* word);
  // The option whose name the next tokens give, or null (the line then
  // continues after the first of them).
  const UciOption* ReadOptionName();
  // True, with the rest of the name read, when `firstWord` and the tokens
  // after it spell the option's name; otherwise the line is left as it was.
  bool NameMatches(const UciOption& option, const std::string& firstWord);

  // Where NextToken continues: an index into the line buffer.
  std::size_t tokenCursor_ = 0;
  // The token last returned by NextToken.
  std::string tokenBuffer_;
};
