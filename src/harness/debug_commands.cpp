// The debug subcommands: perft counts, batch perft, the evaluation symmetry
// test, the tree dump, one-ply probes, the evaluation breakdown and the EPD runs.
#include "harness/debug_commands.h"

#include <cstdio>

#include "board/validate.h"
#include "core/output.h"
#include "core/text.h"
#include "harness/epd.h"
#include "harness/file_lines.h"
#include "tree/dump.h"
#include "tree/node.h"

namespace {

// Position files are read in pieces of at most 149 characters (and the terminator).
constexpr int kPieceSize = 150;
constexpr int kBatchPerftDepth = 3;
constexpr long kBatchPerftMaxLines = 100001;
// A perft that finishes within the clock's resolution is timed as one second.
constexpr long kZeroElapsedMillis = 1000;
// Perft recurses once per ply; a deeper request could never finish and would
// only exhaust the stack, so it is held here.
constexpr int kMaxPerftDepth = 256;
constexpr char kBatchPerftFile[] = "salida.epd";
constexpr char kTreeFile[] = "tree.txt";
constexpr char kTodoFile[] = "todo.txt";
constexpr int kTodoValue = 4;
constexpr int kStsFiles = 14;

void RunEpdFile(CEpd& epd, const char* path, int value) {
  epd.filePath = path;
  epd.value = value;
  epd.useDefaultDriver = epd.engine.mctsAb;
  epd.RunTest();
}

void PrintProbe(CBoard& board) {
  board.nodes = 0;
  board.probeDepthSetting = 1;
  const int score = board.ProbeSearch();
  std::printf("Score %d Nodes %d\n", score, board.nodes);
}

}  // namespace

void DebugPerft(CBoard& board, const char* depthToken) {
  if (depthToken == nullptr) {
    LogMessage("info string Sintax: debug perft depth\n");
    return;
  }
  board.perftCounter = 0;
  const int64_t start = CpuMillis();
  board.InitAttackTables();
  const int depth = ParseDecimal(depthToken);
  board.Perft(depth < kMaxPerftDepth ? depth : kMaxPerftDepth);
  long elapsed = static_cast<long>(CpuMillis() - start);
  if (elapsed == 0) elapsed = kZeroElapsedMillis;
  const long leaves = static_cast<long>(board.perftCounter);
  std::printf("Total Jugadas %ld en %ld nps=%ld\n", leaves, elapsed, leaves / elapsed);
}

void DebugTestPerft(CBoard& board) {
  const int64_t start = CpuMillis();
  long lines = 0;
  if (FILE* file = std::fopen(kBatchPerftFile, "r")) {
    board.InitAttackTables();
    char piece[kPieceSize];
    while (lines < kBatchPerftMaxLines && ReadLinePiece(file, piece, kPieceSize) >= 0) {
      if (!IsSearchablePosition(piece)) continue;
      board.SetupFromFen(piece);
      board.perftCounter = 0;
      board.Perft(kBatchPerftDepth);
      ++lines;
    }
    std::fclose(file);
  }
  std::printf("tiempo %d perft = %ld\n", static_cast<int>(lines), static_cast<long>(CpuMillis() - start));
}

void DebugSimetry(CBoard& board, const char* path) {
  if (path == nullptr) return;
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return;
  char piece[kPieceSize];
  while (ReadLinePiece(file, piece, kPieceSize) >= 0) {
    if (!IsSearchablePosition(piece)) continue;
    // Both scores are the side to move's, so a symmetric evaluation agrees.
    board.SetupFromFen(piece);
    const int original = board.QuietEval();
    board.SetupMirroredFromFen(piece);
    const int mirrored = board.QuietEval();
    if (original == mirrored) continue;
    std::printf("No Simetrical evaluation for position\n%s\n", piece);
    board.SetupFromFen(piece);
    board.Display(stdout);
    board.SetupMirroredFromFen(piece);
    board.Display(stdout);
  }
  std::fclose(file);
  std::printf("end of test\n");
}

void DebugDumpTree(const CNode* currentRoot) {
  const CNode* root = currentRoot;
  if (root == nullptr || root->firstChild == nullptr) {
    LogMessage("info string no search tree\n");
    return;
  }
  FILE* file = std::fopen(kTreeFile, "a+");
  if (file == nullptr) {
    LogMessage("info string cannot open tree.txt\n");
    return;
  }
  std::fprintf(file, "Root %.*s\n", kNodePositionSize, root->position);
  {
    CBoard scratch;
    scratch.SetupFromFen(root->position);
    scratch.Display(file);
  }
  std::fprintf(file, "Root %.*s\n", kNodePositionSize, root->position);
  std::fprintf(file, "\nSelected move %.*s\n", kNodeMoveTextSize, BestChild(root)->moveText);
  std::fprintf(file, "\nRoot Node Value:");
  DumpTree(file, root, nullptr);
  std::fclose(file);
}

void DebugSel(CBoard& board) { PrintProbe(board); }

void DebugOpt(CBoard& board) {
  // What the other side would obtain if it were to move; the en-passant cell
  // belongs to the real side to move, so it is dropped for good.
  board.sideToMove = Opponent(board.sideToMove);
  board.enPassantCell = 0;
  PrintProbe(board);
  board.sideToMove = Opponent(board.sideToMove);
  board.enPassantCell = 0;
}

void DebugEval(CBoard& board) {
  // The term pairs of the full evaluation, whatever level is current.
  board.EvaluateLevel1();
  const int phase = board.phase;
  const int endGame = board.endGame;
  const ScorePair terms[] = {board.material,      board.pawns,         board.development, board.bishopMobility,
                             board.rooks,         board.queenMobility, board.kingSafety};
  const char* const names[] = {"material", "pawns",         "development", "bishopmobility",
                               "rooks",    "queenmobility", "kingsafety"};
  const int mgTotal = board.mgTotal;
  const int egTotal = board.egTotal;
  const int score = board.Evaluate();
  std::printf("phase %d endgame %d\n", phase, endGame);
  std::printf("psq %d %d\n", mgTotal, egTotal);
  for (size_t i = 0; i < sizeof terms / sizeof terms[0]; ++i) {
    std::printf("%s %d %d\n", names[i], terms[i].mg, terms[i].eg);
  }
  std::printf("score %d\n", score);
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
  for (int k = 1; k <= kStsFiles; ++k) {
    char path[16];
    std::snprintf(path, sizeof path, "sts%d.epd", k);
    CEpd epd(engine);
    RunEpdFile(epd, path, value);
    total += epd.solvedResult;
  }
  std::printf("Aciertos Totales %d\n", total);
}
