// Self-play data for the weight tuner. The tree, the node pool and the game
// history are process-wide, so parallel games run in child processes: child k
// plays games k, k + T, k + 2T ... into a part file of its own and reports
// each finished game through a pipe; the parent prints the progress and at
// the end merges the parts in game order, so the data file does not depend
// on the number of processes.
#include "harness/datagen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "board/position.h"
#include "core/output.h"
#include "core/split_mix.h"
#include "eval/evaluator.h"
#include "harness/cli_arguments.h"
#include "tree/engine.h"
#include "tree/node.h"

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
// Plies without a capture or pawn move after which the game is drawn.
constexpr int kFiftyMovePlies = 100;
constexpr int kRepetitionsForDraw = 3;
// Tries at a random opening before one that ends in mate is accepted as it is.
constexpr int kOpeningAttempts = 100;
constexpr int kMaxProcesses = 64;
constexpr int kMaxExpansions = 8000;
constexpr int kMaxRandomPlies = 40;
constexpr int kMaxAdjudicationScore = 10000;
constexpr int kMaxAdjudicationPlies = 1000;
// Seconds between two progress lines.
constexpr double kProgressInterval = 2.0;
// Ends the games of one process in its part file.
constexpr char kGameEndMarker[] = "#end";

// The legal moves of the side to move, in generation order.
int LegalMoves(CPosition& board, Move* legal) {
  MoveList list;
  board.GenerateAllMoves(list);
  int count = 0;
  for (int i = 0; i < list.count; ++i) {
    UndoInfo undo;
    board.MakeMove(list.moves[i], undo);
    if (board.LastMoveWasLegal()) legal[count++] = list.moves[i];
    board.UnmakeMove(list.moves[i], undo);
  }
  return count;
}

// A capture or a pawn move: the fifty-move count starts again.
bool ResetsFiftyMoveCount(const CPosition& board, Move move) {
  // A castling move may end on its own king's or rook's cell: it takes nothing.
  return (board.Cells()[ToCell(move)] != kEmpty && !IsCastling(move)) || IsEnPassant(move) ||
         KindOf(board.Cells()[FromCell(move)]) == kPawn;
}

// No pawn, rook or queen and at most one minor piece: neither side can mate.
bool InsufficientMaterial(const CPosition& board) {
  int minors = 0;
  for (const Colour colour : {kWhite, kBlack}) {
    if (board.ListCount(colour, kListPawn) + board.ListCount(colour, kListRook) + board.ListCount(colour, kListQueen) > 0)
      return false;
    minors += board.ListCount(colour, kListKnight) + board.ListCount(colour, kListBishop);
  }
  return minors <= 1;
}

// Quiet for the tuner: not in check and no capture that wins material, so the
// quiet evaluation is the static evaluation less the threats.
bool IsQuietSample(const CPosition& board, CEvaluator& evaluator) {
  if (board.InCheck()) return false;
  evaluator.BuildAttackMaps(board);
  return evaluator.BestCaptureGain(board) == 0;
}

struct GameState {
  int32_t plies = 0;
  int32_t fiftyMoveCount = 0;
};

// Plays `move` on the board and records the new position in the game history
// as the command loop does for the moves of `position`.
void PlayMove(CPosition& board, Move move, GameState& state, CGameHistory& history) {
  const bool irreversible = ResetsFiftyMoveCount(board, move);
  state.fiftyMoveCount = irreversible ? 0 : state.fiftyMoveCount + 1;
  UndoInfo undo;
  board.MakeMove(move, undo);
  char fen[kFenBufferSize];
  board.WriteFen(fen);
  history.Add(board.FullKey(), fen, irreversible);
  ++state.plies;
}

// Random legal moves from the start position. An opening that runs into mate
// or stalemate is thrown away and drawn again.
void PlayRandomOpening(CPosition& board, SplitMix64& random, int plies, GameState& state, CGameHistory& history) {
  Move legal[kMoveListCapacity];
  for (int attempt = 0; attempt < kOpeningAttempts; ++attempt) {
    board.SetupFromFen(kStartFen);
    history.Clear();
    state = GameState{};
    bool stuck = false;
    for (int ply = 0; ply < plies && !stuck; ++ply) {
      const int count = LegalMoves(board, legal);
      if (count == 0) {
        stuck = true;
        break;
      }
      PlayMove(board, legal[random.Next() % static_cast<uint64_t>(count)], state, history);
    }
    if (!stuck && LegalMoves(board, legal) > 0) return;
  }
}


// Tracks the searches' scores for the adjudications.
class CAdjudication {
 public:
  explicit CAdjudication(const DatagenOptions& options) : options_(options) {}

  // `whiteScore` is the last search's score from White's side, `ply` the
  // number of plies played once its move is on the board. True once the game
  // is decided; `Result` then says how.
  bool Decided(int whiteScore, int32_t ply) {
    if (whiteScore >= options_.winScore || whiteScore <= -options_.winScore) {
      const int winner = whiteScore > 0 ? 1 : -1;
      winPlies_ = winner == winner_ ? winPlies_ + 1 : 1;
      winner_ = winner;
    } else {
      winner_ = 0;
      winPlies_ = 0;
    }
    const bool level = whiteScore <= options_.drawScore && whiteScore >= -options_.drawScore;
    drawPlies_ = level ? drawPlies_ + 1 : 0;
    if (options_.winPlies > 0 && winPlies_ >= options_.winPlies) {
      result_ = winner_ > 0 ? GameResult::kWhiteWins : GameResult::kBlackWins;
      return true;
    }
    if (options_.drawPlies > 0 && drawPlies_ >= options_.drawPlies && ply - options_.drawPlies >= options_.drawFromPly) {
      result_ = GameResult::kDraw;
      return true;
    }
    return false;
  }
  GameResult Result() const { return result_; }

 private:
  const DatagenOptions& options_;
  int winner_ = 0;  // +1 White, -1 Black, 0 none
  int winPlies_ = 0;
  int drawPlies_ = 0;
  GameResult result_ = GameResult::kDraw;
};

GameResult WinFor(int side) { return side == kWhite ? GameResult::kWhiteWins : GameResult::kBlackWins; }

}  // namespace

const char* ResultText(GameResult result) {
  switch (result) {
    case GameResult::kWhiteWins:
      return "1";
    case GameResult::kBlackWins:
      return "0";
    case GameResult::kDraw:
      break;
  }
  return "0.5";
}

SelfPlayGame PlaySelfPlayGame(CEngine& engine, const DatagenOptions& options, int32_t gameIndex) {
  SelfPlayGame game;
  SplitMix64 random{options.seed * 0xD1B54A32D192ED03ull + static_cast<uint64_t>(gameIndex) * 0x9E3779B97F4A7C15ull};
  auto board = std::make_unique<CPosition>();
  auto evaluator = std::make_unique<CEvaluator>(engine.Weights());
  CGameHistory& history = engine.History();
  engine.NodePool().ForgetTree();
  GameState state;
  PlayRandomOpening(*board, random, options.randomPlies + static_cast<int>(gameIndex & 1), state, history);

  CAdjudication adjudication(options);
  Move legal[kMoveListCapacity];
  char fen[kFenBufferSize];
  for (;;) {
    const int legalCount = LegalMoves(*board, legal);
    if (legalCount == 0) {
      game.result = board->InCheck() ? WinFor(Opponent(board->SideToMove())) : GameResult::kDraw;
      break;
    }
    board->WriteFen(fen);
    if (state.plies >= options.maxPlies || state.fiftyMoveCount >= kFiftyMovePlies ||
        history.Count(board->FullKey(), fen) >= kRepetitionsForDraw || InsufficientMaterial(*board)) {
      game.result = GameResult::kDraw;
      break;
    }

    // A fixed expansion budget and no clock, so that the game does not
    // depend on the machine's speed.
    SearchRequest request;
    request.rootFen = fen;
    request.limits.expansionLimit = options.expansions;
    request.limits.timed = false;
    const SearchResult searched = engine.SearchTree(request);
    const int score = searched.bestRootChild != nullptr ? searched.bestRootChild->value : 0;
    if (!IsTreeMateValue(score) && IsQuietSample(*board, *evaluator)) game.positions.emplace_back(fen);

    Move chosen = kNoMove;
    char text[kNodeMoveTextSize];
    for (int i = 0; i < legalCount && chosen == kNoMove; ++i) {
      board->MoveToText(legal[i], text);
      if (std::strcmp(text, searched.bestMoveText) == 0) chosen = legal[i];
    }
    if (chosen == kNoMove) {  // cannot happen: the driver plays a legal move
      game.result = GameResult::kDraw;
      break;
    }
    const int mover = board->SideToMove();
    PlayMove(*board, chosen, state, history);
    if (adjudication.Decided(mover == kWhite ? score : -score, state.plies)) {
      game.result = adjudication.Result();
      break;
    }
  }
  game.plies = state.plies;
  engine.NodePool().ForgetTree();
  history.Clear();
  return game;
}

bool ParseDatagenArguments(const std::vector<std::string>& arguments, DatagenOptions& options, std::string& error) {
  CCommandLine line(arguments);
  while (line.Next()) {
    const bool known = line.Number("--games", options.games, 1, 100000000) ||
                       line.Text("--out", options.outPath) ||
                       line.Number("--threads", options.threads, 1, kMaxProcesses) ||
                       line.Number("--expansions", options.expansions, 1, kMaxExpansions) ||
                       line.Number64("--seed", options.seed) ||
                       line.Number("--random-plies", options.randomPlies, 0, kMaxRandomPlies) ||
                       line.Number("--max-plies", options.maxPlies, 1, 100000) ||
                       line.Number("--win-score", options.winScore, 1, kMaxAdjudicationScore) ||
                       line.Number("--win-plies", options.winPlies, 0, kMaxAdjudicationPlies) ||
                       line.Number("--draw-score", options.drawScore, 0, kMaxAdjudicationScore) ||
                       line.Number("--draw-plies", options.drawPlies, 0, kMaxAdjudicationPlies) ||
                       line.Number("--draw-from", options.drawFromPly, 0, 100000);
    if (!known) line.Unknown();
    if (line.Failed()) break;
  }
  if (!line.Failed() && options.games <= 0) line.Fail("--games N is required");
  if (!line.Failed() && options.outPath.empty()) line.Fail("--out FILE is required");
  error = line.Error();
  return !line.Failed();
}

namespace {

// What a child process sends after each game.
struct GameReport {
  int32_t positions;
  int32_t result;  // GameResult as an integer
  int32_t plies;
};

std::string PartPath(const std::string& outPath, int process) { return outPath + ".part" + std::to_string(process); }

// A child process: plays its share of the games into its part file with the
// engine's own output sent to /dev/null, reporting each game on `reportFd`.
[[noreturn]] void RunChild(const DatagenOptions& options, int process, int processes, int reportFd) {
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    dup2(devNull, STDOUT_FILENO);
    close(devNull);
  }
  FILE* part = std::fopen(PartPath(options.outPath, process).c_str(), "w");
  if (part == nullptr) _exit(2);
  auto engine = std::make_unique<CEngine>();
  engine->NodePool().AllocateBlock();
  for (int32_t game = process; game < options.games; game += processes) {
    const SelfPlayGame played = PlaySelfPlayGame(*engine, options, game);
    const char* result = ResultText(played.result);
    for (const std::string& position : played.positions) std::fprintf(part, "%s%s\n", position.c_str(), result);
    std::fprintf(part, "%s\n", kGameEndMarker);
    std::fflush(part);
    const GameReport report{static_cast<int32_t>(played.positions.size()), static_cast<int32_t>(played.result),
                            played.plies};
    if (write(reportFd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) break;
  }
  std::fclose(part);
  close(reportFd);
  _exit(0);
}

struct Tally {
  int32_t games = 0;
  int64_t positions = 0;
  int64_t plies = 0;
  int32_t results[3] = {0, 0, 0};  // by GameResult
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintProgress(const Tally& tally, int32_t games, double seconds) {
  const double speed = seconds > 0.0 ? tally.games / seconds : 0.0;
  const double left = speed > 0.0 ? (games - tally.games) / speed : 0.0;
  LogMessage("info string datagen games %d/%d positions %lld speed %.2f games/s time left %.0f s\n", tally.games,
             games, static_cast<long long>(tally.positions), speed, left);
}

// Reads the children's reports until every pipe is closed.
void CollectReports(std::vector<int>& pipes, const DatagenOptions& options, Tally& tally,
                    std::chrono::steady_clock::time_point start) {
  double lastLine = 0.0;
  int32_t lastLineGames = 0;
  std::vector<pollfd> polled;
  for (;;) {
    polled.clear();
    for (int fd : pipes)
      if (fd >= 0) polled.push_back({fd, POLLIN, 0});
    if (polled.empty()) return;
    if (poll(polled.data(), polled.size(), 1000) <= 0) continue;
    for (const pollfd& entry : polled) {
      if ((entry.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      GameReport report;
      const ssize_t got = read(entry.fd, &report, sizeof report);
      if (got == static_cast<ssize_t>(sizeof report)) {
        ++tally.games;
        tally.positions += report.positions;
        tally.plies += report.plies;
        if (report.result >= 0 && report.result < 3) ++tally.results[report.result];
        continue;
      }
      close(entry.fd);
      for (int& fd : pipes)
        if (fd == entry.fd) fd = -1;
    }
    const double now = SecondsSince(start);
    const bool finished = tally.games == options.games;
    if (tally.games != lastLineGames && (now - lastLine >= kProgressInterval || finished)) {
      PrintProgress(tally, options.games, now);
      lastLine = now;
      lastLineGames = tally.games;
    }
  }
}

// Writes the games of the part files into the data file in game order and
// removes the parts. False when a part is missing or short.
bool MergeParts(const DatagenOptions& options, int processes, FILE* out) {
  std::vector<std::ifstream> parts;
  for (int p = 0; p < processes; ++p) parts.emplace_back(PartPath(options.outPath, p));
  bool complete = true;
  std::string line;
  for (int32_t game = 0; game < options.games && complete; ++game) {
    std::ifstream& part = parts[static_cast<size_t>(game % processes)];
    bool ended = false;
    while (!ended && std::getline(part, line)) {
      if (line == kGameEndMarker) {
        ended = true;
      } else {
        std::fprintf(out, "%s\n", line.c_str());
      }
    }
    complete = ended;
  }
  parts.clear();
  for (int p = 0; p < processes; ++p) std::remove(PartPath(options.outPath, p).c_str());
  return complete;
}

// Processor time of the game processes that have ended (what a machine with
// fewer cores would need, spread over its cores).
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int RunDatagen(const DatagenOptions& options) {
  FILE* out = std::fopen(options.outPath.c_str(), "w");
  if (out == nullptr) {
    LogMessage("info string datagen: cannot write %s\n", options.outPath.c_str());
    return 1;
  }
  const int processes = options.threads < options.games ? options.threads : options.games;
  LogMessage("info string datagen games %d processes %d expansions %d seed %llu random plies %d\n", options.games,
             processes, options.expansions, static_cast<unsigned long long>(options.seed), options.randomPlies);
  const auto start = std::chrono::steady_clock::now();
  std::vector<int> pipes;
  std::vector<pid_t> children;
  std::fflush(stdout);
  for (int p = 0; p < processes; ++p) {
    int ends[2];
    if (pipe(ends) != 0) break;
    const pid_t child = fork();
    if (child == 0) {
      close(ends[0]);
      for (int fd : pipes) close(fd);
      RunChild(options, p, processes, ends[1]);
    }
    close(ends[1]);
    if (child < 0) {
      close(ends[0]);
      break;
    }
    pipes.push_back(ends[0]);
    children.push_back(child);
  }
  Tally tally;
  CollectReports(pipes, options, tally, start);
  bool childrenOk = static_cast<int>(children.size()) == processes;
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    childrenOk = childrenOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  const bool merged = childrenOk && MergeParts(options, processes, out);
  std::fclose(out);
  if (!merged) {
    LogMessage("info string datagen: a game process failed; %s is incomplete\n", options.outPath.c_str());
    return 1;
  }
  const auto& r = tally.results;
  LogMessage(
      "info string datagen done games %d positions %lld plies per game %.1f white wins %d draws %d black wins %d time %.1f "
      "s cpu %.1f s\n",
      tally.games, static_cast<long long>(tally.positions),
      tally.games > 0 ? static_cast<double>(tally.plies) / tally.games : 0.0, r[static_cast<int>(GameResult::kWhiteWins)],
      r[static_cast<int>(GameResult::kDraw)], r[static_cast<int>(GameResult::kBlackWins)], SecondsSince(start),
      ChildrenCpuSeconds());
  return 0;
}

int DatagenCommand(const std::vector<std::string>& arguments) {
  DatagenOptions options;
  std::string error;
  if (!ParseDatagenArguments(arguments, options, error)) {
    LogMessage("info string datagen: %s\n", error.c_str());
    LogMessage(
        "info string usage: quillmare datagen --games N --out FILE [--threads T] [--expansions E] [--seed S] "
        "[--random-plies R] [--max-plies P] [--win-score CP] [--win-plies N] [--draw-score CP] [--draw-plies N] "
        "[--draw-from PLY]\n");
    return 2;
  }
  return RunDatagen(options);
}
