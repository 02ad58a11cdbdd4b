// The two built-in sets of evaluation weights: the engine's own defaults
// (Mode exact) and the fitted set that Mode strong plays with.
// CEvalWeights::LoadSet puts one in force; a parameter file loaded later still
// replaces what it names.
#pragma once

enum class WeightSet { kBuiltIn, kStrong };
