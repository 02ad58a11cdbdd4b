// The EPD test runner.
#include "harness/epd.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "board/validate.h"
#include "core/output.h"
#include "core/text.h"
#include "core/regular_file.h"
#include "harness/file_lines.h"

namespace {

constexpr char kReportPath[] = "./testepd.txt";
constexpr char kYesPath[] = "./si.txt";
constexpr char kNoPath[] = "./no.txt";
// asctime's 24 characters, its newline and the terminator, with room to spare.
constexpr int kDateTextSize = 32;

bool EndsMoveField(char c) { return c == '\0' || c == ';' || c == '\r' || c == '\n'; }
bool SeparatesMoves(char c) { return c == ' ' || c == ';'; }

// Copies at most size - 1 characters of [begin, end) and terminates the copy.
void CopyCut(char* target, int size, const char* begin, const char* end) {
  size_t length = static_cast<size_t>(end - begin);
  if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
  std::memcpy(target, begin, length);
  target[length] = '\0';
}

double RatioOrZero(double part, int whole) { return whole != 0 ? part / whole : 0.0; }

void CloseIfOpen(FILE*& file) {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
}

// Chess960 files write castling as O-O and O-O-O; the hyphens dropped from
// the move field are put back there (standard runs keep reading "OO" as no move).
void RestoreCastlingHyphens(char* move, int size) {
  const char* marks = move;
  while (*marks == 'O') ++marks;
  const int castles = static_cast<int>(marks - move);
  if (castles < 2 || castles > 3) return;
  char text[kEpdMoveFieldSize];
  std::snprintf(text, sizeof text, "%s%s", castles == 2 ? "O-O" : "O-O-O", marks);
  CopyCut(move, size, text, text + std::strlen(text));
}

}  // namespace

void CEpd::RunTest() {
  startTime = 0;
  endTime = 0;
  nodesTotal = 0;
  branchFactorSum = 0.0;
  solved = 0;
  failed = 0;
  if (filePath == nullptr) return;
  score = 0;
  if (OpenFiles()) {
    // A line longer than the buffer comes in pieces; the line feed that ends
    // such a line may arrive alone and is not an empty line of the file.
    bool insideLine = false;
    int count;
    while ((count = ReadLinePiece(input, line, kEpdLineSize)) >= 0) {
      const bool remainder = insideLine;
      insideLine = line[count - 1] != '\n';
      if (line[0] == '\r' || line[0] == '\n') {
        if (remainder) continue;
        break;  // an empty line ends the test
      }
      if (ParseLine()) {
        ReadExpectedMoves();
        LogMessage("PARCIAL %d - %d\n", solved, failed);
        if (line[0] == '\0') break;
        LogMessage("%s\n", line);
        if (TestPosition()) {
          ++solved;
        } else {
          ++failed;
        }
        // Stopped: the position under way has its answer, the run ends here.
        if (engine.Control().StopRequested()) break;
      }
      line[0] = '\0';
    }
  }
  WriteSummary();
  LogMessage("Test Finalizado %d - %d %f score %d t=%d\n", solved, failed,
             RatioOrZero(static_cast<double>(solved), solved + failed), score,
             static_cast<int>(endTime - startTime));
}

bool CEpd::ParseLine() {
  fenText[0] = '\0';
  moveField[0] = '\0';
  moveFieldLength = 0;
  const char* marker = std::strstr(line, "bm");
  bestMoveMode = marker != nullptr ? 1 : 0;
  if (marker == nullptr) marker = std::strstr(line, "am");
  if (marker == nullptr) return false;
  CopyCut(fenText, kEpdLineSize, line, marker);

  // The marker, one separator, any spaces, then the moves up to ";" or the
  // line end. Hyphens are dropped, so "e2-e4" reads as coordinate text.
  const char* scan = marker + 2;
  if (*scan != '\0') ++scan;
  while (*scan == ' ') ++scan;
  bool namesAMove = false;
  for (; !EndsMoveField(*scan); ++scan) {
    if (*scan == '-') continue;
    if (*scan != ' ' && *scan != '\t') namesAMove = true;
    if (moveFieldLength < kEpdMoveFieldSize - 1) moveField[moveFieldLength++] = *scan;
  }
  moveField[moveFieldLength] = '\0';

  const size_t length = std::strlen(line);
  if (length > 0) line[length - 1] = '\0';  // normally the line feed
  // A field of blanks (or hyphens) names no move and is skipped like an empty
  // one. The driver searches the text before the marker and the expected moves
  // are read on the whole line: both must be safe to search.
  return namesAMove && IsSearchablePosition(fenText) && IsSearchablePosition(line);
}

void CEpd::ReadExpectedMoves() {
  positionBoard.UseChess960Text(engine.Chess960());
  positionBoard.SetupFromFen(line);
  const char* scan = moveField;
  for (auto& expected : expectedMoves) {
    expected[0] = '\0';
    while (SeparatesMoves(*scan)) ++scan;
    if (*scan == '\0') continue;
    const char* begin = scan;
    while (*scan != '\0' && !SeparatesMoves(*scan)) ++scan;
    CopyCut(expected, kEpdMoveFieldSize, begin, scan);
    if (engine.Chess960()) RestoreCastlingHyphens(expected, kEpdMoveFieldSize);
    const Move move = positionBoard.ParseSan(expected);
    if (move != kNoMove) positionBoard.MoveToText(move, expected);
  }
}

bool CEpd::OpenFiles() {
  input = OpenRegularFile(filePath);
  if (input == nullptr) return false;
  report = std::fopen(kReportPath, "w+");
  yesFile = std::fopen(kYesPath, "w+");
  noFile = std::fopen(kNoPath, "w+");
  startTime = static_cast<int64_t>(std::time(nullptr));
  if (report == nullptr) return true;
  std::fprintf(report, "Test %s\n", filePath);
  WriteDate();
  std::fflush(report);
  return true;
}

void CEpd::WriteDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[kDateTextSize];
  localtime_r(&now, &local);
  asctime_r(&local, text);
  std::fprintf(report, "Fecha %s\n", text);
}

void CEpd::WriteSummary() {
  if (input == nullptr) return;
  endTime = static_cast<int64_t>(std::time(nullptr));
  const int judged = solved + failed;
  if (report != nullptr) {
    std::fprintf(report, "Resumen Test %s\n", filePath);
    WriteDate();
    std::fprintf(report, "Tiempo %ld\n", static_cast<long>(endTime - startTime));
    std::fprintf(report, "Branch Factor %f\n", RatioOrZero(branchFactorSum, judged));
    std::fflush(report);
    if (judged != 0) {
      std::fprintf(report, "\nTotal %d aciertos %d fallos => %2d%% \n", solved, failed, solved * 100 / judged);
    }
  }
  // The node rate of a run inside one second is taken over one second.
  if (endTime == startTime) endTime += 1;
  const long long rate = static_cast<long long>(nodesTotal / (endTime - startTime));
  if (report != nullptr) std::fprintf(report, "\nNodes %lld nps %lld\n", static_cast<long long>(nodesTotal), rate);
  LogMessage("\nNodes %lld nps %lld \n", static_cast<long long>(nodesTotal), rate);
  solvedResult = solved;
  nodesResult = nodesTotal;
  CloseIfOpen(yesFile);
  CloseIfOpen(noFile);
  CloseIfOpen(report);
  CloseIfOpen(input);
}

namespace {

constexpr int32_t kEpdDefaultDriverProbeDepth = 1;

}  // namespace

bool CEpd::TestPosition() {
  // A value up to kEpdLargestDepth is a depth, above it milliseconds.
  const bool byDepth = value <= kEpdLargestDepth;
  SearchRequest request;
  request.rootFen = fenText;
  request.driver = driver;
  request.depthLimit = byDepth ? value : 0;
  request.timeBudget = byDepth ? 0 : value;
  SearchResult searched;
  if (driver == TreeDriverKind::kDefault) {
    // The runner's default driver keeps its one-ply probes whatever
    // `probedepth` says; only the bound-based driver follows the option.
    const ProbeDepth optionDepth = engine.Workers().probeDepth;
    engine.Workers().probeDepth = ProbeDepth::FromOption(kEpdDefaultDriverProbeDepth);
    searched = engine.SearchTree(request);
    engine.Workers().probeDepth = optionDepth;
  } else {
    searched = engine.SearchTree(request);
  }
  nodesTotal += searched.expansions;
  return JudgeAnswer(searched.bestMoveText);
}

bool CEpd::JudgeAnswer(const char* answer) const {
  if (answer[0] == '\0') return false;
  bool listed = false;
  for (const auto& expected : expectedMoves) {
    if (Equals(answer, expected)) listed = true;
  }
  return bestMoveMode == 1 ? listed : !listed;
}
