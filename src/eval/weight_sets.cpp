// The built-in weight sets. The strong set differs from the defaults in the
// middle-game weights fitted to 9000 self-play games (params/tuned.txt);
// every other weight is the default.
#include "eval/weight_sets.h"

#include <cstdint>

#include "eval/params.h"

namespace {

struct NamedWeight {
  const char* name;
  int16_t value;
};

// The weights of the strong set that are not the defaults.
constexpr NamedWeight kStrongChanges[] = {
    {"_Pawn", 113}, {"_Knight", 296}, {"_Bishop", 294}, {"_Rook", 453},
    {"_Queen", 979}, {"_BishopPair", 50}, {"_BishopWO", 3}, {"_Q_RR", 42},
    {"_R_M", 24}, {"BishopMobility", 3}, {"SemiOpenFile", 16}, {"EvOpenFile", 34},
    {"RookTrap", 53}, {"SevenRank", 11}, {"QueenMob", 2}, {"KingOpen", -4},
    {"PawnCov", 8}, {"DevelopFactor", 4}, {"DevelopAdvance", -1}, {"_Passed", 7},
    {"_Isolated2", -15}, {"_Isolated3", -16}, {"_Isolated4", -9}, {"_Isolated5", -10},
    {"_Isolated6", 20}, {"_Connected2", 4}, {"_Connected3", 10}, {"_Connected4", 12},
    {"_Connected6", 58}, {"_Doubled1", -20}, {"_Doubled2", -24}, {"_BackPawn", -4},
    {"pn_Mayoria", -12}, {"_XPawn", -10}, {"_YPawn", -4}, {"_APawn", 13},
    {"_YKnight", 11}, {"_AKnight", 2}, {"_XBishop", 2}, {"_YBishop", 6},
    {"_ABishop", 2}, {"_XRook", 1}, {"_YRook", 2}, {"_ARook", -1},
    {"_XQueen", -1}, {"_YQueen", 13}, {"_AQueen", 8}, {"_XKing", -38},
    {"_YKing", -20}, {"_AKing", 18}, {"_PCentre3", 8}, {"_PCentre", 27},
    {"_PSecond", 3}, {"QUndefend", -9}, {"RUndefend", 1}, {"BUndefend", 5},
    {"NUndefend", 7}, {"PUndefend", -2},
};

}  // namespace

void LoadWeightSet(WeightSet set) {
  for (int i = 0; i < kParamCount; ++i) ParamTable[i].value = kBuiltInParamValues[i];
  if (set == WeightSet::kStrong) {
    for (const NamedWeight& weight : kStrongChanges) {
      const int index = FindParam(weight.name);
      if (index >= 0) ParamTable[index].value = weight.value;
    }
  }
  NoteWeightsChanged();
  SelectEvalLevel(CurrentEvalLevel());
}
