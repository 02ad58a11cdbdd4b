// The named evaluation weights: one list gives their order (the index the
// terms read them by), their names in a parameter file and their built-in
// defaults. A new weight is one line of the list.
#pragma once

#include <array>
#include <cstdint>

// X(identifier, file name, default) for every weight, in index order: the
// identifier names the index kParam<identifier>. Runs of eight go by relative
// row + 1, runs of four by doubled count; the piece-square construction
// weights run X, Y, A, XEG, YEG, AEG for each kind from pawn to king.
#define QUILLMARE_EVAL_WEIGHTS(X) \
  X(Pawn, "_Pawn", 100) \
  X(Knight, "_Knight", 301) \
  X(Bishop, "_Bishop", 295) \
  X(Rook, "_Rook", 500) \
  X(Queen, "_Queen", 937) \
  X(PawnEG, "_PawnEG", 100) \
  X(KnightEG, "_KnightEG", 287) \
  X(BishopEG, "_BishopEG", 298) \
  X(RookEG, "_RookEG", 469) \
  X(QueenEG, "_QueenEG", 844) \
  X(BishopPair, "_BishopPair", 34) \
  X(BishopPairEG, "_BishopPairEG", 51) \
  X(BishopWO, "_BishopWO", 0) \
  X(BishopWOEG, "_BishopWOEG", 0) \
  X(RookPair, "_RookPair", 0) \
  X(RookPairEG, "_RookPairEG", 0) \
  X(QRR, "_Q_RR", 0) \
  X(QRREG, "_Q_RREG", 0) \
  X(RM, "_R_M", 0) \
  X(RMEG, "_R_MEG", 0) \
  X(MobKnight, "_MOBKNIGHT", 4) \
  X(MobKnightEG, "_MOBKNIGHTEG", 4) \
  X(BishopMobility, "BishopMobility", 5) \
  X(BishopMobilityEG, "BishopMobilityEG", 5) \
  X(RookMob, "RookMob", 1) \
  X(RookMobEG, "RookMobEG", 3) \
  X(SemiOpenFile, "SemiOpenFile", 10) \
  X(SemiOpenFileEG, "SemiOpenFileEG", 8) \
  X(OpenFile, "EvOpenFile", 19) \
  X(OpenFileEG, "EvOpenFileEG", 3) \
  X(RookTrap, "RookTrap", 51) \
  X(RookTrapEG, "RookTrapEG", 39) \
  X(SevenRank, "SevenRank", 16) \
  X(SevenRankEG, "SevenRankEG", -1) \
  X(QueenMob, "QueenMob", 1) \
  X(QueenMobEG, "QueenMobEG", 2) \
  X(KingOpen, "KingOpen", 0) \
  X(KingOpenEG, "KingOpenEG", 20) \
  X(PawnCov, "PawnCov", 0) \
  X(PawnCovEG, "PawnCovEG", 0) \
  X(DevelopFactor, "DevelopFactor", 11) \
  X(DevelopFactorEG, "DevelopFactorEG", 18) \
  X(DevelopAdvance, "DevelopAdvance", 0) \
  X(DevelopAdvanceEG, "DevelopAdvanceEG", 0) \
  X(Passed, "_Passed", 4) \
  X(PassedEG, "_PassedEG", 6) \
  X(Isolated1, "_Isolated1", 0) \
  X(Isolated2, "_Isolated2", -6) \
  X(Isolated3, "_Isolated3", -10) \
  X(Isolated4, "_Isolated4", -5) \
  X(Isolated5, "_Isolated5", 0) \
  X(Isolated6, "_Isolated6", 13) \
  X(Isolated7, "_Isolated7", 0) \
  X(Isolated8, "_Isolated8", 0) \
  X(IsolatedEG1, "_IsolatedEG1", 0) \
  X(IsolatedEG2, "_IsolatedEG2", -13) \
  X(IsolatedEG3, "_IsolatedEG3", -8) \
  X(IsolatedEG4, "_IsolatedEG4", -5) \
  X(IsolatedEG5, "_IsolatedEG5", 2) \
  X(IsolatedEG6, "_IsolatedEG6", 10) \
  X(IsolatedEG7, "_IsolatedEG7", 0) \
  X(IsolatedEG8, "_IsolatedEG8", 0) \
  X(Connected1, "_Connected1", 0) \
  X(Connected2, "_Connected2", 0) \
  X(Connected3, "_Connected3", 2) \
  X(Connected4, "_Connected4", 2) \
  X(Connected5, "_Connected5", 12) \
  X(Connected6, "_Connected6", 48) \
  X(Connected7, "_Connected7", 0) \
  X(Connected8, "_Connected8", 0) \
  X(ConnectedEG1, "_ConnectedEG1", 0) \
  X(ConnectedEG2, "_ConnectedEG2", -1) \
  X(ConnectedEG3, "_ConnectedEG3", 3) \
  X(ConnectedEG4, "_ConnectedEG4", 5) \
  X(ConnectedEG5, "_ConnectedEG5", 18) \
  X(ConnectedEG6, "_ConnectedEG6", 0) \
  X(ConnectedEG7, "_ConnectedEG7", 0) \
  X(ConnectedEG8, "_ConnectedEG8", 0) \
  X(Doubled1, "_Doubled1", -13) \
  X(Doubled2, "_Doubled2", -23) \
  X(Doubled3, "_Doubled3", -84) \
  X(Doubled4, "_Doubled4", 0) \
  X(DoubledEG1, "_DoubledEG1", -4) \
  X(DoubledEG2, "_DoubledEG2", -20) \
  X(DoubledEG3, "_DoubledEG3", -5) \
  X(DoubledEG4, "_DoubledEG4", 0) \
  X(BackPawn, "_BackPawn", 5) \
  X(BackPawnEG, "_BackPawnEG", 9) \
  X(Mayoria, "pn_Mayoria", -10) \
  X(MayoriaEG, "pn_MayoriaEG", 8) \
  X(BlockedBonus, "pn_BlockedBonus", 0) \
  X(BlockedBonusEG, "pn_BlockedBonusEG", 0) \
  X(BadBishop, "pn_BadBishop", 0) \
  X(BadBishopEG, "pn_BadBishopEG", 0) \
  X(XPawn, "_XPawn", -1) \
  X(YPawn, "_YPawn", 0) \
  X(APawn, "_APawn", 2) \
  X(XPawnEG, "_XPawnEG", -1) \
  X(YPawnEG, "_YPawnEG", 2) \
  X(APawnEG, "_APawnEG", -6) \
  X(XKnight, "_XKnight", 6) \
  X(YKnight, "_YKnight", 6) \
  X(AKnight, "_AKnight", 0) \
  X(XKnightEG, "_XKnightEG", 6) \
  X(YKnightEG, "_YKnightEG", 6) \
  X(AKnightEG, "_AKnightEG", 0) \
  X(XBishop, "_XBishop", 1) \
  X(YBishop, "_YBishop", 0) \
  X(ABishop, "_ABishop", 1) \
  X(XBishopEG, "_XBishopEG", 3) \
  X(YBishopEG, "_YBishopEG", -1) \
  X(ABishopEG, "_ABishopEG", 0) \
  X(XRook, "_XRook", 0) \
  X(YRook, "_YRook", 5) \
  X(ARook, "_ARook", 0) \
  X(XRookEG, "_XRookEG", -1) \
  X(YRookEG, "_YRookEG", 0) \
  X(ARookEG, "_ARookEG", 2) \
  X(XQueen, "_XQueen", 0) \
  X(YQueen, "_YQueen", 2) \
  X(AQueen, "_AQueen", 6) \
  X(XQueenEG, "_XQueenEG", 0) \
  X(YQueenEG, "_YQueenEG", 1) \
  X(AQueenEG, "_AQueenEG", 0) \
  X(XKing, "_XKing", -13) \
  X(YKing, "_YKing", -1) \
  X(AKing, "_AKing", 0) \
  X(XKingEG, "_XKingEG", 9) \
  X(YKingEG, "_YKingEG", 0) \
  X(AKingEG, "_AKingEG", 3) \
  X(PCentre3, "_PCentre3", -6) \
  X(PCentre, "_PCentre", 7) \
  X(PCentre5, "_PCentre5", 11) \
  X(PSecond, "_PSecond", -6) \
  X(KnightA1, "_KnightA1", 0) \
  X(KnightA1EG, "_KnightA1EG", 0) \
  X(SafetyN, "SafetyN", 17) \
  X(SafetyB, "SafetyB", 18) \
  X(SafetyR, "SafetyR", 0) \
  X(SafetyQ, "SafetyQ", 24) \
  X(SafetyK, "SafetyK", 0) \
  X(QUndefend, "QUndefend", 0) \
  X(RUndefend, "RUndefend", 0) \
  X(BUndefend, "BUndefend", 0) \
  X(NUndefend, "NUndefend", 6) \
  X(PUndefend, "PUndefend", 0) \
  X(EndFeatures, "_EndFeatures", 0)

enum ParamIndex : int {
#define QUILLMARE_PARAM_INDEX(identifier, name, value) kParam##identifier,
  QUILLMARE_EVAL_WEIGHTS(QUILLMARE_PARAM_INDEX)
#undef QUILLMARE_PARAM_INDEX
};

#define QUILLMARE_PARAM_ONE(identifier, name, value) +1
constexpr int kParamCount = 0 QUILLMARE_EVAL_WEIGHTS(QUILLMARE_PARAM_ONE);
#undef QUILLMARE_PARAM_ONE

// The names a parameter file gives the weights, by index.
inline constexpr std::array<const char*, kParamCount> kParamNames = {
#define QUILLMARE_PARAM_NAME(identifier, name, value) name,
    QUILLMARE_EVAL_WEIGHTS(QUILLMARE_PARAM_NAME)
#undef QUILLMARE_PARAM_NAME
};

// The built-in defaults of the weights, by index.
inline constexpr std::array<int16_t, kParamCount> kBuiltInParamValues = {
#define QUILLMARE_PARAM_VALUE(identifier, name, value) value,
    QUILLMARE_EVAL_WEIGHTS(QUILLMARE_PARAM_VALUE)
#undef QUILLMARE_PARAM_VALUE
};

// The piece-square construction block: six weights per kind from here.
constexpr int kParamPsqBase = kParamXPawn;
constexpr int kParamPsqPerKind = kParamXKnight - kParamXPawn;

// Index of the weight named exactly `name`, or -1.
int FindParam(const char* name);
