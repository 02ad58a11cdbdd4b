// The 147 named evaluation weights, the parameter file, and the tables derived
// from the weights (material values, passed-pawn bonus, piece-square table).
#pragma once

#include <cstdint>

constexpr int kParamCount = 147;

struct ParamEntry {
  const char* name;
  int16_t value;
};

// Process-wide weights, read by index (see the Param* indexes below).
extern ParamEntry ParamTable[kParamCount];

// Index of the entry named exactly `name`, or -1.
int FindParam(const char* name);

// Reads Param(name,value) lines from a file; prints one of two console lines.
void LoadParamFile(const char* path);

// Copies of entries 0-9: five middle-game piece values then five end-game ones.
extern int32_t MaterialWeights[10];
// Passed-pawn bonus by relative row: [0] middle game, [1] end game.
extern int32_t PassedBonus[2][8];

void BuildParamTables();
void BuildFixedTables();
// Sets the current evaluation (0, 1, 2; anything else 0) and rebuilds the tables.
void SelectEvalLevel(int level);
// The level whose evaluation is current (0, 1 or 2).
int CurrentEvalLevel();
