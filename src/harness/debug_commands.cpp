// The debug subcommands: perft counts, batch perft, the evaluation symmetry
// test, the tree dump, one-ply probes, the evaluation breakdown and the EPD runs.
#include "harness/debug_commands.h"

#include <cstdio>
#include <string>

#include "board/validate.h"
#include "core/output.h"
#include "core/text.h"
#include "core/regular_file.h"
#include "eval/evaluator.h"
#include "harness/epd.h"
#include "harness/file_lines.h"
#include "search/search_context.h"
#include "tree/dump.h"
#include "tree/node.h"
#include "tree/snapshot.h"

namespace {

// CPosition files are read in pieces of at most 149 characters (and the terminator).
constexpr int kPieceSize = 150;
constexpr int kBatchPerftDepth = 3;
constexpr long kBatchPerftMaxLines = 100001;
// A perft that finishes within the clock's resolution is timed as one second.
constexpr int64_t kZeroElapsedMillis = 1000;
// The deepest perft accepted: already far beyond what finishes in a session;
// a deeper request (up to a saturated 32-bit number) would run forever.
constexpr int kMaxPerftDepth = 12;
constexpr char kBatchPerftFile[] = "salida.epd";
constexpr char kTreeFile[] = "tree.txt";
constexpr char kTodoFile[] = "todo.txt";
constexpr int kTodoValue = 4;
constexpr int kStsFiles = 14;

void RunEpdFile(CEpd& epd, const char* path, int value) {
  epd.filePath = path;
  epd.value = value;
  epd.driver = epd.engine.SelectedDriver();
  epd.RunTest();
}

// A one-ply probe of a copy of `position`.
void PrintProbe(const CPosition& position, const CEvalWeights& weights) {
  CSearchContext context(weights);
  context.SetPosition(position);
  const int score = context.ProbeSearch(CProbeSetting(1));
  LogMessage("Score %d Nodes %lld\n", score, static_cast<long long>(context.nodes));
}

// The quiet evaluation of `position`, searched on a copy.
int QuietEvalOf(CSearchContext& context, const CPosition& position) {
  context.SetPosition(position);
  return context.QuietEval();
}

// Perft below this many plies runs unbroken: about a millisecond even in the
// busiest positions (kiwipete: 97,862 leaves), so a stop is heard that soon.
constexpr int kUnbrokenPerftDepth = 3;

// Perft that looks at the stop between subtrees of kUnbrokenPerftDepth
// plies; `stopped` is set once it has ended early (the count is then short).
int64_t StoppablePerft(CPosition& board, int depth, const CSearchControl& control, bool& stopped) {
  if (depth <= kUnbrokenPerftDepth) return board.Perft(depth);
  int64_t leaves = 0;
  ForEachLegalMove(board, [&](Move) {
    if (!stopped) stopped = control.StopRequested();
    if (stopped) return;
    leaves += StoppablePerft(board, depth - 1, control, stopped);
  });
  return leaves;
}

}  // namespace

void DebugPerft(CPosition& board, const char* depthToken, const CSearchControl& control) {
  if (depthToken == nullptr) {
    LogMessage("info string Sintax: debug perft depth\n");
    return;
  }
  const int depth = ParseDecimal(depthToken);
  if (depth > kMaxPerftDepth) {
    LogMessage("info string perft depth %d too deep\n", depth);
    return;
  }
  const int64_t start = CpuMillis();
  bool stopped = false;
  const int64_t leaves = StoppablePerft(board, depth, control, stopped);
  if (stopped) {
    LogMessage("info string perft %d stopped after %lld leaves\n", depth, static_cast<long long>(leaves));
    return;
  }
  int64_t elapsed = CpuMillis() - start;
  if (elapsed == 0) elapsed = kZeroElapsedMillis;
  LogMessage("Total Jugadas %lld en %lld nps=%lld\n", static_cast<long long>(leaves), static_cast<long long>(elapsed),
             static_cast<long long>(leaves / elapsed));
}

void DebugTestPerft(CPosition& board, const CSearchControl& control) {
  const int64_t start = CpuMillis();
  long lines = 0;
  if (FILE* file = OpenRegularFile(kBatchPerftFile)) {
    char piece[kPieceSize];
    while (lines < kBatchPerftMaxLines && !control.StopRequested() && ReadLinePiece(file, piece, kPieceSize) >= 0) {
      if (!IsSearchablePosition(piece)) continue;
      board.SetupFromFen(piece);
      board.Perft(kBatchPerftDepth);
      ++lines;
    }
    std::fclose(file);
  }
  LogMessage("tiempo %d perft = %lld\n", static_cast<int>(lines), static_cast<long long>(CpuMillis() - start));
}

void DebugSimetry(CPosition& board, const char* path, const CEvalWeights& weights) {
  if (path == nullptr) return;
  FILE* file = OpenRegularFile(path);
  if (file == nullptr) return;
  CSearchContext context(weights);
  char piece[kPieceSize];
  while (ReadLinePiece(file, piece, kPieceSize) >= 0) {
    if (!IsSearchablePosition(piece)) continue;
    // Both scores are the side to move's, so a symmetric evaluation agrees.
    // Set up on the front-end position itself: a text without a side letter
    // keeps the side it held, and the last position read stays set up.
    board.SetupFromFen(piece);
    const int original = QuietEvalOf(context, board);
    board.SetupMirroredFromFen(piece);
    const int mirrored = QuietEvalOf(context, board);
    if (original == mirrored) continue;
    board.SetupFromFen(piece);
    const std::string diagram = board.Diagram();
    board.SetupMirroredFromFen(piece);
    LogMessage("No Simetrical evaluation for position\n%s\n%s%s", piece, diagram.c_str(), board.Diagram().c_str());
  }
  std::fclose(file);
  LogMessage("end of test\n");
}

void DebugSaveTree(CEngine& engine, const char* path, const char* rootFen) {
  if (path == nullptr || path[0] == '\0') {
    LogMessage("info string savetree needs a file name\n");
    return;
  }
  std::string json;
  if (engine.Mode() != PlayMode::kExact) {
    json = StrongProgressJson(engine.LastStrongProgress(), rootFen);
  } else {
    if (engine.NodePool().currentRoot == nullptr) {
      LogMessage("info string no search tree\n");
      return;
    }
    const CTreeDriver& driver = engine.TreeGrownBy() == TreeDriverKind::kBound
                                    ? static_cast<CTreeDriver&>(engine.BoundDriver())
                                    : static_cast<CTreeDriver&>(engine.DefaultDriver());
    TreeSnapshot snapshot;
    TakeEngineSnapshot(engine, driver, SnapshotRequest{}, false, engine.Now(), snapshot);
    json = TreeSnapshotJson(snapshot);
  }
  FILE* file = std::fopen(path, "w");
  if (file == nullptr) {
    LogMessage("info string cannot open %s\n", path);
    return;
  }
  const bool written = std::fwrite(json.data(), 1, json.size(), file) == json.size() && std::fputc('\n', file) != EOF;
  if (std::fclose(file) != 0 || !written) {
    LogMessage("info string cannot write %s\n", path);
    return;
  }
  LogMessage("info string tree saved to %s\n", path);
}

void DebugDumpTree(const CNodePool& pool) {
  const CNode* root = pool.currentRoot;
  if (root == nullptr || root->firstChild == nullptr) {
    LogMessage("info string no search tree\n");
    return;
  }
  FILE* file = std::fopen(kTreeFile, "a+");
  if (file == nullptr) {
    LogMessage("info string cannot open tree.txt\n");
    return;
  }
  std::fprintf(file, "Root %.*s\n", kNodePositionSize, pool.RootText());
  {
    CPosition scratch;
    scratch.SetupFromFen(pool.RootText());
    std::fputs(scratch.Diagram().c_str(), file);
  }
  std::fprintf(file, "Root %.*s\n", kNodePositionSize, pool.RootText());
  std::fprintf(file, "\nSelected move %.*s\n", kNodeMoveTextSize, BestChild(root)->moveText);
  // Only a search that filled the pool says how much of its tree it gave back.
  if (pool.recycling.freedThisSearch > 0) {
    std::fprintf(file, "\nRecycled %lld nodes\n", static_cast<long long>(pool.recycling.freedThisSearch));
  }
  std::fprintf(file, "\nRoot Node Value:");
  DumpTree(file, pool, root, nullptr);
  std::fclose(file);
}

void DebugSel(const CPosition& board, const CEvalWeights& weights) { PrintProbe(board, weights); }

void DebugOpt(CPosition& board, const CEvalWeights& weights) {
  // What the other side would obtain if it were to move; the en-passant cell
  // belongs to the real side to move, so it is dropped for good.
  NullMoveUndo pass;
  board.MakeNullMove(pass);
  PrintProbe(board, weights);
  // Passing back returns the turn and keeps the cell cleared.
  board.MakeNullMove(pass);
}

void DebugEval(const CPosition& board, const CEvalWeights& weights) {
  // The totals of the weights' own table, whatever the game position was summed from.
  CPosition position = board;
  position.UsePieceSquareTable(weights.PieceSquare());
  // The term pairs of the full evaluation, whatever level is current.
  CEvaluator evaluator(weights);
  evaluator.EvaluateTapered(position);
  const int phase = evaluator.phase;
  const int endGame = evaluator.endGame;
  const char* const names[kEvalTermCount] = {"material", "pawns",         "development", "bishopmobility",
                                             "rooks",    "queenmobility", "kingsafety"};
  const int score = evaluator.Evaluate(position);
  LogMessage("phase %d endgame %d\n", phase, endGame);
  LogMessage("psq %d %d\n", position.MgTotal(), position.EgTotal());
  for (int term = 0; term < kEvalTermCount; ++term) {
    LogMessage("%s %d %d\n", names[term], evaluator.terms[term].mg, evaluator.terms[term].eg);
  }
  LogMessage("score %d\n", score);
}

void DebugTestEpd(CEngine& engine, const char* valueToken, const char* path) {
  if (valueToken == nullptr || path == nullptr || path[0] == '\0') {
    LogMessage("info string Sintax: debug testepd depth(0-50) file.pgn\n");
    LogMessage("info string Sintax: debug testepd time(miliseg) file.pgn\n");
    return;
  }
  CEpd epd(engine);
  RunEpdFile(epd, path, ParseDecimal(valueToken));
}

void DebugRunTodo(CEngine& engine) {
  CEpd epd(engine);
  RunEpdFile(epd, kTodoFile, kTodoValue);
}

void DebugSts(CEngine& engine, const char* valueToken) {
  if (valueToken == nullptr) {
    LogMessage("info string Sintax: debug sts depth(0-50)\n");
    LogMessage("info string Sintax: debug sts time(miliseg)\n");
    return;
  }
  const int value = ParseDecimal(valueToken);
  int total = 0;
  for (int k = 1; k <= kStsFiles && !engine.Control().StopRequested(); ++k) {
    char path[16];
    std::snprintf(path, sizeof path, "sts%d.epd", k);
    CEpd epd(engine);
    RunEpdFile(epd, path, value);
    total += epd.solvedResult;
  }
  LogMessage("Aciertos Totales %d\n", total);
}
