// The command loop: tokenizer, dispatch and the handlers of every UCI command
// except `go` (go.cpp) and `debug` (debug_dispatch.cpp).
#include "uci/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "board/validate.h"
#include "core/output.h"
#include "core/text.h"
#include "eval/eval_weights.h"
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

// A check option's value: "false" and "0" (any case) mean off, anything else on.
bool IsOn(const char* value) { return !(EqualsIgnoreCase(value, "false") || Equals(value, "0")); }

// --- what applying each option does -------------------------------------------

void ApplyWorkers(CUci& uci, const OptionValue& value) { uci.engine.SetWorkerCount(value.number); }
void ApplyLevel(CUci& uci, const OptionValue& value) { uci.engine.SetEvalLevel(value.number); }
void ApplyMctsAb(CUci& uci, const OptionValue& value) { uci.engine.SetTreeDriver(value.on); }
void ApplyProbeDepth(CUci& uci, const OptionValue& value) { uci.engine.SetProbeDepth(value.number); }
void ApplyHash(CUci& uci, const OptionValue& value) { uci.engine.SetHash(value.number); }
void ApplyPonder(CUci& uci, const OptionValue& value) { uci.engine.SetPonder(value.on); }
void ApplyClearHash(CUci& uci, const OptionValue&) { uci.engine.ClearHash(); }
void ApplyMoveOverhead(CUci& uci, const OptionValue& value) { uci.engine.SetMoveOverhead(value.number); }
void ApplyParamFile(CUci& uci, const OptionValue& value) {
  const std::string path = value.text;
  if (path != kNoParamFile) uci.engine.LoadParamFile(path.c_str());
}
void ApplyMultiPv(CUci& uci, const OptionValue& value) { uci.engine.SetMultiPv(value.number); }

const char* ModeName(PlayMode mode) {
  return mode == PlayMode::kStrong ? "strong" : mode == PlayMode::kYardstick ? "yardstick" : "exact";
}
// A network that fails its checks is refused and the one in use kept; either
// way the GUI is told which network Mode strong has. Naming the network in
// use already (the default, as GUIs send it) changes nothing and says nothing.
void ApplyEvalFile(CUci& uci, const OptionValue& value) {
  if (uci.engine.HoldsNetwork(value.text)) return;
  std::string message;
  uci.engine.SelectNetwork(value.text, message);
  LogMessage("info string EvalFile %s\n", message.c_str());
}
void ApplyUseNetwork(CUci& uci, const OptionValue& value) {
  uci.engine.SetUseNetwork(value.on);
  if (value.on && !uci.engine.HasNetwork())
    LogMessage("info string Use NNUE: no network loaded; Mode strong evaluates by hand until EvalFile names one\n");
}

void ApplyMode(CUci& uci, const OptionValue& value) {
  // "yardstick" is accepted beside the advertised values, for measuring Mode strong.
  for (PlayMode mode : {PlayMode::kExact, PlayMode::kStrong, PlayMode::kYardstick}) {
    if (EqualsIgnoreCase(value.text, ModeName(mode))) {
      uci.engine.SetMode(mode);
      return;
    }
  }
  LogMessage("info string Mode %s is not exact or strong; keeping %s\n", value.text,
             ModeName(uci.engine.ChosenMode()));
}

void ApplyLimitStrength(CUci& uci, const OptionValue& value) { uci.engine.SetLimitStrength(value.on); }
void ApplyElo(CUci& uci, const OptionValue& value) { uci.engine.SetLimitedElo(value.number); }
void ApplyShowWdl(CUci& uci, const OptionValue& value) { uci.engine.SetShowWdl(value.on); }
void ApplyChess960(CUci& uci, const OptionValue& value) { uci.engine.SetChess960(value.on, uci.frontEndBoard); }

// --- the options, in the order `uci` lists them ----------------------------------

constexpr int32_t kWorkerOptionMin = 0;
constexpr int32_t kLevelOptionDefault = 1, kLevelOptionMin = 0, kLevelOptionMax = 1;
constexpr int32_t kProbeDepthOptionMin = -1, kProbeDepthOptionMax = 10;
constexpr int32_t kMultiPvMin = 1;

// The first options keep the ranges they always advertised without holding a
// value to them (cpus and threads are held to the slots by the pool itself);
// the later ones clamp a value outside their range and say so.
constexpr UciOption kUciOptions[] = {
    {"cpus", OptionType::kSpin, 1, kWorkerOptionMin, kWorkerSlots, false, nullptr, {}, ApplyWorkers},
    {"threads", OptionType::kSpin, 1, kWorkerOptionMin, kWorkerSlots, false, nullptr, {}, ApplyWorkers},
    {"klevel", OptionType::kSpin, kLevelOptionDefault, kLevelOptionMin, kLevelOptionMax, false, nullptr, {},
     ApplyLevel},
    {"mcts_ab", OptionType::kCheck, 1, 0, 0, false, nullptr, {}, ApplyMctsAb},
    {"probedepth", OptionType::kSpin, 1, kProbeDepthOptionMin, kProbeDepthOptionMax, false, nullptr, {},
     ApplyProbeDepth},
    {"Hash", OptionType::kSpin, kDefaultHashMegabytes, kMinHashMegabytes, kMaxHashMegabytes, true, nullptr, {},
     ApplyHash},
    {"Ponder", OptionType::kCheck, 0, 0, 0, false, nullptr, {}, ApplyPonder},
    {"Clear Hash", OptionType::kButton, 0, 0, 0, false, nullptr, {}, ApplyClearHash},
    {"Move Overhead", OptionType::kSpin, kDefaultMoveOverhead, 0, kMaxMoveOverhead, true, nullptr, {},
     ApplyMoveOverhead},
    {"paramfile", OptionType::kString, 0, 0, 0, false, kNoParamFile, {}, ApplyParamFile},
    {"MultiPV", OptionType::kSpin, kDefaultMultiPv, kMultiPvMin, kMaxMultiPv, true, nullptr, {}, ApplyMultiPv},
    {"Mode", OptionType::kCombo, 0, 0, 0, false, "exact", {"exact", "strong"}, ApplyMode},
    {"UCI_LimitStrength", OptionType::kCheck, 0, 0, 0, false, nullptr, {}, ApplyLimitStrength},
    {"UCI_Elo", OptionType::kSpin, kDefaultLimitedElo, kMinLimitedElo, kMaxLimitedElo, true, nullptr, {}, ApplyElo},
    {"UCI_ShowWDL", OptionType::kCheck, 0, 0, 0, false, nullptr, {}, ApplyShowWdl},
    {"UCI_Chess960", OptionType::kCheck, 0, 0, 0, false, nullptr, {}, ApplyChess960},
    {"EvalFile", OptionType::kString, 0, 0, 0, false, nnue::kBuiltInNetworkName, {}, ApplyEvalFile},
    {"Use NNUE", OptionType::kCheck, nnue::kPlaysWithNetworkByDefault ? 1 : 0, 0, 0, false, nullptr, {},
     ApplyUseNetwork},
};

void PrintOptionLine(const UciOption& option) {
  switch (option.type) {
    case OptionType::kSpin:
      LogMessage("option name %s type spin default %d min %d max %d\n", option.name, option.defaultNumber, option.min,
                 option.max);
      break;
    case OptionType::kCheck:
      LogMessage("option name %s type check default %s\n", option.name, option.defaultNumber != 0 ? "true" : "false");
      break;
    case OptionType::kButton:
      LogMessage("option name %s type button\n", option.name);
      break;
    case OptionType::kString:
      LogMessage("option name %s type string default %s\n", option.name, option.defaultText);
      break;
    case OptionType::kCombo: {
      std::string line = std::string("option name ") + option.name + " type combo default " + option.defaultText;
      for (const char* choice : option.choices) {
        if (choice != nullptr) line = line + " var " + choice;
      }
      LogMessage("%s\n", line.c_str());
      break;
    }
  }
}

}  // namespace

std::span<const UciOption> UciOptions() { return kUciOptions; }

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
  // Every answer leaves before the next line is waited for.
  FlushOutput();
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
    engine.NewGame();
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
  for (const UciOption& option : kUciOptions) PrintOptionLine(option);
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
    engine.Control().Begin(mode, false);
  }
}

void CUci::EndJob() {
  if (commands != nullptr) {
    commands->EndJob();
  } else {
    engine.Control().End();
  }
}

void CUci::HandleStop() {
  // A `stop` that reaches the loop found no search running (one that runs is
  // stopped by the input reader): there is nothing to answer.
}

void CUci::HandleSetOption() {
  const char* token = NextToken();
  if (token == nullptr || !EqualsIgnoreCase(token, "name")) return;
  const UciOption* option = ReadOptionName();
  // Options we do not have: the loop reads the rest of the line.
  if (option == nullptr) return;
  OptionValue value;
  if (option->type != OptionType::kButton) {
    // A button acts on its name alone; every other option needs "value X".
    token = NextToken();
    if (token == nullptr || !EqualsIgnoreCase(token, "value")) return;
    value.text = NextToken();
    if (value.text == nullptr) return;
    value.number = ParseDecimal(value.text);
    value.on = IsOn(value.text);
    if (option->type == OptionType::kSpin && option->clamped) {
      value.number = ClampedOption(option->name, value.number, option->min, option->max);
    }
  }
  option->apply(*this, value);
}

const UciOption* CUci::ReadOptionName() {
  const char* first = NextToken();
  if (first == nullptr) return nullptr;
  const std::string firstWord = first;
  for (const UciOption& option : kUciOptions) {
    if (NameMatches(option, firstWord)) return &option;
  }
  return nullptr;
}

bool CUci::NameMatches(const UciOption& option, const std::string& firstWord) {
  // Names of several words ("Clear Hash", "Move Overhead") are read word by
  // word; a name that does not go on as the option's leaves the line as it was.
  const std::string name = option.name;
  std::size_t end = name.find(' ');
  if (!EqualsIgnoreCase(firstWord.c_str(), name.substr(0, end).c_str())) return false;
  const std::size_t cursor = tokenCursor_;
  while (end != std::string::npos) {
    const std::size_t start = end + 1;
    end = name.find(' ', start);
    if (!NextTokenIs(name.substr(start, end - start).c_str())) {
      tokenCursor_ = cursor;
      return false;
    }
  }
  return true;
}

bool CUci::NextTokenIs(const char* word) {
  const std::size_t cursor = tokenCursor_;
  const char* token = NextToken();
  if (token != nullptr && EqualsIgnoreCase(token, word)) return true;
  tokenCursor_ = cursor;
  return false;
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
    engine.StartGame(HalfmoveField(fen));
  }
  // Without a FEN the moves are played on the board as it is, so a refusal
  // still in force stays in force.
  engine.ForgetGameMoves();

  if (token == nullptr) token = NextToken();
  if (token == nullptr || !Equals(token, "moves")) return;

  // Moves are played while each is legal where it is played; the first that is
  // not is reported, the position reached before it is kept and the moves after
  // it are not read. Blanks between moves (two separators in a row) are no move.
  char positionText[kFenBufferSize];
  while (const char* moveText = NextToken()) {
    if (moveText[0] == '\0') continue;
    const uint64_t keyBefore = frontEndBoard.FullKey();
    const SquareSet pawnsBefore = frontEndBoard.PawnSquares(kBlack) | frontEndBoard.PawnSquares(kWhite);
    const int menBefore = CountSquares(frontEndBoard.Occupied());
    if (!frontEndBoard.ApplyMoveText(moveText)) {
      LogMessage("info string illegal move %s\n", moveText);
      positionRefused = true;
      DiscardRestOfLine();
      return;
    }
    frontEndBoard.WriteFen(positionText);
    // A capture or a pawn move can never be undone: no position before it can recur.
    const bool irreversible = (frontEndBoard.PawnSquares(kBlack) | frontEndBoard.PawnSquares(kWhite)) != pawnsBefore ||
                              CountSquares(frontEndBoard.Occupied()) != menBefore;
    engine.AddGameMove(keyBefore, frontEndBoard.FullKey(), positionText, irreversible);
  }
}
