// Pieces both best-first drivers share: the time budget at the start of a
// search, tree reuse, child creation and the repetition test, the progress and
// best-move lines, and the small rules of the probe jobs.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "tree/node.h"
#include "tree/searchers.h"

// A tree value beyond this is a mate score: it ends the search at the root and
// loses one point per ply as it is carried up.
constexpr int kTreeMateBound = 31950;
// Milliseconds a search may take when no clock was given or a depth was given.
constexpr int kDefaultTimeBudget = 59985;
// Kept back from a given budget for the final output.
constexpr int kTimeReserve = 15;
// No search makes more expansions than this.
constexpr int kExpansionCap = 8000;
// The progress line shows at most this many moves of the principal variation.
constexpr int kPvMaxMoves = 21;
// Room for kPvMaxMoves move texts, each followed by a space.
constexpr int kPvTextSize = kPvMaxMoves * kNodeMoveTextSize + 1;
// Best-move text of a root without a legal move: the null move every GUI understands.
constexpr char kNullMoveText[] = "0000";
// Lowest tree value, below every score, as the start of a search over children.
constexpr int kBelowEveryScore = -999999;

// True for a tree value beyond kTreeMateBound on either side.
inline bool IsTreeMateValue(int value) { return value > kTreeMateBound || value < -kTreeMateBound; }

// A child's value (or bound) as its parent's mover sees it: negated, and a mate
// one ply further away, so that a mate keeps its distance all the way up and a
// nearer mate always ranks above a farther one. A value of 32000 - k means a
// mate k plies below the node. The "no value" marks (999999) pass unchanged.
inline int ParentValue(int childValue) {
  const int value = -childValue;
  if (value > kTreeMateBound && value <= kMateScore) return value - 1;
  if (value < -kTreeMateBound && value >= -kMateScore) return value + 1;
  return value;
}

// Closes a node that repeats an earlier position: a draw, with both bounds 0.
void CloseAsRepetition(CNode* node);

// --- start of a search -------------------------------------------------------

// The budget a search actually uses: a depth limit or no budget at all give
// kDefaultTimeBudget; a budget above kTimeReserve loses the reserve; anything
// else is kept as it is.
int32_t StartTimeBudget(int32_t timeBudget, int32_t depthLimit);

// Wall-clock milliseconds (NowMillis) since `startTime`, in 32 bits.
int32_t ElapsedMillis(int64_t startTime);

// True once a search that started at `startTime` has spent `timeBudget`
// milliseconds (as read from `now`): never for a search without a clock or
// while it ponders; after a ponderhit the budget counts from the ponderhit.
bool TimeBudgetSpent(const CSearchLimits& limits, int64_t startTime, int32_t timeBudget, int64_t now);

// True when the search must stop growing its tree: it was stopped (a stop
// request, or the probes' deadline passed), the expansion cap or the `go nodes` limit is passed, or the node pool has no
// room for another expansion.
bool GrowthMustEnd(const CSearchLimits& limits, int64_t expansionCount);

// Makes the root of this search currentRoot. When the position occurs below
// the old root in an expanded node (one with a visit count that is not a
// closed leaf; and, if `requireChildren`, one with children), that node is
// kept with its subtree and everything else is released; the result is then
// true. Otherwise the whole old tree is released,
// a new unexpanded root holding `rootFen` becomes currentRoot, and the result
// is false: the caller expands it.
bool ReuseOrCreateRoot(const char* rootFen, bool requireChildren);

// Arms the probes' deadline for a search with the budget StartTimeBudget gave:
// the probes are cut once the budget is spent. A depth-limited search runs to
// its expansion budget and gets no deadline, nor does one without a clock or
// one that ponders (until its ponderhit); a stop request still ends each.
void ArmSearchDeadline(const CSearchLimits& limits, int32_t timeBudget, int32_t depthLimit);

// True when the mate the root's value shows ends the search: every mate does,
// except that `go mate N` looks on for a shorter mate while the one its side
// to move knows takes more than N moves.
bool RootMateEndsSearch(const CSearchLimits& limits, const CNode* root);

// --- growing the tree ----------------------------------------------------------

// True when the node's position already occurred on the way to it: at one of
// its ancestors (parent upwards), or in the game history (newest first).
bool IsRepetition(const CNode* node);

// Creates one child per legal move of `node`, in generation order, and sets
// the node's `status` to their number. `board` must hold the node's position;
// it holds it again afterwards. Each child gets its side to move, move, move
// text and position, `optimistic` 999999, `pessimistic` the node's
// `optimistic`, and `resolved` 0; its value is left for the caller.
int CreateChildren(CBoard& board, CNode* node);

// --- an expansion cut by the deadline --------------------------------------------

// True when a child handed to the workers came back without its value: the
// deadline (or a stop) cut the expansion while its probes ran.
bool ChildValuesMissing(const CNode* node);

// Takes back an expansion that was cut: the children go back to the pool and
// the node is the leaf it was, with its value and `visits` count, so the tree
// holds only values of complete probes.
void UndoExpansion(CNode* node, int32_t visits);

// The root's expansion cannot be taken back, since the move is chosen among its
// children: every child whose probe was cut is valued by a quiescence search
// instead (mate and stalemate tested first), a fraction of a millisecond for
// all of them; these searches are not cut. `board` is the driver's board.
void ValueCutChildren(CBoard& board, CNode* node);

// --- output -------------------------------------------------------------------

// Follows BestChild from the root for at most kPvMaxMoves moves, writing each
// move text and a space into `text` (kPvTextSize characters). Returns the
// number of moves.
int PrincipalVariation(const CNode* root, char* text);

// One progress line: `score` is the value of a root move, shown as "mate N"
// when it is a mate score and as "cp N" otherwise; depth and selective depth
// are both `pvMoves`, nodes is `expansions`.
void PrintProgressLine(int score, int pvMoves, int32_t expansions, int64_t startTime, const char* pv);

// The progress line of the tree: scored by `scoreNode` (0 when there is none),
// with the principal variation from `root`.
void PrintTreeProgress(const CNode* root, const CNode* scoreNode, int32_t expansions, int64_t startTime);

// When the root has no child (checkmate or stalemate at the root): prints the
// progress line scored -32000 or 0 with an empty variation, then
// "bestmove 0000", leaves "0000" in `bestMoveText` and returns true.
// Otherwise prints nothing and returns false.
bool AnswerNoLegalMove(CBoard& board, const CNode* root, int32_t expansions, int64_t startTime, char* bestMoveText);

// The final step: the move of BestChild of the root into `bestMoveText`
// (12 characters) and the "bestmove" line.
void AnnounceBestMove(CBoard& board, const CNode* root, char* bestMoveText);

// --- probe jobs ---------------------------------------------------------------

// Probe depth of a child when none is set: deeper when its parent has few
// legal moves.
int AutomaticProbeDepth(int parentLegalMoves);

// Optimistic bound from a null-move probe result: mate scores are squeezed
// into a band above ordinary scores so that they still rank first.
int CompressNullMoveBound(int score);
