// What the drivers print: the progress line of the tree, scored by a node and
// followed by its principal variation, and the final best-move line.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "core/output.h"
#include "core/wdl.h"
#include "tree/node.h"

// The progress line shows at most this many moves of the principal variation.
constexpr int kPvMaxMoves = 21;
// Room for kPvMaxMoves move texts, each followed by a space.
constexpr int kPvTextSize = kPvMaxMoves * kNodeMoveTextSize + 1;
// Best-move text of a root without a legal move: the null move every GUI understands.
constexpr char kNullMoveText[] = "0000";

// A search without a depth limit prints a progress line at least this often.
constexpr int64_t kProgressIntervalMs = 1000;

// When a driver prints its next progress line: whenever the best root move
// changes and, in a search without a depth limit (`periodic`), also once
// kProgressIntervalMs have passed since the last line, so that a long search
// never goes quiet. A depth-limited search prints the same lines on every run.
class CProgressPacer {
 public:
  explicit CProgressPacer(bool periodic) : periodic_(periodic), printedAt_(periodic ? NowMillis() : 0) {}
  // True when a line is due for the best root move `best`.
  bool Due(const CNode* best) const {
    return best != reported_ || (periodic_ && NowMillis() - printedAt_ >= kProgressIntervalMs);
  }
  // A line for `best` has been printed.
  void Printed(const CNode* best) {
    reported_ = best;
    if (periodic_) printedAt_ = NowMillis();
  }
  // The best root move of the last line; null before the first.
  const CNode* Reported() const { return reported_; }
  bool Periodic() const { return periodic_; }

 private:
  bool periodic_;
  int64_t printedAt_;
  const CNode* reported_ = nullptr;
};

// Follows BestChild from the root for at most kPvMaxMoves moves, writing each
// move text and a space into `text` (kPvTextSize characters). Returns the
// number of moves.
int PrincipalVariation(const CNode* root, char* text);

// One progress line: `score` is the value of a root move, shown as "mate N"
// when it is a mate score and as "cp N" otherwise; depth and selective depth
// are both `pvMoves`, nodes is `expansions`. A `multiPvRank` above 0 puts
// "multipv <rank>" first; a `wdl` puts " wdl W D L" right after the score.
void PrintProgressLine(int score, int pvMoves, int64_t expansions, int64_t startTime, const char* pv,
                       int multiPvRank = 0, const Wdl* wdl = nullptr);

// The most lines option MultiPV asks for, and its default.
constexpr int kMaxMultiPv = 64;
constexpr int kDefaultMultiPv = 1;

// The progress line of the tree: scored by `scoreNode` (0 when there is none),
// with the principal variation from `root`. With `multiPv` above 1, one line
// for each of the `multiPv` best root moves ("info multipv k ..."): the first
// for `scoreNode` and the principal variation, the others in the order
// BestChild ranks the root's children (value, then optimistic bound, then the
// earlier child), each with its own line below it. With `showWdl` (option
// UCI_ShowWDL) every line gives the chances its score means at the root's
// material: " wdl W D L" after the score.
void PrintTreeProgress(const CNode* root, const char* rootText, const CNode* scoreNode, int64_t expansions, int64_t startTime,
                       int multiPv = kDefaultMultiPv, bool showWdl = false);

// The root's children in the order BestChild ranks them, at most `most` of
// them, into `ranked`; `first` (when not null) comes first whatever its rank.
// Children without a value yet are left out. Returns how many were written.
int RankRootMoves(const CNode* root, const CNode* first, const CNode** ranked, int most);

// When the root has no child (checkmate or stalemate at the root): prints the
// progress line scored -32000 or 0 with an empty variation, then
// "bestmove 0000", leaves "0000" in `bestMoveText` and returns true.
// Otherwise prints nothing and returns false. With `showWdl` the line says
// " wdl 0 0 1000" or " wdl 0 1000 0".
bool AnswerNoLegalMove(CPosition& board, const char* rootText, const CNode* root, int64_t expansions, int64_t startTime, char* bestMoveText,
                       bool showWdl = false);

// The final step: the move of BestChild of the root into `bestMoveText`
// (12 characters) and the "bestmove" line. With `withPonder` (option Ponder)
// the line names the tree's best reply to it too, "bestmove X ponder Y",
// when the tree holds one.
void AnnounceBestMove(const CNode* root, char* bestMoveText, bool withPonder = false);
