// The cheapest probe: static evaluation plus what the side to move can win by
// capturing now, minus what it stands to lose. A side in check searches instead.
#include "search/search_internal.h"

int CSearchContext::QuietEval() {
  if (position.InCheck()) {
    ClearKeyHistory();
    return FixedDepthSearch(1, -search::kProbeInfinity, search::kProbeInfinity);
  }
  return evaluator.QuietScore(position);
}
