// The command loop: tokenizer, dispatch and the handlers of every UCI command
// except `go` (go.cpp) and `debug` (debug_dispatch.cpp).
#include "uci/uci.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/validate.h"
#include "eval/params.h"
#include "tree/game_history.h"
#include "tree/output.h"
#include "tree/search_control.h"
#include "tree/worker.h"

namespace {

// Where NextToken continues: an index into the line buffer.
std::size_t tokenCursor = 0;
// The token last returned by NextToken.
std::string tokenBuffer;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool Equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

int32_t ParseDecimal(const char* text) {
  constexpr int64_t kLimit = static_cast<int64_t>(INT32_MAX) + 1;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t magnitude = 0;
  while (*text >= '0' && *text <= '9') {
    magnitude = magnitude * 10 + (*text++ - '0');
    if (magnitude > kLimit) magnitude = kLimit;
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(magnitude >= kLimit ? INT32_MAX : magnitude);
}

bool EqualsIgnoreCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

CUci::CUci() {
  // A fresh engine can search and display before any `position` command.
  frontEndBoard.SetupFromFen(kStartPositionFen);
  mctsAbSearcher.probeDepth = 1;
  mctsAbSearcher.depthLimit = 0;
  boundSearcher.depthLimit = 0;
}

CUci::~CUci() = default;

const char* CUci::NextToken() {
  if (newLineFlag) {
    newLineFlag = 0;
    tokenCursor = 0;
  }
  const std::size_t length = lineBuffer.size();
  if (tokenCursor >= length || lineBuffer[tokenCursor] == '\0') return nullptr;
  if (IsSeparator(lineBuffer[tokenCursor])) {
    ++tokenCursor;
    tokenBuffer.clear();
    return tokenBuffer.c_str();
  }
  const std::size_t start = tokenCursor;
  while (tokenCursor < length && lineBuffer[tokenCursor] != '\0' && !IsSeparator(lineBuffer[tokenCursor])) {
    ++tokenCursor;
  }
  tokenBuffer.assign(lineBuffer, start, tokenCursor - start);
  // The separator that ended the token is used up with it.
  if (tokenCursor < length && IsSeparator(lineBuffer[tokenCursor])) ++tokenCursor;
  return tokenBuffer.c_str();
}

void CUci::SetLine(const std::string& line) {
  lineBuffer = line;
  newLineFlag = 1;
}

void CUci::ProcessLine(const std::string& line) {
  SetLine(line);
  while (const char* token = NextToken()) Dispatch(token);
  lineBuffer.clear();
}

void CUci::DiscardRestOfLine() {
  while (NextToken() != nullptr) {
  }
}

void CUci::Dispatch(const char* token) {
  if (Equals(token, "uci")) {
    HandleUci();
  } else if (Equals(token, "quit")) {
    HandleQuit();
  } else if (Equals(token, "debug")) {
    HandleDebug();
    DiscardRestOfLine();
  } else if (Equals(token, "isready")) {
    LogMessage("readyok\n");
  } else if (Equals(token, "setoption")) {
    HandleSetOption();
  } else if (Equals(token, "ucinewgame")) {
    // Nothing is reset: the tree and the tables serve the next game too.
  } else if (Equals(token, "position")) {
    HandlePosition();
  } else if (Equals(token, "go")) {
    HandleGo();
  } else if (Equals(token, "stop")) {
    HandleStop();
  } else if (Equals(token, "ponderhit")) {
    // With no search running there is nothing to turn into a normal one.
  } else if (token[0] != '\0') {
    LogMessage("info string token <%s>\n", token);
  }
}

void CUci::HandleUci() {
  LogMessage("id name Quillmare 2.0 QV\nid author Pellwick\n");
  LogMessage("option name cpus type spin default 1 min 0 max 256\n");
  LogMessage("option name threads type spin default 1 min 0 max 256\n");
  LogMessage("option name klevel type spin default 1 min 0 max 1\n");
  LogMessage("option name mcts_ab type check default true\n");
  LogMessage("option name probedepth type spin default 1 min -1 max 10\n");
  LogMessage("option name Hash type spin default %d min %d max %d\n", kDefaultHashMegabytes, kMinHashMegabytes,
             kMaxHashMegabytes);
  LogMessage("option name Ponder type check default false\n");
  LogMessage("uciok\n");
}

void CUci::HandleQuit() {
  // At once: the workers are idle between commands and need no goodbye.
  ExitAtOnce();
}

void CUci::HandleStop() {
  // A `stop` that reaches the loop found no search running (one that runs is
  // stopped by the input reader): there is nothing to answer.
}

void CUci::HandleSetOption() {
  const char* token = NextToken();
  if (token == nullptr || !EqualsIgnoreCase(token, "name")) return;
  const char* nameToken = NextToken();
  if (nameToken == nullptr) return;

  enum class Option { kMctsAb, kLevel, kWorkers, kProbeDepth, kParamFile, kHash, kPonder };
  Option option;
  if (EqualsIgnoreCase(nameToken, "MCTS_AB")) {
    option = Option::kMctsAb;
  } else if (EqualsIgnoreCase(nameToken, "klevel")) {
    option = Option::kLevel;
  } else if (EqualsIgnoreCase(nameToken, "cpus") || EqualsIgnoreCase(nameToken, "threads")) {
    option = Option::kWorkers;
  } else if (EqualsIgnoreCase(nameToken, "probedepth")) {
    option = Option::kProbeDepth;
  } else if (EqualsIgnoreCase(nameToken, "paramfile")) {
    option = Option::kParamFile;
  } else if (EqualsIgnoreCase(nameToken, "Hash")) {
    option = Option::kHash;
  } else if (EqualsIgnoreCase(nameToken, "Ponder")) {
    option = Option::kPonder;
  } else {
    // Options we do not have: the loop reads the rest of the line.
    return;
  }

  token = NextToken();
  if (token == nullptr || !EqualsIgnoreCase(token, "value")) return;
  const char* value = NextToken();
  if (value == nullptr) return;

  switch (option) {
    case Option::kMctsAb:
      mctsAb = !(EqualsIgnoreCase(value, "false") || Equals(value, "0"));
      break;
    case Option::kLevel:
      SelectEvalLevel(ParseDecimal(value));
      break;
    case Option::kWorkers:
      StartWorkers(ParseDecimal(value));
      break;
    case Option::kProbeDepth: {
      const int32_t depth = ParseDecimal(value);
      mctsAbSearcher.probeDepth = depth;
      ProcessProbeDepth = depth;
      break;
    }
    case Option::kParamFile: {
      const std::string path = value;
      LoadParamFile(path.c_str());
      break;
    }
    case Option::kHash:
      SetHash(ParseDecimal(value));
      break;
    case Option::kPonder:
      ponder = !(EqualsIgnoreCase(value, "false") || Equals(value, "0"));
      break;
  }
}

void CUci::SetHash(int32_t megabytes) {
  int32_t used = megabytes;
  if (used < kMinHashMegabytes) used = kMinHashMegabytes;
  if (used > kMaxHashMegabytes) used = kMaxHashMegabytes;
  if (used != megabytes) LogMessage("info string Hash %d is out of range; using %d\n", megabytes, used);
  hashMegabytes = used;
  // Between searches: a smaller cap gives memory back now, a larger one lets
  // the tree grow at the next search.
  ApplyMemoryCap();
}

void CUci::HandlePosition() {
  const char* token = NextToken();
  std::string fen;
  if (token != nullptr && Equals(token, "startpos")) {
    fen = kStartPositionFen;
    token = NextToken();
  } else if (token != nullptr && Equals(token, "fen")) {
    // Six tokens whatever they hold: a short FEN swallows what follows it.
    constexpr int kFenFields = 6;
    if (const char* field = NextToken()) fen = field;
    for (int i = 1; i < kFenFields; ++i) {
      fen += ' ';
      if (const char* field = NextToken()) fen += field;
    }
    token = NextToken();
  }

  if (!fen.empty()) {
    // A position the searches cannot handle leaves the game as it was.
    if (!IsSearchablePosition(fen.c_str())) {
      LogMessage("info string invalid position\n");
      DiscardRestOfLine();
      return;
    }
    frontEndBoard.SetupFromFen(fen.c_str());
  }
  GameHistory.clear();

  if (token == nullptr) token = NextToken();
  if (token == nullptr || !Equals(token, "moves")) return;

  // Every move token is recorded, also one that matches no move (the position
  // then repeats) and the empty token between two separators.
  char positionText[kFenBufferSize];
  while (const char* moveText = NextToken()) {
    frontEndBoard.ApplyMoveText(moveText);
    frontEndBoard.WriteFen(positionText);
    GameHistory.emplace_back(positionText);
  }
}
