// Placeholder definitions, removed one by one as the real ones land.
#include "board/board.h"
#include "eval/params.h"

void CBoard::BuildAttackMaps() {}
int CBoard::BestCaptureGain() const { return 0; }
int CBoard::ThreatPenalty() const { return 0; }
