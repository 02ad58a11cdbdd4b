// Score markers every layer shares: the mate score and the "no value" mark.
#pragma once

// A side that is mated scores -kMateScore; scores near it carry a distance to mate.
constexpr int kMateScore = 32000;
// Marks a value or bound that is not known yet.
constexpr int kNoValue = 999999;
