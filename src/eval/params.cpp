// The named evaluation weights with their built-in defaults, lookup by name and
// the Param(name,value) file loader.
#include "eval/params.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "core/output.h"
#include "core/text.h"
#include "core/regular_file.h"

// Order matters: the evaluation reads these by index (ParamIndex).
ParamEntry ParamTable[kParamCount] = {
    {"_Pawn", 100},          {"_Knight", 301},         {"_Bishop", 295},
    {"_Rook", 500},          {"_Queen", 937},          {"_PawnEG", 100},
    {"_KnightEG", 287},      {"_BishopEG", 298},       {"_RookEG", 469},
    {"_QueenEG", 844},       {"_BishopPair", 34},      {"_BishopPairEG", 51},
    {"_BishopWO", 0},        {"_BishopWOEG", 0},       {"_RookPair", 0},
    {"_RookPairEG", 0},      {"_Q_RR", 0},             {"_Q_RREG", 0},
    {"_R_M", 0},             {"_R_MEG", 0},            {"_MOBKNIGHT", 4},
    {"_MOBKNIGHTEG", 4},     {"BishopMobility", 5},    {"BishopMobilityEG", 5},
    {"RookMob", 1},          {"RookMobEG", 3},         {"SemiOpenFile", 10},
    {"SemiOpenFileEG", 8},   {"EvOpenFile", 19},       {"EvOpenFileEG", 3},
    {"RookTrap", 51},        {"RookTrapEG", 39},       {"SevenRank", 16},
    {"SevenRankEG", -1},     {"QueenMob", 1},          {"QueenMobEG", 2},
    {"KingOpen", 0},         {"KingOpenEG", 20},       {"PawnCov", 0},
    {"PawnCovEG", 0},        {"DevelopFactor", 11},    {"DevelopFactorEG", 18},
    {"DevelopAdvance", 0},   {"DevelopAdvanceEG", 0},  {"_Passed", 4},
    {"_PassedEG", 6},
    {"_Isolated1", 0},       {"_Isolated2", -6},       {"_Isolated3", -10},
    {"_Isolated4", -5},      {"_Isolated5", 0},        {"_Isolated6", 13},
    {"_Isolated7", 0},       {"_Isolated8", 0},
    {"_IsolatedEG1", 0},     {"_IsolatedEG2", -13},    {"_IsolatedEG3", -8},
    {"_IsolatedEG4", -5},    {"_IsolatedEG5", 2},      {"_IsolatedEG6", 10},
    {"_IsolatedEG7", 0},     {"_IsolatedEG8", 0},
    {"_Connected1", 0},      {"_Connected2", 0},       {"_Connected3", 2},
    {"_Connected4", 2},      {"_Connected5", 12},      {"_Connected6", 48},
    {"_Connected7", 0},      {"_Connected8", 0},
    {"_ConnectedEG1", 0},    {"_ConnectedEG2", -1},    {"_ConnectedEG3", 3},
    {"_ConnectedEG4", 5},    {"_ConnectedEG5", 18},    {"_ConnectedEG6", 0},
    {"_ConnectedEG7", 0},    {"_ConnectedEG8", 0},
    {"_Doubled1", -13},      {"_Doubled2", -23},       {"_Doubled3", -84},
    {"_Doubled4", 0},
    {"_DoubledEG1", -4},     {"_DoubledEG2", -20},     {"_DoubledEG3", -5},
    {"_DoubledEG4", 0},
    {"_BackPawn", 5},        {"_BackPawnEG", 9},       {"pn_Mayoria", -10},
    {"pn_MayoriaEG", 8},     {"pn_BlockedBonus", 0},   {"pn_BlockedBonusEG", 0},
    {"pn_BadBishop", 0},     {"pn_BadBishopEG", 0},
    {"_XPawn", -1},          {"_YPawn", 0},            {"_APawn", 2},
    {"_XPawnEG", -1},        {"_YPawnEG", 2},          {"_APawnEG", -6},
    {"_XKnight", 6},         {"_YKnight", 6},          {"_AKnight", 0},
    {"_XKnightEG", 6},       {"_YKnightEG", 6},        {"_AKnightEG", 0},
    {"_XBishop", 1},         {"_YBishop", 0},          {"_ABishop", 1},
    {"_XBishopEG", 3},       {"_YBishopEG", -1},       {"_ABishopEG", 0},
    {"_XRook", 0},           {"_YRook", 5},            {"_ARook", 0},
    {"_XRookEG", -1},        {"_YRookEG", 0},          {"_ARookEG", 2},
    {"_XQueen", 0},          {"_YQueen", 2},           {"_AQueen", 6},
    {"_XQueenEG", 0},        {"_YQueenEG", 1},         {"_AQueenEG", 0},
    {"_XKing", -13},         {"_YKing", -1},           {"_AKing", 0},
    {"_XKingEG", 9},         {"_YKingEG", 0},          {"_AKingEG", 3},
    {"_PCentre3", -6},       {"_PCentre", 7},          {"_PCentre5", 11},
    {"_PSecond", -6},        {"_KnightA1", 0},         {"_KnightA1EG", 0},
    {"SafetyN", 17},         {"SafetyB", 18},          {"SafetyR", 0},
    {"SafetyQ", 24},         {"SafetyK", 0},           {"QUndefend", 0},
    {"RUndefend", 0},        {"BUndefend", 0},         {"NUndefend", 6},
    {"PUndefend", 0},        {"_EndFeatures", 0},
};

// The defaults, copied from the table above before anything can write it
// (the table is initialised at compile time, this copy at start-up).
const std::array<int16_t, kParamCount> kBuiltInParamValues = [] {
  std::array<int16_t, kParamCount> values{};
  for (int i = 0; i < kParamCount; ++i) values[i] = ParamTable[i].value;
  return values;
}();

std::atomic<uint32_t> weightGeneration{1};

// Count 0 is never used: it marks a cache that has not been filled yet.
void NoteWeightsChanged() {
  if (weightGeneration.fetch_add(1, std::memory_order_relaxed) + 1 == 0)
    weightGeneration.fetch_add(1, std::memory_order_relaxed);
}

int FindParam(const char* name) {
  for (int i = 0; i < kParamCount; ++i)
    if (Equals(ParamTable[i].name, name)) return i;
  return -1;
}

namespace {

// A piece of the file is one line of at most 127 characters (a longer line is
// read as several pieces, each judged on its own).
constexpr int kPieceBufferSize = 128;
constexpr size_t kMinLineLength = 11;  // "Param(" + name + "," + value, newline included
constexpr char kPrefix[] = "Param(";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr int kMaxNameLength = kPieceBufferSize;

// Stores the value of one Param(name,value) line and returns true; anything
// else is ignored.
bool ReadParamLine(const char* line) {
  if (std::strlen(line) < kMinLineLength) return false;
  if (std::strncmp(line, kPrefix, kPrefixLength) != 0) return false;
  const char* nameStart = line + kPrefixLength;
  const char* comma = std::strchr(nameStart, ',');
  if (comma == nullptr) return false;  // no comma: no name and no value on this line

  char name[kMaxNameLength];
  const size_t nameLength = static_cast<size_t>(comma - nameStart);
  std::memcpy(name, nameStart, nameLength);
  name[nameLength] = '\0';

  // The reading saturates at the 64-bit range; only the low 16 bits are kept.
  const int64_t value = ParseDecimal64(comma + 1);
  const int index = FindParam(name);
  if (index < 0) return false;
  ParamTable[index].value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu));
  return true;
}

}  // namespace

void LoadParamFile(const char* path) {
  // Only a regular file: a directory, a FIFO or a device such as /dev/zero
  // would read as nothing or never end.
  FILE* file = OpenRegularFile(path);
  if (file == nullptr) {
    LogMessage("info string Error loading parameters file.\n");
    return;
  }
  char piece[kPieceBufferSize];
  int weightsRead = 0;
  while (std::fgets(piece, sizeof piece, file) != nullptr) weightsRead += ReadParamLine(piece) ? 1 : 0;
  std::fclose(file);
  // A file that names no weight is most likely not a parameter file at all.
  if (weightsRead == 0) {
    LogMessage("info string Error loading parameters file: no Param(name,value) line for a known weight.\n");
    return;
  }
  NoteWeightsChanged();
  LogMessage("info string parameters file successfully loaded\n");
}
