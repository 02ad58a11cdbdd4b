// The quickest legal choice: every legal root move valued one ply deep by the
// quiet evaluation, no search. What a search answers with when its clock
// cannot hold a search (Move Overhead leaves it no budget), and what a root
// expansion cut by the clock values its remaining children with.
#pragma once

#include <cstdint>
#include <span>

#include "board/position.h"
#include "search/search_context.h"

// The value of the context's position for the side that moved into it: a mate
// or a stalemate as such (kMateScore: the mover has mated), otherwise minus
// the quiet evaluation of the side to move (the static evaluation when it is
// in check). A handful of microseconds.
int QuickValue(CSearchContext& context);

struct QuickChoice {
  Move move = kNoMove;  // kNoMove: the root has no legal move (among `allowed`)
  int value = 0;        // QuickValue of the position after it
  int64_t positions = 0;  // positions valued
};

// The legal move of `root` (one of `allowed` when that is not empty) whose
// QuickValue is highest, the earliest of equals in the generator's order;
// valued with `context`'s evaluator.
QuickChoice QuickOnePlyChoice(CSearchContext& context, const CPosition& root, std::span<const Move> allowed = {});
