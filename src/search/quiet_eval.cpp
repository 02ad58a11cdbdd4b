// The cheapest probe: static evaluation plus what the side to move can win by
// capturing now, minus what it stands to lose. A side in check searches instead.
#include "board/board.h"
#include "search/search_internal.h"

int CBoard::QuietEval() {
  if (InCheck()) {
    ClearKeyHistory();
    return FixedDepthSearch(1, -search::kProbeInfinity, search::kProbeInfinity);
  }
  const int score = search::FromSideToMove(*this, Evaluate());
  BuildAttackMaps();
  return score + BestCaptureGain() - ThreatPenalty();
}
