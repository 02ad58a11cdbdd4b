// Evaluation-layer internals shared by its source files.
#pragma once

#include <cstdint>

#include "eval/params.h"

// The level whose evaluation Evaluate runs (0, 1 or 2), set only by SelectEvalLevel.
extern int32_t currentEvalLevel;

// A weight read live from ParamTable.
inline int32_t Weight(int index) { return ParamTable[index].value; }
