// How both best-first drivers grow the tree: the root of a search (a reused
// subtree or a new node), the children of an expanded node, and the
// repetition test.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/eval_weights.h"
#include "search/search_stop.h"
#include "tree/game_history.h"
#include "tree/node.h"
#include "tree/searchers.h"

// --- the root of a search ------------------------------------------------------

// Makes the root of this search the pool's currentRoot. When the position occurs below
// the old root in an expanded node (one with a visit count that is not a
// closed leaf; and, if `requireChildren`, one with children), that node is
// kept with its subtree and everything else is released; the result is then
// true. Otherwise the whole old tree is released,
// a new unexpanded root holding `rootFen` becomes currentRoot, and the result
// is false: the caller expands it. With `releaseLater` what is released waits
// (CNodePool::ReleaseLater) until the caller has answered.
bool ReuseOrCreateRoot(CNodePool& pool, const char* rootFen, bool requireChildren, bool releaseLater = false);

// --- growing the tree ----------------------------------------------------------

// Closes a node that repeats an earlier position: a draw, with both bounds 0.
void CloseAsRepetition(CNode* node);

// True when the node's position already occurred on the way to it: at one of
// its ancestors (parent upwards), or in the game history (newest first).
bool IsRepetition(const CNodePool& pool, const CNode* node, const CGameHistory& history);

// Creates one child per legal move of `node` that `allowed` allows (every
// one without it), in generation order, and sets
// the node's `status` to their number, taking the nodes from `pool`. `board` must hold the node's position;
// it holds it again afterwards. Each child gets its side to move, key, move
// and move text, `optimistic` 999999, `pessimistic` the node's
// `optimistic`, and `resolved` 0; its value is left for the caller.
int CreateChildren(CNodePool& pool, CPosition& board, CNode* node, const RootMoves* allowed = nullptr);

// --- an expansion cut by the deadline --------------------------------------------

// True when a child handed to the workers came back without its value: the
// deadline (or a stop) cut the expansion while its probes ran.
bool ChildValuesMissing(const CNode* node);

// Takes back an expansion that was cut: the children go back to the pool and
// the node is the leaf it was, with its value and `visits` count, so the tree
// holds only values of complete probes.
void UndoExpansion(CNodePool& pool, CNode* node, int64_t visits);

// The root's expansion cannot be taken back, since the move is chosen among its
// children: every child whose probe was cut is valued by a quiescence search
// instead (mate and stalemate tested first), usually a fraction of a
// millisecond for all of them, but many milliseconds in a position full of
// captures. Until `answerBy` (NowMillis; the answer's deadline on a short
// clock) nothing cuts these searches; from then on, and for a search cut
// there, a child gets its QuickValue (search/quick_choice.h) instead.
void ValueCutChildren(const CNodePool& pool, CNode* node, const CEvalWeights& weights,
                      int64_t answerBy = search::kNoDeadline);

// Settles an expansion once every probe of its children is in. One whose
// probes the deadline or a stop cut is taken back below the root (false: the
// node is the leaf it was, with `visitsBefore`); at the root the cut children
// are valued as ValueCutChildren says instead. True when the node keeps its children.
bool KeepExpansion(CNodePool& pool, const CEvalWeights& weights, CNode* node, int64_t visitsBefore,
                   int64_t answerBy = search::kNoDeadline);
