// The 147 named evaluation weights, the parameter file, and the tables derived
// from the weights (material values, passed-pawn bonus, piece-square table).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

constexpr int kParamCount = 147;

struct ParamEntry {
  const char* name;
  int16_t value;
};

// Process-wide weights, read by index (see the Param* indexes below).
extern ParamEntry ParamTable[kParamCount];
// The built-in defaults of the weights, whatever has been loaded since.
extern const std::array<int16_t, kParamCount> kBuiltInParamValues;

// Index of the entry named exactly `name`, or -1.
int FindParam(const char* name);

// Reads Param(name,value) lines from a file; says in an info string line
// whether it loaded any weight.
void LoadParamFile(const char* path);

// Copies of entries 0-9: five middle-game piece values then five end-game ones.
extern int32_t MaterialWeights[10];
// Passed-pawn bonus by relative row: [0] middle game, [1] end game.
extern int32_t PassedBonus[2][8];

// Counts the changes of the weights and of the tables built from them. An
// evaluation cache is valid only under the count it was filled with, so
// whoever writes a weight calls NoteWeightsChanged (loading a parameter file
// and selecting a level do).
extern std::atomic<uint32_t> weightGeneration;
inline uint32_t WeightGeneration() { return weightGeneration.load(std::memory_order_relaxed); }
void NoteWeightsChanged();

void BuildParamTables();
void BuildFixedTables();
// Sets the current evaluation (0, 1, 2; anything else 0) and rebuilds the tables.
void SelectEvalLevel(int level);
// The level whose evaluation is current (0, 1 or 2).
int CurrentEvalLevel();

// Indexes of the weights in ParamTable. Runs of eight (by relative row + 1) and
// four (by doubled count) start at their first entry; the piece-square
// construction weights run X, Y, A, XE, YE, AE per kind from kParamPsqBase.
enum ParamIndex : int {
  kParamPawn = 0, kParamKnight = 1, kParamBishop = 2, kParamRook = 3, kParamQueen = 4,
  kParamPawnEG = 5, kParamKnightEG = 6, kParamBishopEG = 7, kParamRookEG = 8, kParamQueenEG = 9,
  kParamBishopPair = 10, kParamBishopPairEG = 11,
  kParamBishopWO = 12, kParamBishopWOEG = 13,
  kParamRookPair = 14, kParamRookPairEG = 15,
  kParamQRR = 16, kParamQRREG = 17,
  kParamRM = 18, kParamRMEG = 19,
  kParamMobKnight = 20, kParamMobKnightEG = 21,
  kParamBishopMobility = 22, kParamBishopMobilityEG = 23,
  kParamRookMob = 24, kParamRookMobEG = 25,
  kParamSemiOpenFile = 26, kParamSemiOpenFileEG = 27,
  kParamOpenFile = 28, kParamOpenFileEG = 29,
  kParamRookTrap = 30, kParamRookTrapEG = 31,
  kParamSevenRank = 32, kParamSevenRankEG = 33,
  kParamQueenMob = 34, kParamQueenMobEG = 35,
  kParamKingOpen = 36, kParamKingOpenEG = 37,
  kParamPawnCov = 38, kParamPawnCovEG = 39,
  kParamDevelopFactor = 40, kParamDevelopFactorEG = 41,
  kParamDevelopAdvance = 42, kParamDevelopAdvanceEG = 43,
  kParamPassed = 44, kParamPassedEG = 45,
  kParamIsolated1 = 46, kParamIsolatedEG1 = 54,
  kParamConnected1 = 62, kParamConnectedEG1 = 70,
  kParamDoubled1 = 78, kParamDoubledEG1 = 82,
  kParamBackPawn = 86, kParamBackPawnEG = 87,
  kParamMayoria = 88, kParamMayoriaEG = 89,
  kParamBlockedBonus = 90, kParamBlockedBonusEG = 91,
  kParamBadBishop = 92, kParamBadBishopEG = 93,
  kParamPsqBase = 94,
  kParamPCentre3 = 130, kParamPCentre = 131, kParamPCentre5 = 132, kParamPSecond = 133,
  kParamKnightA1 = 134, kParamKnightA1EG = 135,
  kParamSafetyN = 136, kParamSafetyB = 137, kParamSafetyR = 138, kParamSafetyQ = 139, kParamSafetyK = 140,
  kParamQUndefend = 141, kParamRUndefend = 142, kParamBUndefend = 143, kParamNUndefend = 144,
  kParamPUndefend = 145,
  kParamEndFeatures = 146,
};
// Weights per kind in the piece-square construction block (X, Y, A, XE, YE, AE).
constexpr int kParamPsqPerKind = 6;
