/*
 * Plays games of the strong search against itself and writes their quiet positions, with search
 * score and game result, as fixed-size binary records, or turns such a file into text.
 * NetdataCommand parses the arguments and picks one of the two. RunNetdata builds a CNetGamePlayer
 * for each thread, and WorkerLoop takes game indexes from a shared counter and leaves the finished
 * games in FinishedGames, whose mutex guards them. The calling thread alone writes and tallies, in
 * index order, and raises the shared abandon flag once the run is to end. A game's random choices
 * come from the seed and its index, so they do not depend on the thread that plays it.
 */
#include "harness/netdata.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "board/position.h"
#include "core/split_mix.h"
#include "eval/eval_weights.h"
#include "eval/weight_sets.h"
#include "harness/cli_arguments.h"
#include "harness/file_lines.h"
#include "nnue/network.h"
#include "strong/strong_search.h"

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// In plies, to compare directly with fiftyMoveCount: fifty moves by each side.
constexpr int kFiftyMovePlies = 100;
// The current position seen twice before: the third time.
constexpr int kEarlierOccurrencesForDraw = 2;
// Draws of an opening before the game is given up as having none.
constexpr int kOpeningAttempts = 100;
// The hard node cap as a multiple of the soft budget, when not given.
constexpr int kHardNodesPerSoft = 4;
constexpr int kMaxThreads = 64;
// Four times this (kHardNodesPerSoft) is 400,000,000, so the int product RunNetdata prints cannot
// overflow.
constexpr int kMaxNodes = 100000000;
constexpr int kMaxRandomPlies = 40;
constexpr int kMaxScore = 30000;
constexpr int kMaxAdjudicationPlies = 1000;
constexpr int kMaxHashMegabytes = 4096;
constexpr double kProgressSeconds = 10.0;
// The size of one piece read, not a limit on a line: ReadBook joins the pieces of a longer line.
constexpr size_t kBookLineLength = 512;

// The generator of one game, from the run's seed and the game's index alone.
SplitMix64 GameRandom(uint64_t seed, int64_t gameIndex) {
  SplitMix64 mix{seed ^ 0x6A09E667F3BCC909ull};
  // The multiplier is odd and the arithmetic wraps modulo 2^64, so two different indexes of one
  // run cannot give the same state here.
  mix.state += static_cast<uint64_t>(gameIndex) * 0xD1B54A32D192ED03ull;
  return SplitMix64{mix.Next()};
}

// Fills `legal` without a bounds check, so the caller's array must have room for kMoveListCapacity
// moves.
int LegalMoves(CPosition& position, Move* legal) {
  int count = 0;
  ForEachLegalMove(position, [&](Move move) { legal[count++] = move; });
  return count;
}

// En passant needs its own test because its target cell is empty. The position must be the one
// before the move, as the target cell is read from it.
bool IsCapture(const CPosition& position, Move move) {
  return IsEnPassant(move) || (!IsCastling(move) && position.Cells()[ToCell(move)] != kEmpty);
}

bool ResetsFiftyMoveCount(const CPosition& position, Move move) {
  return IsCapture(position, move) || KindOf(position.Cells()[FromCell(move)]) == kPawn;
}

// No pawn, rook or queen and at most one minor piece: neither side can mate.
bool InsufficientMaterial(const CPosition& position) {
  // Both sides count together: a lone knight gives 1 and is a draw, a bishop against a knight
  // gives 2 and the game goes on.
  int minors = 0;
  for (const Colour colour : {kWhite, kBlack}) {
    if (position.ListCount(colour, kListPawn) + position.ListCount(colour, kListRook) +
            position.ListCount(colour, kListQueen) >
        0)
      return false;
    minors += position.ListCount(colour, kListKnight) + position.ListCount(colour, kListBishop);
  }
  return minors <= 1;
}

bool IsSearchMate(int score) { return score >= kStrongMateBound || score <= -kStrongMateBound; }

// The search stops starting iterations once the soft budget is spent.
bool WithinSoftBudget(void* context, const StrongIteration&, int64_t nodes) {
  // `context` must point to an int64_t, as softNodes in Play does; the cast cannot check it.
  return nodes < *static_cast<const int64_t*>(context);
}

// The game as it is played: the board, the counters, and the keys of the
// positions since the last capture or pawn move (the current one last).
struct GameBoard {
  CPosition position;
  int32_t plies = 0;
  int32_t fullmove = 1;
  int32_t fiftyMoveCount = 0;
  // Holds at least one key after Start, which EarlierOccurrences relies on.
  std::vector<uint64_t> keys;

  // The position of `fen` with the counters its last two fields give (none:
  // the start of a game).
  void Start(const char* fen) {
    position.SetupFromFen(fen);
    plies = 0;
    fiftyMoveCount = 0;
    fullmove = 1;
    std::istringstream fields(fen);
    std::string field;
    // Skips placement, side to move, castling and en passant. If fields are missing the stream has
    // failed, so the read below fails too and the defaults stay.
    for (int i = 0; i < 4; ++i) fields >> field;
    int halfmoves = 0, moveNumber = 0;
    // Both counters are taken or neither. A line ending in "12 40" gives 12 plies and move 40,
    // while EPD operations such as "bm e4;" fail to parse as numbers and leave 0 and 1.
    if (fields >> halfmoves >> moveNumber && halfmoves >= 0 && moveNumber >= 1) {
      fiftyMoveCount = halfmoves;
      fullmove = moveNumber;
    }
    // Positions before `fen` are unknown, so repetitions are counted from here even if the
    // fifty-move count starts above zero.
    keys.assign(1, position.FullKey());
  }
  void Play(Move move) {
    // Asked before MakeMove, since it reads the moving piece and the target cell from the board as
    // it stood.
    const bool irreversible = ResetsFiftyMoveCount(position, move);
    UndoInfo undo;
    position.MakeMove(move, undo);
    ++plies;
    // White to move now means Black has just moved, which completes the full move.
    if (position.SideToMove() == kWhite) ++fullmove;
    fiftyMoveCount = irreversible ? 0 : fiftyMoveCount + 1;
    // No position from before a capture or pawn move can come back, so the old keys are of no more
    // use and the list stays short.
    if (irreversible) keys.clear();
    keys.push_back(position.FullKey());
  }
  int EarlierOccurrences() const {
    // The last key is the current position and is left out of the count, so 2 means it now stands
    // for the third time.
    return static_cast<int>(std::count(keys.begin(), keys.end() - 1, keys.back()));
  }
};

}  // namespace

namespace {

// The strong search's weight set, as `bench strong` and Mode strong load it.
CEvalWeights StrongWeights() {
  CEvalWeights weights;
  weights.LoadSet(WeightSet::kStrong);
  return weights;
}

}  // namespace

struct CNetGamePlayer::State {
  // Members are built in the order they are declared, so `weights` and `table` must stay above
  // `search`, which is constructed from them.
  explicit State(const NetdataOptions& given) : options(given), weights(StrongWeights()), search(table, weights) {}
  NetdataOptions options;
  CEvalWeights weights;
  // Each game's search has a table of its own.
  CStrongTable table;
  CStrongSearch search;
  GameBoard board;
  // The network the search scores with when the options name one: each
  // player reads the file into a copy of its own.
  nnue::CNetwork network;
  // Empty when the player is ready; otherwise the reason its network was refused.
  std::string error;
};

namespace {

// Gives the search the network of `path`; false with the reason when the
// file is refused.
bool UseNetwork(CNetGamePlayer::State& state, const std::string& path, std::string& error) {
  std::string reason;
  if (!nnue::LoadNetworkFile(path.c_str(), state.network, reason)) {
    error = "--net " + path + ": " + reason;
    return false;
  }
  // The search is given the address of the network inside State. The player holds its State
  // through a pointer, so that address stays the same for the player's life.
  state.search.UseNetwork(&state.network);
  return true;
}

}  // namespace

// A constructor has no return value to report a refused network with, so the reason is kept in the
// state and Ready must be asked before Play.
CNetGamePlayer::CNetGamePlayer(const NetdataOptions& options) : state_(std::make_unique<State>(options)) {
  state_->table.Resize(options.hashMegabytes);
  if (!options.netPath.empty()) UseNetwork(*state_, options.netPath, state_->error);
}

CNetGamePlayer::~CNetGamePlayer() = default;

bool CNetGamePlayer::Ready(std::string& error) const {
  // Also clears the caller's `error` when there is nothing to report.
  error = state_->error;
  return error.empty();
}

// Plays one game in three steps: find a balanced opening, search and play move by move until a
// rule or an adjudication ends it, then enter the result in the collected records. The board and
// the search are reused from game to game, so a player serves one thread at a time.
NetGame CNetGamePlayer::Play(int64_t gameIndex, const std::vector<std::string>& book,
                             const std::atomic<bool>& abandon) {
  const NetdataOptions& options = state_->options;
  CStrongSearch& search = state_->search;
  GameBoard& board = state_->board;
  NetGame game;
  SplitMix64 random = GameRandom(options.seed, gameIndex);
  Move legal[kMoveListCapacity];

  // The opening: a book line and random plies, drawn again until the side to
  // move has a move and the shallow search finds it balanced.
  bool opened = false;
  // Odd games get one random ply more. With 8 random plies, games 0 and 2 play 8 and games 1 and 3
  // play 9, so from the same starting position the other side is first to be searched.
  const int randomPlies = options.randomPlies + static_cast<int>(gameIndex & 1);
  for (int attempt = 0; attempt < kOpeningAttempts && !opened; ++attempt) {
    if (attempt > 0) ++game.openingRedraws;
    // The board starts afresh on each attempt but `random` runs on, so a redraw sees new numbers.
    board.Start(book.empty() ? kStartFen : book[random.Below(book.size())].c_str());
    bool stuck = false;
    for (int ply = 0; ply < randomPlies && !stuck; ++ply) {
      const int count = LegalMoves(board.position, legal);
      if (count == 0) stuck = true;
      else board.Play(legal[random.Below(static_cast<uint64_t>(count))]);
    }
    // The second test catches a last random ply that mates or stalemates, which the loop above
    // does not notice. The probe needs a position with a move.
    if (stuck || LegalMoves(board.position, legal) == 0) continue;
    search.Forget();
    // The current position is left out: gameKeys holds only the ones before it.
    search.gameKeys.assign(board.keys.begin(), board.keys.end() - 1);
    search.rootHalfmoves = board.fiftyMoveCount;
    StrongLimits shallow;
    shallow.nodes = options.openingNodes;
    const StrongIteration probe = search.Run(board.position, shallow, nullptr, nullptr);
    // The score is the mover's, but the margin is the same both ways, so the side does not matter.
    // A margin of 50 accepts -50 to 50.
    opened = probe.score <= options.openingMargin && probe.score >= -options.openingMargin;
  }
  if (!opened) {
    // Such a game has no records, yet it is returned like a finished one: its index must reach the
    // writer, which would otherwise wait at the gap.
    game.end = NetGameEnd::kNoOpening;
    return game;
  }

  // The game itself, from a search that remembers nothing of earlier games.
  search.Forget();
  // A variable of its own, as WithinSoftBudget reads it through a pointer to int64_t.
  int64_t softNodes = options.nodes;
  StrongLimits limits;
  // With 5000 nodes and no hard cap given, the cap is 20000: an iteration begun inside the soft
  // budget may run past it, up to there.
  limits.nodes = options.hardNodes > 0 ? options.hardNodes : static_cast<int64_t>(options.nodes) * kHardNodesPerSoft;
  // `winner` is 1 for White, -1 for Black and 0 for neither, the same signs as whiteResult. The
  // other two count consecutive plies.
  int winner = 0, winPlies = 0, levelPlies = 0;
  // board.plies already counts the random opening plies. Taking this off makes maxPlies,
  // drawFromPly and game.plies count from the first searched move.
  const int startPlies = board.plies;
  for (;;) {
    // Looked at once a move, so a thread stops after at most the search in progress. A game cut
    // short has no result to give its records, so they are dropped.
    if (abandon.load(std::memory_order_relaxed)) {
      game.end = NetGameEnd::kAbandoned;
      game.records.clear();
      return game;
    }
    CPosition& position = board.position;
    // Comes before the draw rules, so a mate delivered on the hundredth ply without a capture or
    // pawn move counts as a mate.
    if (LegalMoves(position, legal) == 0) {
      const bool mated = position.InCheck();
      game.end = mated ? NetGameEnd::kMate : NetGameEnd::kStalemate;
      game.whiteResult = mated ? (position.SideToMove() == kWhite ? -1 : 1) : 0;
      break;
    }
    if (board.EarlierOccurrences() >= kEarlierOccurrencesForDraw) {
      game.end = NetGameEnd::kRepetition;
      break;
    }
    if (board.fiftyMoveCount >= kFiftyMovePlies) {
      game.end = NetGameEnd::kFiftyMoves;
      break;
    }
    if (InsufficientMaterial(position)) {
      game.end = NetGameEnd::kMaterial;
      break;
    }
    if (board.plies - startPlies >= options.maxPlies) {
      game.end = NetGameEnd::kMaxPlies;
      break;
    }

    search.gameKeys.assign(board.keys.begin(), board.keys.end() - 1);
    search.rootHalfmoves = board.fiftyMoveCount;
    // Every move's search is a new one for the table's ages, as in a game.
    search.Table().NewSearch();
    // Two limits work together: `limits` holds the hard cap, and the callback asks after the soft
    // budget.
    const StrongIteration found =
        search.Run(position, limits, WithinSoftBudget, &softNodes);
    const Move best = found.pv[0];
    const int score = found.score;
    const bool quiet = !IsCapture(position, best) && !IsPromotion(best);
    // Decides only whether the position is recorded; the game goes on either way. Positions in
    // check, with a capture or promotion as best move, or with a mate score are left out.
    if (!position.InCheck() && quiet && !IsSearchMate(score)) {
      NetRecord record;
      // Must come before board.Play changes the position. The result is not known yet, so a draw
      // stands in until the loop after the game sets it.
      if (PackNetRecord(position, board.fiftyMoveCount, board.fullmove, score, kNetResultDraw, record))
        game.records.push_back(record);
    }

    // Adjudication by the scores from White's side: a win both sides see,
    // or a long level stretch late in the game.
    const int whiteScore = position.SideToMove() == kWhite ? score : -score;
    const int side = whiteScore >= options.winScore ? 1 : whiteScore <= -options.winScore ? -1 : 0;
    // Counts plies in a row that favour the same side. With a winScore of 1000, White scores of
    // 1200, 1100, -1300 and 50 give 1, 2, 1 and 0: a change of side starts again at 1, a score
    // inside the bounds at 0.
    winPlies = side != 0 && side == winner ? winPlies + 1 : side != 0 ? 1 : 0;
    winner = side;
    const bool level = whiteScore <= options.drawScore && whiteScore >= -options.drawScore;
    levelPlies = level ? levelPlies + 1 : 0;
    // Played before the adjudication tests, so the ply that settles the game is included in its
    // length.
    board.Play(best);
    // A winPlies of 0 turns this off, as a drawPlies of 0 does for the draw below.
    if (options.winPlies > 0 && winPlies >= options.winPlies) {
      game.end = NetGameEnd::kWinAdjudged;
      game.whiteResult = winner;
      break;
    }
    if (options.drawPlies > 0 && levelPlies >= options.drawPlies && board.plies - startPlies >= options.drawFromPly) {
      game.end = NetGameEnd::kDrawAdjudged;
      break;
    }
  }
  game.plies = board.plies - startPlies;
  // whiteResult is White's, a record's result the side to move's: after a White win, records with
  // Black to move become losses and the others wins.
  for (NetRecord& record : game.records) {
    const int forMover = record.BlackToMove() ? -game.whiteResult : game.whiteResult;
    record.result = forMover > 0 ? kNetResultWin : forMover < 0 ? kNetResultLoss : kNetResultDraw;
  }
  return game;
}

bool ParseNetdataArguments(const std::vector<std::string>& arguments, NetdataOptions& options, std::string& error) {
  CCommandLine line(arguments);
  int32_t positions = 0;
  while (line.Next()) {
    // The chain stops at the first option that matches, so an argument is handled once. Options
    // that are not given keep their defaults.
    const bool known = line.Text("--out", options.outPath) || line.Text("--export", options.exportPath) ||
                       line.Number("--games", options.games, 1, 1000000000) ||
                       line.Number("--positions", positions, 1, 2000000000) ||
                       line.Decimal("--minutes", options.minutes, 0.0, 100000.0) ||
                       line.Number("--threads", options.threads, 1, kMaxThreads) ||
                       line.Number("--nodes", options.nodes, 1, kMaxNodes) ||
                       line.Number("--hard-nodes", options.hardNodes, 0, kMaxNodes) ||
                       line.Number("--hash", options.hashMegabytes, 1, kMaxHashMegabytes) ||
                       line.Number64("--seed", options.seed) ||
                       line.Number("--random-plies", options.randomPlies, 0, kMaxRandomPlies) ||
                       line.Text("--book", options.bookPath) ||
                       line.Number("--opening-nodes", options.openingNodes, 1, kMaxNodes) ||
                       line.Number("--opening-margin", options.openingMargin, 0, kMaxScore) ||
                       line.Number("--max-plies", options.maxPlies, 1, 100000) ||
                       line.Number("--win-score", options.winScore, 1, kMaxScore) ||
                       line.Number("--win-plies", options.winPlies, 0, kMaxAdjudicationPlies) ||
                       line.Number("--draw-score", options.drawScore, 0, kMaxScore) ||
                       line.Number("--draw-plies", options.drawPlies, 0, kMaxAdjudicationPlies) ||
                       line.Number("--draw-from", options.drawFromPly, 0, 100000) ||
                       line.Text("--net", options.netPath);
    if (!known) line.Unknown();
    if (line.Failed()) break;
  }
  options.positions = positions;
  // This and the next two checks run only while nothing has failed, so the first error is the one
  // reported.
  if (!line.Failed() && options.outPath.empty()) line.Fail("--out FILE is required");
  if (!line.Failed() && options.exportPath.empty() && options.games == 0 && options.positions == 0 &&
      options.minutes <= 0.0)
    line.Fail("a limit is required: --games N, --positions N or --minutes M");
  // 0 is let through because it means the cap is derived from --nodes.
  if (!line.Failed() && options.hardNodes != 0 && options.hardNodes < options.nodes)
    line.Fail("--hard-nodes must be at least --nodes");
  error = line.Error();
  return !line.Failed();
}

namespace {

// The steady clock does not jump when the system time is set, so rates and the time limit hold.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first field of every line of an openings file that holds a position.
bool ReadBook(const std::string& path, std::vector<std::string>& book) {
  // False only when the file cannot be opened. A file without usable positions gives true and an
  // empty book, which RunNetdata tests for itself.
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  char line[kBookLineLength];
  std::string current;
  for (int n; (n = ReadLinePiece(file, line, sizeof line)) >= 0;) {
    current.append(line, static_cast<size_t>(n));
    // No newline yet means the piece was only part of a longer line, so the next one is appended
    // to it.
    if (current.empty() || current.back() != '\n') continue;
    current.pop_back();
    // An EPD line's operations follow its four fields; a FEN's counters are
    // read or ignored by the set-up.
    CPosition check;
    // Blank lines, '#' comments, lines the set-up refuses and positions without a legal move are
    // skipped. The line is kept whole, since GameBoard::Start reads the counters from it later.
    if (!current.empty() && current[0] != '#' && check.SetupFromFen(current.c_str()) && HasLegalMove(check))
      book.push_back(current);
    current.clear();
  }
  std::fclose(file);
  return true;
}

// Touched by the writing thread alone, so it needs no lock. It covers the games written, not those
// played beyond the limit.
struct Tally {
  int64_t games = 0;
  int64_t positions = 0;
  int64_t plies = 0;
  int64_t redraws = 0;
  int64_t results[3] = {0, 0, 0};  // Black wins, draws, White wins
  int64_t ends[kNetGameEndCount] = {};
};

// Indexed by the value of NetGameEnd, so the order here must follow that enum.
const char* const kEndNames[kNetGameEndCount] = {"mate",       "stalemate",   "repetition", "fifty moves",
                                                 "material",   "max plies",   "win adjudged", "draw adjudged",
                                                 "abandoned", "no opening"};

std::string Clock(double seconds) {
  // Fractions are cut off and negative times become zero: 3725.9 seconds give 1:02:05.
  const int64_t whole = static_cast<int64_t>(seconds < 0.0 ? 0.0 : seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  return text;
}

// The games finished by the threads, waiting to be written in game order.
struct FinishedGames {
  std::mutex mutex;
  std::condition_variable ready;
  // Keyed by game index. A game finished early waits here until the ones before it are written.
  std::map<int64_t, NetGame> games;
  // Worker threads that have not ended yet; at zero no further game can arrive.
  int running = 0;
};

void WorkerLoop(const NetdataOptions& options, CNetGamePlayer& player, const std::vector<std::string>& book,
                std::atomic<int64_t>& nextGame, std::atomic<bool>& abandon, FinishedGames& finished) {
  for (;;) {
    if (abandon.load()) break;
    // The atomic step gives each index to one thread, with no repeats and no gaps.
    const int64_t index = nextGame.fetch_add(1);
    if (options.games > 0 && index >= options.games) break;
    NetGame game = player.Play(index, book, abandon);
    // Not handed over, which leaves a gap at this index. That does no harm, since the flag is
    // raised only when the writer has finished.
    if (game.end == NetGameEnd::kAbandoned) break;
    // Taken after the game is played, so threads hold each other up only for the hand-over.
    std::lock_guard<std::mutex> lock(finished.mutex);
    finished.games.emplace(index, std::move(game));
    finished.ready.notify_one();
  }
  std::lock_guard<std::mutex> lock(finished.mutex);
  // Changed under the mutex, as the writer reads it together with the map.
  --finished.running;
  finished.ready.notify_one();
}

}  // namespace

// Returns 0 on success, 1 for a book or output file problem and 2 for a refused network.
int RunNetdata(const NetdataOptions& options) {
  std::vector<std::string> book;
  if (!options.bookPath.empty() && (!ReadBook(options.bookPath, book) || book.empty())) {
    std::fprintf(stdout, "netdata: no positions in %s\n", options.bookPath.c_str());
    return 1;
  }
  // All players are built before the output is opened, because "wb" empties an existing file: a
  // bad --net leaves the old records alone.
  std::vector<std::unique_ptr<CNetGamePlayer>> players;
  for (int t = 0; t < options.threads; ++t) {
    players.push_back(std::make_unique<CNetGamePlayer>(options));
    std::string error;
    if (!players.back()->Ready(error)) {
      std::fprintf(stdout, "netdata: %s\n", error.c_str());
      return 2;
    }
  }
  FILE* out = std::fopen(options.outPath.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stdout, "netdata: cannot write %s\n", options.outPath.c_str());
    return 1;
  }
  std::fprintf(stdout,
               "netdata: threads %d nodes %d (hard %d) seed %llu random plies %d%s%s, limits: games %d positions %lld "
               "minutes %.1f\n",
               options.threads, options.nodes,
               options.hardNodes > 0 ? options.hardNodes : options.nodes * kHardNodesPerSoft,
               static_cast<unsigned long long>(options.seed), options.randomPlies, book.empty() ? "" : " after ",
               book.empty() ? "" : options.bookPath.c_str(), options.games, static_cast<long long>(options.positions),
               options.minutes);

  const auto start = std::chrono::steady_clock::now();
  std::atomic<int64_t> nextGame{0};
  std::atomic<bool> abandon{false};
  FinishedGames finished;
  // Set before the first thread starts, as a worker may end and count itself out at once.
  finished.running = options.threads;
  std::vector<std::thread> threads;
  // std::ref and std::cref are needed because std::thread copies its arguments. The objects are
  // locals here and outlive the threads, which are joined below.
  for (int t = 0; t < options.threads; ++t)
    threads.emplace_back(WorkerLoop, std::cref(options), std::ref(*players[static_cast<size_t>(t)]), std::cref(book),
                         std::ref(nextGame), std::ref(abandon), std::ref(finished));

  Tally tally;
  int64_t nextToWrite = 0;
  double lastProgress = 0.0;
  bool writeFailed = false;
  uint8_t bytes[kNetRecordSize];
  // Held through the whole loop except while wait_for sleeps, so the map cannot change during the
  // writing.
  std::unique_lock<std::mutex> lock(finished.mutex);
  for (;;) {
    // The timeout keeps the time limit and the progress line going when no game finishes. A
    // wake-up without news is harmless, as everything is looked at afresh.
    finished.ready.wait_for(lock, std::chrono::milliseconds(500));
    // Games are written in index order only, so a limit of games or
    // positions always ends on the same games.
    bool done = false;
    // Stops at the first missing index: with games 0, 2 and 3 finished only 0 is written, and once
    // 1 arrives 1, 2 and 3 follow.
    for (auto it = finished.games.find(nextToWrite); it != finished.games.end() && !done;
         it = finished.games.find(nextToWrite)) {
      const NetGame& game = it->second;
      for (const NetRecord& record : game.records) {
        EncodeNetRecord(record, bytes);
        // After one failure the || skips further writes, and the flag ends the run below.
        writeFailed = writeFailed || std::fwrite(bytes, 1, kNetRecordSize, out) != kNetRecordSize;
      }
      ++tally.games;
      tally.positions += static_cast<int64_t>(game.records.size());
      tally.plies += game.plies;
      tally.redraws += game.openingRedraws;
      ++tally.results[game.whiteResult + 1];
      ++tally.ends[static_cast<int>(game.end)];
      // Ends the life of `game`, which refers into the map, so the tally has to come first.
      finished.games.erase(it);
      ++nextToWrite;
      // Tested after a whole game, so its records are never split and the file may hold somewhat
      // more positions than asked for.
      done = (options.games > 0 && tally.games >= options.games) ||
             (options.positions > 0 && tally.positions >= options.positions);
    }
    const double seconds = SecondsSince(start);
    // The running count is tested after the map was emptied under the same lock, so the last games
    // are written before the loop ends on it.
    done = done || writeFailed || (options.minutes > 0.0 && seconds >= options.minutes * 60.0) ||
           finished.running == 0;
    // Reaches the games in progress through Play and stops the workers from starting others.
    if (done) abandon.store(true);
    if (seconds - lastProgress >= kProgressSeconds || done) {
      lastProgress = seconds;
      double left = 0.0;
      if (options.minutes > 0.0) left = options.minutes * 60.0 - seconds;
      if (options.games > 0 && tally.games > 0)
        left = std::max(left, (options.games - tally.games) * seconds / static_cast<double>(tally.games));
      if (options.positions > 0 && tally.positions > 0)
        left = std::max(left, (options.positions - tally.positions) * seconds / static_cast<double>(tally.positions));
      std::fprintf(stdout, "netdata: positions %lld games %lld rate %.0f pos/s %.2f games/s elapsed %s left %s\n",
                   static_cast<long long>(tally.positions), static_cast<long long>(tally.games),
                   seconds > 0 ? tally.positions / seconds : 0.0, seconds > 0 ? tally.games / seconds : 0.0,
                   Clock(seconds).c_str(), Clock(done ? 0.0 : left).c_str());
      std::fflush(stdout);
      // Hands the buffered records to the system with each progress line, so a run that is cut off
      // keeps what was written up to then.
      std::fflush(out);
    }
    if (done) break;
  }
  // Must come before the joins: each worker needs this mutex to count itself out, and joining
  // while holding it would never return.
  lock.unlock();
  for (std::thread& thread : threads) thread.join();
  // Closing writes out what is still buffered, so a full disk may show only here.
  const bool closed = std::fclose(out) == 0;
  const double seconds = SecondsSince(start);
  if (writeFailed || !closed) {
    std::fprintf(stdout, "netdata: writing %s failed\n", options.outPath.c_str());
    return 1;
  }
  std::fprintf(stdout,
               "netdata: done: %lld positions (%lld bytes) from %lld games in %s (%.0f positions/s); %.1f positions "
               "and %.1f plies a game; White wins %lld draws %lld Black wins %lld; openings drawn again %lld\n",
               static_cast<long long>(tally.positions), static_cast<long long>(tally.positions * kNetRecordSize),
               static_cast<long long>(tally.games), Clock(seconds).c_str(), seconds > 0 ? tally.positions / seconds : 0.0,
               tally.games > 0 ? static_cast<double>(tally.positions) / tally.games : 0.0,
               tally.games > 0 ? static_cast<double>(tally.plies) / tally.games : 0.0,
               static_cast<long long>(tally.results[2]), static_cast<long long>(tally.results[1]),
               static_cast<long long>(tally.results[0]), static_cast<long long>(tally.redraws));
  std::fprintf(stdout, "netdata: game ends:");
  for (int e = 0; e < kNetGameEndCount; ++e)
    if (tally.ends[e] > 0) std::fprintf(stdout, " %s %lld", kEndNames[e], static_cast<long long>(tally.ends[e]));
  std::fprintf(stdout, "\n");
  return 0;
}

// Copies record by record and stops at the first that does not decode. The text written up to then
// stays in the output, and the return value is 1.
int ExportNetdata(const std::string& inPath, const std::string& outPath) {
  FILE* in = std::fopen(inPath.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stdout, "netdata: cannot read %s\n", inPath.c_str());
    return 1;
  }
  FILE* out = std::fopen(outPath.c_str(), "w");
  if (out == nullptr) {
    std::fclose(in);
    std::fprintf(stdout, "netdata: cannot write %s\n", outPath.c_str());
    return 1;
  }
  uint8_t bytes[kNetRecordSize];
  int64_t count = 0;
  bool ok = true;
  size_t got = 0;
  while ((got = std::fread(bytes, 1, kNetRecordSize, in)) == kNetRecordSize) {
    NetRecord record;
    if (!DecodeNetRecord(bytes, record)) {
      std::fprintf(stdout, "netdata: record %lld of %s is no position\n", static_cast<long long>(count),
                   inPath.c_str());
      ok = false;
      break;
    }
    std::fprintf(out, "%s\n", NetRecordText(record).c_str());
    ++count;
  }
  // A short read of 0 bytes is the regular end of the file. `ok` is tested first because after the
  // break above `got` is still a full record, which is no partial one.
  if (ok && got != 0) {
    std::fprintf(stdout, "netdata: %s ends in a partial record\n", inPath.c_str());
    ok = false;
  }
  std::fclose(in);
  // fclose stands first so that the file is closed even when `ok` is already false.
  ok = std::fclose(out) == 0 && ok;
  std::fprintf(stdout, "netdata: %lld positions written to %s\n", static_cast<long long>(count), outPath.c_str());
  return ok ? 0 : 1;
}

int NetdataCommand(const std::vector<std::string>& arguments) {
  NetdataOptions options;
  std::string error;
  if (!ParseNetdataArguments(arguments, options, error)) {
    std::fprintf(stdout, "netdata: %s\n", error.c_str());
    std::fprintf(stdout,
                 "usage: quillmare netdata --out FILE (--games N | --positions N | --minutes M) [--threads T] "
                 "[--nodes N] [--hard-nodes N] [--hash MB] [--seed S] [--random-plies R] [--book EPD] "
                 "[--opening-nodes N] [--opening-margin CP] [--max-plies P] [--win-score CP] [--win-plies N] "
                 "[--draw-score CP] [--draw-plies N] [--draw-from PLY] [--net FILE]\n"
                 "       quillmare netdata --export RECORDS --out TEXT\n");
    // 2 marks wrong arguments, apart from the 1 of a failed file operation.
    return 2;
  }
  // With --export the options for playing games are parsed but have no effect, and --out names the
  // text file.
  if (!options.exportPath.empty()) return ExportNetdata(options.exportPath, options.outPath);
  return RunNetdata(options);
}
