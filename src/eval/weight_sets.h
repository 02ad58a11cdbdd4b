// The two built-in sets of evaluation weights: the engine's own defaults
// (Mode exact) and the fitted set that Mode strong plays with.
#pragma once

enum class WeightSet { kBuiltIn, kStrong };

// Writes every weight of `set` into ParamTable and rebuilds the tables derived
// from them at the current evaluation level. A parameter file loaded later
// still replaces what it names.
void LoadWeightSet(WeightSet set);
