// The command loop: tokenizer, dispatch and the handlers of every UCI command
// except `go` (go.cpp) and `debug` (debug_dispatch.cpp).
#include "uci/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/validate.h"
#include "core/output.h"
#include "core/text.h"
#include "eval/eval_weights.h"
#include "search/strong_search.h"
#include "tree/reporting.h"

namespace {

// `value` within [lowest, highest]; a value outside says so and is clamped.
int32_t ClampedOption(const char* name, int32_t value, int32_t lowest, int32_t highest) {
  const int32_t used = value < lowest ? lowest : value > highest ? highest : value;
  if (used != value) LogMessage("info string %s %d is out of range; using %d\n", name, value, used);
  return used;
}

// The value GUIs send for a string option left empty: no parameter file.
constexpr char kNoParamFile[] = "<empty>";

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The full-width searches (Mode strong, the yardstick, a limited strength)
// play with the strong weights, the tree with the defaults.
bool UsesStrongWeights(const CEngine& engine) {
  return engine.strongMode || engine.yardstickMode || engine.limitStrength;
}

// After an option changed how the engine plays: the weights of the new way,
// replacing whatever was loaded, when it differs from `before`.
void FollowWeightSet(CEngine& engine, bool before) {
  const bool strong = UsesStrongWeights(engine);
  if (strong != before) engine.weights.LoadSet(strong ? WeightSet::kStrong : WeightSet::kBuiltIn);
}

// The fifty-move counter of a FEN text (its fifth field), 0 when it has none.
int32_t HalfmoveField(const std::string& fen) {
  std::size_t at = 0;
  for (int field = 0; field < 4; ++field) {
    at = fen.find(' ', at);
    if (at == std::string::npos) return 0;
    ++at;
  }
  const int32_t value = ParseDecimal(fen.c_str() + at);
  return value > 0 && value < 1000 ? value : 0;
}

}  // namespace

CUci::CUci() {
  // A fresh engine can search and display before any `position` command.
  frontEndBoard.SetupFromFen(kStartPositionFen);
}

CUci::~CUci() = default;

const char* CUci::NextToken() {
  if (newLineFlag) {
    newLineFlag = 0;
    tokenCursor_ = 0;
  }
  const std::size_t length = lineBuffer.size();
  if (tokenCursor_ >= length || lineBuffer[tokenCursor_] == '\0') return nullptr;
  if (IsSeparator(lineBuffer[tokenCursor_])) {
    ++tokenCursor_;
    tokenBuffer_.clear();
    return tokenBuffer_.c_str();
  }
  const std::size_t start = tokenCursor_;
  while (tokenCursor_ < length && lineBuffer[tokenCursor_] != '\0' && !IsSeparator(lineBuffer[tokenCursor_])) {
    ++tokenCursor_;
  }
  tokenBuffer_.assign(lineBuffer, start, tokenCursor_ - start);
  // The separator that ended the token is used up with it.
  if (tokenCursor_ < length && IsSeparator(lineBuffer[tokenCursor_])) ++tokenCursor_;
  return tokenBuffer_.c_str();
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
  LogMessage("id name %s\nid author %s\n", kEngineName, kEngineAuthor);
  LogMessage("option name cpus type spin default 1 min 0 max 256\n");
  LogMessage("option name threads type spin default 1 min 0 max 256\n");
  LogMessage("option name klevel type spin default 1 min 0 max 1\n");
  LogMessage("option name mcts_ab type check default true\n");
  LogMessage("option name probedepth type spin default 1 min -1 max 10\n");
  LogMessage("option name Hash type spin default %d min %d max %d\n", kDefaultHashMegabytes, kMinHashMegabytes,
             kMaxHashMegabytes);
  LogMessage("option name Ponder type check default false\n");
  LogMessage("option name Clear Hash type button\n");
  LogMessage("option name Move Overhead type spin default %d min 0 max %d\n", kDefaultMoveOverhead, kMaxMoveOverhead);
  LogMessage("option name paramfile type string default %s\n", kNoParamFile);
  LogMessage("option name MultiPV type spin default %d min 1 max %d\n", kDefaultMultiPv, kMaxMultiPv);
  LogMessage("option name Mode type combo default exact var exact var strong\n");
  LogMessage("option name UCI_LimitStrength type check default false\n");
  LogMessage("option name UCI_Elo type spin default %d min %d max %d\n", kDefaultLimitedElo, kMinLimitedElo,
             kMaxLimitedElo);
  LogMessage("option name UCI_ShowWDL type check default false\n");
  LogMessage("uciok\n");
}

void CUci::HandleQuit() {
  // Every line read before it has run: the workers are idle between commands
  // and need no goodbye.
  ExitAtOnce();
}

void CUci::BeginJob(JobKind kind, SearchMode mode) {
  if (commands != nullptr) {
    commands->BeginJob(kind, mode);
  } else {
    // Lines handed in directly: nobody can stop the job from outside.
    engine.searchControl.Begin(mode, false);
  }
}

void CUci::EndJob() {
  if (commands != nullptr) {
    commands->EndJob();
  } else {
    engine.searchControl.End();
  }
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

  enum class Option {
    kMctsAb, kLevel, kWorkers, kProbeDepth, kParamFile, kHash, kPonder, kMoveOverhead, kMultiPv, kMode,
    kLimitStrength, kElo, kShowWdl
  };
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
  } else if (EqualsIgnoreCase(nameToken, "Mode")) {
    option = Option::kMode;
  } else if (EqualsIgnoreCase(nameToken, "UCI_LimitStrength")) {
    option = Option::kLimitStrength;
  } else if (EqualsIgnoreCase(nameToken, "UCI_Elo")) {
    option = Option::kElo;
  } else if (EqualsIgnoreCase(nameToken, "UCI_ShowWDL")) {
    option = Option::kShowWdl;
  } else if (EqualsIgnoreCase(nameToken, "MultiPV")) {
    option = Option::kMultiPv;
  } else if (EqualsIgnoreCase(nameToken, "Clear") && NextTokenIs("Hash")) {
    // A button: it acts on its name alone.
    ClearHash(engine);
    return;
  } else if (EqualsIgnoreCase(nameToken, "Move") && NextTokenIs("Overhead")) {
    option = Option::kMoveOverhead;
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
      engine.mctsAb = !(EqualsIgnoreCase(value, "false") || Equals(value, "0"));
      break;
    case Option::kLevel:
      engine.weights.SelectLevel(ParseDecimal(value));
      break;
    case Option::kWorkers:
      engine.workerPool.Start(ParseDecimal(value));
      break;
    case Option::kProbeDepth:
      engine.workerPool.probeDepth = ProbeDepth::FromOption(ParseDecimal(value));
      break;
    case Option::kParamFile: {
      const std::string path = value;
      if (path != kNoParamFile) engine.weights.LoadFile(path.c_str());
      break;
    }
    case Option::kHash:
      SetHash(ParseDecimal(value));
      break;
    case Option::kPonder:
      engine.ponder = !(EqualsIgnoreCase(value, "false") || Equals(value, "0"));
      break;
    case Option::kMode:
      if (EqualsIgnoreCase(value, "exact") || EqualsIgnoreCase(value, "strong") ||
          EqualsIgnoreCase(value, "yardstick")) {
        const bool before = UsesStrongWeights(engine);
        engine.strongMode = EqualsIgnoreCase(value, "strong");
        engine.yardstickMode = EqualsIgnoreCase(value, "yardstick");
        FollowWeightSet(engine, before);
      } else {
        LogMessage("info string Mode %s is not exact or strong; keeping %s\n", value,
                   engine.strongMode ? "strong" : engine.yardstickMode ? "yardstick" : "exact");
      }
      break;
    case Option::kLimitStrength: {
      const bool before = UsesStrongWeights(engine);
      engine.limitStrength = !(EqualsIgnoreCase(value, "false") || Equals(value, "0"));
      FollowWeightSet(engine, before);
      break;
    }
    case Option::kElo:
      engine.limitedElo = ClampedOption("UCI_Elo", ParseDecimal(value), kMinLimitedElo, kMaxLimitedElo);
      break;
    case Option::kMoveOverhead:
      SetMoveOverhead(ParseDecimal(value));
      break;
    case Option::kMultiPv:
      engine.multiPv = ClampedOption("MultiPV", ParseDecimal(value), 1, kMaxMultiPv);
      break;
    case Option::kShowWdl:
      engine.showWdl = !(EqualsIgnoreCase(value, "false") || Equals(value, "0"));
      break;
  }
}

bool CUci::NextTokenIs(const char* word) {
  const std::size_t cursor = tokenCursor_;
  const char* token = NextToken();
  if (token != nullptr && EqualsIgnoreCase(token, word)) return true;
  tokenCursor_ = cursor;
  return false;
}

void CUci::SetMoveOverhead(int32_t milliseconds) {
  engine.moveOverhead = ClampedOption("Move Overhead", milliseconds, 0, kMaxMoveOverhead);
}

void CUci::SetHash(int32_t megabytes) {
  engine.hashMegabytes = ClampedOption("Hash", megabytes, kMinHashMegabytes, kMaxHashMegabytes);
  // Between searches: a smaller cap gives memory back now, a larger one lets
  // the tree grow at the next search.
  ApplyMemoryCap(engine);
}

void CUci::HandlePosition() {
  const char* token = NextToken();
  std::string fen;
  if (token != nullptr && Equals(token, "startpos")) {
    fen = kStartPositionFen;
    token = NextToken();
  } else if (token != nullptr && Equals(token, "fen")) {
    // Up to six fields, joined by single spaces. A FEN without its move
    // counters ends at "moves", which no FEN field can be, so its moves are
    // still played.
    constexpr int kFenFields = 6;
    token = nullptr;
    int fields = 0;
    for (; fields < kFenFields; ++fields) {
      const char* field = NextToken();
      if (field != nullptr && Equals(field, "moves")) {
        token = field;
        break;
      }
      if (fields > 0) fen += ' ';
      if (field != nullptr) fen += field;
    }
    if (fields == kFenFields) token = NextToken();
  }

  if (!fen.empty()) {
    // A position the searches cannot handle leaves the board as it was, and
    // `go` does not search it until a position is accepted.
    if (!IsSearchablePosition(fen.c_str())) {
      LogMessage("info string invalid position\n");
      positionRefused = true;
      DiscardRestOfLine();
      return;
    }
    frontEndBoard.SetupFromFen(fen.c_str());
    positionRefused = false;
    engine.halfmoveClock = HalfmoveField(fen);
    engine.gameKeys.clear();
  }
  // Without a FEN the moves are played on the board as it is, so a refusal
  // still in force stays in force.
  engine.gameHistory.Clear();

  if (token == nullptr) token = NextToken();
  if (token == nullptr || !Equals(token, "moves")) return;

  // Moves are played while each is legal where it is played; the first that is
  // not is reported, the position reached before it is kept and the moves after
  // it are not read. Blanks between moves (two separators in a row) are no move.
  char positionText[kFenBufferSize];
  while (const char* moveText = NextToken()) {
    if (moveText[0] == '\0') continue;
    const uint64_t keyBefore = StrongKey(frontEndBoard);
    const SquareSet pawnsBefore = frontEndBoard.pawnSquares[0] | frontEndBoard.pawnSquares[1];
    const int menBefore = CountSquares(frontEndBoard.occupiedSquares);
    if (!frontEndBoard.ApplyMoveText(moveText)) {
      LogMessage("info string illegal move %s\n", moveText);
      positionRefused = true;
      DiscardRestOfLine();
      return;
    }
    frontEndBoard.WriteFen(positionText);
    // A capture or a pawn move can never be undone: no position before it can recur.
    const bool irreversible = (frontEndBoard.pawnSquares[0] | frontEndBoard.pawnSquares[1]) != pawnsBefore ||
                              CountSquares(frontEndBoard.occupiedSquares) != menBefore;
    engine.gameHistory.Add(StrongKey(frontEndBoard), positionText, irreversible);
    if (irreversible) {
      engine.gameKeys.clear();
      engine.halfmoveClock = 0;
    } else {
      engine.gameKeys.push_back(keyBefore);
      ++engine.halfmoveClock;
    }
  }
}
