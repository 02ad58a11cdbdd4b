// A tree that recycles itself within Hash: once the node pool is full, a
// search without a depth frees the subtrees it is least likely to select
// again and turns their tops back into valued leaves, which it may expand
// again later.
//
// The rule: a sweep walks the tree in depth-first order, a bounded number of
// nodes at a time, and takes back the children of every expanded node whose
// visit count is at most a threshold (few visits: far from the principal
// lines, where the counts collect). The threshold starts at 1 and doubles
// after every sweep that did not free enough. Never freed: the root, its
// children, the nodes of the principal line (the best child of the root, its
// best child, and so on) and any node with an expansion in flight at it or
// below it (the workers' probes stay untouched).
#pragma once

#include <cstdint>

#include "tree/node.h"
#include "search/search_control.h"

// Free nodes MakeRoom leaves when it runs: enough for a run of expansions, so
// that the sweep runs now and then and not before every expansion.
int64_t RecycleTarget(const CNodePool& pool);

// Frees subtrees of the pool's current tree until `wanted` nodes are free, in
// steps of a bounded number of nodes looked at (a stop of `control` ends it
// between two steps); false when the whole tree was
// swept at every threshold without room enough (all that is left is
// protected). `counts` says what the visit counts mean to the driver.
bool MakeRoom(const CSearchControl& control, CNodePool& pool, RecycleCounts counts, int64_t wanted);
