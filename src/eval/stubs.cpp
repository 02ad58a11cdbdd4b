// Placeholder definitions, removed one by one as the real ones land.
#include "board/board.h"
#include "eval/params.h"

int CBoard::Evaluate() { return 0; }
int CBoard::EvaluateLevel0() { return 0; }
int CBoard::EvaluateLevel1() { return 0; }
int CBoard::EvaluateLevel2() { return 0; }
void CBoard::EvalMaterial() {}
void CBoard::EvalPawns() {}
void CBoard::EvalDevelopment() {}
void CBoard::EvalBishopMobility() {}
void CBoard::EvalRooks() {}
void CBoard::EvalQueenMobility() {}
void CBoard::EvalKingSafety() {}
void CBoard::BuildAttackMaps() {}
int CBoard::BestCaptureGain() const { return 0; }
int CBoard::ThreatPenalty() const { return 0; }
