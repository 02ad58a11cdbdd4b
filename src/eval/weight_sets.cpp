// The built-in weight sets. The strong set differs from the defaults in the
// middle-game weights fitted to 9000 self-play games (params/tuned.txt);
// every other weight is the default.
#include "eval/weight_sets.h"

#include <cstdint>

#include "eval/eval_weights.h"

namespace {

struct ChangedWeight {
  ParamIndex index;
  int16_t value;
};

// The weights of the strong set that are not the defaults.
constexpr ChangedWeight kStrongChanges[] = {
    {kParamPawn, 113}, {kParamKnight, 296}, {kParamBishop, 294}, {kParamRook, 453},
    {kParamQueen, 979}, {kParamBishopPair, 50}, {kParamBishopWO, 3}, {kParamQRR, 42},
    {kParamRM, 24}, {kParamBishopMobility, 3}, {kParamSemiOpenFile, 16}, {kParamOpenFile, 34},
    {kParamRookTrap, 53}, {kParamSevenRank, 11}, {kParamQueenMob, 2}, {kParamKingOpen, -4},
    {kParamPawnCov, 8}, {kParamDevelopFactor, 4}, {kParamDevelopAdvance, -1}, {kParamPassed, 7},
    {kParamIsolated2, -15}, {kParamIsolated3, -16}, {kParamIsolated4, -9}, {kParamIsolated5, -10},
    {kParamIsolated6, 20}, {kParamConnected2, 4}, {kParamConnected3, 10}, {kParamConnected4, 12},
    {kParamConnected6, 58}, {kParamDoubled1, -20}, {kParamDoubled2, -24}, {kParamBackPawn, -4},
    {kParamMayoria, -12}, {kParamXPawn, -10}, {kParamYPawn, -4}, {kParamAPawn, 13},
    {kParamYKnight, 11}, {kParamAKnight, 2}, {kParamXBishop, 2}, {kParamYBishop, 6},
    {kParamABishop, 2}, {kParamXRook, 1}, {kParamYRook, 2}, {kParamARook, -1},
    {kParamXQueen, -1}, {kParamYQueen, 13}, {kParamAQueen, 8}, {kParamXKing, -38},
    {kParamYKing, -20}, {kParamAKing, 18}, {kParamPCentre3, 8}, {kParamPCentre, 27},
    {kParamPSecond, 3}, {kParamQUndefend, -9}, {kParamRUndefend, 1}, {kParamBUndefend, 5},
    {kParamNUndefend, 7}, {kParamPUndefend, -2},
};

}  // namespace

void CEvalWeights::LoadSet(WeightSet set) {
  std::array<int16_t, kParamCount> values = kBuiltInParamValues;
  if (set == WeightSet::kStrong)
    for (const ChangedWeight& weight : kStrongChanges) values[weight.index] = weight.value;
  SetAll(values);
}
