// Score markers every layer shares: the mate score and the "no value" mark.
#pragma once

// A side that is mated scores -kMateScore; scores near it carry a distance to mate.
constexpr int kMateScore = 32000;
// The one mate rule of the probes and the tree: a score beyond this bound on
// either side (up to kMateScore) is a mate, kMateScore less the plies to it.
constexpr int kMateBound = 31950;

// True for a mate score for either side.
inline bool IsMateScore(int score) {
  return (score > kMateBound && score <= kMateScore) || (score < -kMateBound && score >= -kMateScore);
}
// Marks a value or bound that is not known yet.
constexpr int kNoValue = 999999;
