// The limits every search of both drivers runs under: the time budget it
// starts with, the wall-clock time it has used, the probes' deadline, and the
// expansion cap.
#pragma once

#include <cstdint>

#include "core/time_manager.h"
#include "tree/node.h"
#include "search/search_control.h"
#include "tree/searchers.h"

// No search makes more expansions than this.
constexpr int kExpansionCap = 8000;

// Wall-clock milliseconds (NowMillis) since `startTime`.
int64_t ElapsedMillis(int64_t startTime);

// Arms the probes' deadline for a search with the budget TreeStartBudget gave:
// the probes are cut once the budget is spent. A depth-limited search runs to
// its expansion budget and gets no deadline, nor does one without a clock or
// one that ponders (until its ponderhit); a stop request still ends each.
void ArmSearchDeadline(CSearchControl& control, const SearchLimits& limits, int32_t timeBudget, int32_t depthLimit);

// True once a search that started at `startTime` has spent `timeBudget`
// milliseconds (as read from `now`): never for a search without a clock or
// while it ponders; after a ponderhit the budget counts from the ponderhit.
bool TimeBudgetSpent(const CSearchControl& control, const SearchLimits& limits, int64_t startTime,
                     int32_t timeBudget, int64_t now);

// True when the search must stop growing its tree: it was stopped (a stop
// request, or the probes' deadline passed), the expansion cap or the
// `go nodes` limit is passed, or the node pool has no room for another
// expansion.
bool GrowthMustEnd(const CSearchControl& control, CNodePool& pool, const SearchLimits& limits, int64_t expansionCount);

// True when the mate the root's value shows ends the search: every mate does,
// except that `go mate N` looks on for a shorter mate while the one its side
// to move knows takes more than N moves.
bool RootMateEndsSearch(const SearchLimits& limits, const CNode* root);
