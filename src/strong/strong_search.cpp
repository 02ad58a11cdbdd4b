// The full-width search of `Mode strong`; see strong_search.h.
#include "strong/strong_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/captures.h"
#include "board/geometry.h"
#include "board/slider_reach.h"
#include "core/invariant.h"
#include "eval/endgame.h"
#include "eval/see.h"
#include "search/search_stop.h"

namespace {

constexpr int kInfinity = kMateScore + 1;
// The static evaluation of a side in check is not known.
constexpr int kNoEval = -kMateScore - 100;
constexpr int kTempo = 10;
constexpr int kNodesBetweenClockLooks = 1024;
// The first iteration looks at the clock's own limit more often: it is the
// one a short clock must not outlast, and its first nodes are slow (the
// table's pages are met for the first time).
constexpr int kFirstIterationNodesBetweenLooks = 128;

// Move ordering bands.
constexpr int kTableMoveScore = 1 << 30;
constexpr int kGoodCaptureScore = 1 << 28;
constexpr int kKillerScore = 1 << 27;
constexpr int kBadCaptureScore = -(1 << 26);
constexpr int kUnderPromotionScore = -(1 << 27);
constexpr int kHistoryLimit = 16384;

struct ReductionTable {
  int8_t r[64][64];
};

ReductionTable BuildReductions() {
  ReductionTable t{};
  for (int d = 1; d < 64; ++d)
    for (int m = 1; m < 64; ++m) t.r[d][m] = static_cast<int8_t>(0.75 + std::log(d) * std::log(m) / 2.25);
  return t;
}
const ReductionTable kReductions = BuildReductions();

// The piece-square ordinal of every piece code, by table.
constexpr std::array<uint8_t, 256> BuildOrdinals() {
  std::array<uint8_t, 256> t{};
  for (int kind : {kPawn, kKnight, kBishop, kRook, kQueen, kKing})
    for (int colour : {kWhite, kBlack}) t[kind | colour] = static_cast<uint8_t>(PieceOrdinal(kind | colour));
  return t;
}
constexpr std::array<uint8_t, 256> kOrdinalOfCode = BuildOrdinals();

int Reduction(int depth, int moveNumber) { return kReductions.r[std::min(depth, 63)][std::min(moveNumber, 63)]; }

// Mate scores carry their distance from the root; the table keeps them as a
// distance from the node that stores them.
int ValueToTable(int value, int ply) {
  if (value >= kStrongMateBound) return value + ply;
  if (value <= -kStrongMateBound) return value - ply;
  return value;
}
int ValueFromTable(int value, int ply) {
  if (value >= kStrongMateBound) return value - ply;
  if (value <= -kStrongMateBound) return value + ply;
  return value;
}

// True when a stored bound settles the node for the window (alpha, beta).
bool BoundSettles(uint8_t bound, int value, int alpha, int beta) {
  return bound == CStrongTable::kExact || (bound == CStrongTable::kLower && value >= beta) ||
         (bound == CStrongTable::kUpper && value <= alpha);
}

// The bound a node's result is stored as: above the window a lower bound, a
// raised alpha exact, otherwise an upper bound.
uint8_t BoundOf(int bestScore, int alphaIn, int alpha, int beta) {
  return bestScore >= beta ? CStrongTable::kLower : alpha > alphaIn ? CStrongTable::kExact : CStrongTable::kUpper;
}

bool IsCaptureMove(const CPosition& position, Move move) {
  // A Chess960 king may castle onto its own rook's cell: that takes nothing.
  return (position.Cells()[ToCell(move)] != kEmpty && !IsCastling(move)) || IsEnPassant(move);
}

int NonPawnMen(const CPosition& position, Colour side) { return PieceCount(position, side); }




}  // namespace

// --- the search -------------------------------------------------------------

CStrongSearch::CStrongSearch(CStrongTable& table, const CEvalWeights& weights)
    : table_(&table), evaluator_(weights), continuation_(std::make_unique<int16_t[]>(kContinuationSize)) {
  ForgetHistories();
}

int16_t* CStrongSearch::ContinuationBlock(int ply, int back) {
  if (ply < back) return nullptr;
  const Frame& before = frames_[ply - back];
  if (before.move == kNoMove) return nullptr;
  return &continuation_[(before.movedPiece * 64 + ToSquare(before.move)) * 12 * 64];
}

int CStrongSearch::QuietScore(Move move, int16_t* const blocks[2]) {
  int score = HistoryOf(move);
  const int index = kOrdinalOfCode[position_.Cells()[FromCell(move)] & 0xFF] * 64 + ToSquare(move);
  for (int back = 0; back < 2; ++back)
    if (blocks[back] != nullptr) score += blocks[back][index];
  return score;
}

void CStrongSearch::Forget() {
  table_->Clear();
  ForgetHistories();
}

void CStrongSearch::ForgetHistories() {
  std::memset(history_, 0, sizeof(history_));
  std::memset(counterMoves_, 0, sizeof(counterMoves_));
  std::fill(continuation_.get(), continuation_.get() + kContinuationSize, int16_t{0});
}

uint64_t CStrongSearch::Key() const { return position_.FullKey(); }

int CStrongSearch::StaticEval(const CPosition& position, int halfmoves, const SliderReach* reach) {
  int score;
  if (network_ != nullptr) {
    // The search's own position by its accumulators; any other by a refresh.
    // The network scores the side to move, its turn included.
    const int own = &position == &position_ ? accumulators_.Evaluate(position)
                                            : nnue::EvaluatePosition(*network_, position);
    // The checked builds score every position a second time from its men.
    QUILLMARE_ASSERT(own == nnue::EvaluatePosition(*network_, position));
    score = FromSideToMove(position, AdjustForEndgame(position, FromSideToMove(position, own)));
  } else {
    const int raw = reach != nullptr ? evaluator_.Evaluate(position, *reach) : evaluator_.Evaluate(position);
    score = FromSideToMove(position, AdjustForEndgame(position, raw)) + kTempo;
  }
  // The nearer the fifty-move rule, the less any advantage is worth; not
  // against a bare king, where the mate's distance is what the search weighs.
  if (!BareKingOnBoard(position))
    score = score * (200 - std::min(halfmoves, 100)) / 200;
  return std::clamp(score, -kStrongMateBound + 1, kStrongMateBound - 1);
}

bool CStrongSearch::MustStop() {
  if (stopped_) return true;
  // The first iteration completes, so there is a move to play, unless the
  // clock's own limit passes first.
  if (firstIteration_) {
    if ((nodes_ & (kFirstIterationNodesBetweenLooks - 1)) != 0 || !firstIterationStop->PollDeadline()) return false;
    firstIterationCut_ = true;
    return stopped_ = true;
  }
  if (nodeLimit_ != 0 && TotalNodes() >= nodeLimit_) return stopped_ = true;
  if ((nodes_ & (kNodesBetweenClockLooks - 1)) == 0) {
    AddNodesToTotal();
    stop->PollDeadline();
    if (clockHook != nullptr) clockHook(clockContext, TotalNodes());
  }
  return stopped_ = stop->Stopped() || (poolStop != nullptr && poolStop->Stopped());
}

void CStrongSearch::AddNodesToTotal() {
  if (nodeTotal == nullptr || nodes_ == nodesAdded_) return;
  nodeTotal->fetch_add(nodes_ - nodesAdded_, std::memory_order_relaxed);
  nodesAdded_ = nodes_;
}

bool CStrongSearch::IsDraw(int ply, uint64_t key) const {
  const int halfmoves = frames_[ply].halfmoves;
  if (halfmoves >= 100) return true;
  const int index = rootKeyIndex_ + ply;
  for (int back = 4; back <= halfmoves && back <= index; back += 2)
    if (keys_[index - back] == key) return true;
  // Bare kings, or a single minor piece on the board.
  const CPosition& p = position_;
  const int pawnsAndMajors = p.ListCount(kWhite, kListPawn) + p.ListCount(kBlack, kListPawn) +
                             p.ListCount(kWhite, kListRook) + p.ListCount(kBlack, kListRook) +
                             p.ListCount(kWhite, kListQueen) + p.ListCount(kBlack, kListQueen);
  if (pawnsAndMajors != 0) return false;
  const int minors = p.ListCount(kWhite, kListKnight) + p.ListCount(kBlack, kListKnight) +
                     p.ListCount(kWhite, kListBishop) + p.ListCount(kBlack, kListBishop);
  return minors <= 1;
}

void CStrongSearch::ScoreMoves(MoveList& list, Move ttMove, int ply, bool quiescence) {
  const Frame& frame = frames_[ply];
  int16_t* const blocks[2] = {ContinuationBlock(ply, 1), ContinuationBlock(ply, 2)};
  Move counter = kNoMove;
  if (ply > 0 && frames_[ply - 1].move != kNoMove)
    counter = counterMoves_[frames_[ply - 1].movedPiece][ToSquare(frames_[ply - 1].move)];
  for (int i = 0; i < list.count; ++i) {
    const Move m = list.moves[i];
    int score;
    if (m == ttMove) {
      score = kTableMoveScore;
    } else if (IsPromotion(m) && PromotionBits(m) != 3) {
      score = kUnderPromotionScore;
    } else if (IsCaptureMove(position_, m) || IsPromotion(m)) {
      const int victim = IsEnPassant(m) ? kPawn : KindOf(position_.Cells()[ToCell(m)]);
      const int mover = KindOf(position_.Cells()[FromCell(m)]);
      const int order = 16 * ExchangeValue(victim) + (IsPromotion(m) ? 16 * 950 : 0) -
                        ExchangeValue(mover) / 16;
      const bool good = quiescence || ExchangeAtLeast(position_, m, 0);
      score = (good ? kGoodCaptureScore : kBadCaptureScore) + order;
    } else if (m == frame.killers[0]) {
      score = kKillerScore;
    } else if (m == frame.killers[1]) {
      score = kKillerScore - 1;
    } else if (m == counter) {
      score = kKillerScore - 2;
    } else {
      score = QuietScore(m, blocks);
    }
    list.scores[i] = score;
  }
}

namespace {

// Brings the best remaining move to `index`.
void PickNext(MoveList& list, int index) {
  int best = index;
  for (int j = index + 1; j < list.count; ++j)
    if (list.scores[j] > list.scores[best]) best = j;
  std::swap(list.moves[index], list.moves[best]);
  std::swap(list.scores[index], list.scores[best]);
}

// Moves an entry towards the bonus's limit; the entries stay within +-kHistoryLimit.
template <typename Entry>
void AddHistory(Entry& entry, int bonus) {
  const int value = entry;
  entry = static_cast<Entry>(value + bonus - value * std::abs(bonus) / kHistoryLimit);
}

}  // namespace

void CStrongSearch::UpdateQuietStats(Move best, const Move* quiets, int quietCount, int ply, int depth) {
  Frame& frame = frames_[ply];
  if (frame.killers[0] != best) {
    frame.killers[1] = frame.killers[0];
    frame.killers[0] = best;
  }
  if (ply > 0 && frames_[ply - 1].move != kNoMove)
    counterMoves_[frames_[ply - 1].movedPiece][ToSquare(frames_[ply - 1].move)] = best;
  const int bonus = std::min(16 * depth * depth + 32 * depth, 1600);
  auto reward = [&](Move move, int amount) {
    AddHistory(HistoryOf(move), amount);
    for (int back = 1; back <= 2; ++back)
      if (int16_t* block = ContinuationBlock(ply, back))
        AddHistory(block[kOrdinalOfCode[position_.Cells()[FromCell(move)] & 0xFF] * 64 + ToSquare(move)], amount);
  };
  reward(best, bonus);
  for (int i = 0; i < quietCount; ++i)
    if (quiets[i] != best) reward(quiets[i], -bonus);
}

int CStrongSearch::Quiesce(int alpha, int beta, int ply) {
  QUILLMARE_ASSERT(-kInfinity <= alpha && alpha < beta && beta <= kInfinity);
  QUILLMARE_ASSERT(ply >= 0 && ply < kStrongMaxPly);
  if (MustStop()) return 0;
  ++nodes_;
  pvLength_[ply] = ply;
  if (ply > selDepth_) selDepth_ = ply;
  const int halfmoves = frames_[ply].halfmoves;
  if (ply >= kStrongMaxPly - 1) return StaticEval(position_, halfmoves);

  const bool pvNode = beta - alpha > 1;
  const uint64_t key = Key();
  StrongEntry found;
  const StrongEntry* entry = table_->Probe(key, found) ? &found : nullptr;
  Move ttMove = kNoMove;
  if (entry != nullptr) {
    ttMove = entry->move;
    const int v = ValueFromTable(entry->value, ply);
    const uint8_t bound = entry->boundAndAge & 3;
    if (!pvNode && BoundSettles(bound, v, alpha, beta)) return v;
  }

  // The sliders' reach, found once, serves the check test, the evaluation and the captures.
  const SliderReach reach(position_);
  const CheckState check = position_.Checks(reach);
  const bool inCheck = check.checkers > 0;
  int bestScore = -kInfinity, standPat = kNoEval;
  MoveList list;
  if (inCheck) {
    position_.GenerateAllMoves(list);
  } else {
    standPat = entry != nullptr ? entry->staticEval : StaticEval(position_, halfmoves, &reach);
    if (standPat >= beta) return standPat;
    if (standPat > alpha) alpha = standPat;
    bestScore = standPat;
    GenerateCaptures(position_, reach, list);
  }
  ScoreMoves(list, ttMove, ply, true);

  const int alphaIn = alpha;
  Move bestMove = kNoMove;
  int legal = 0;
  for (int i = 0; i < list.count; ++i) {
    PickNext(list, i);
    const Move move = list.moves[i];
    if (!inCheck) {
      const int victim = IsEnPassant(move) ? kPawn : KindOf(position_.Cells()[ToCell(move)]);
      if (!IsPromotion(move) && standPat + ExchangeValue(victim) + 150 <= alpha) continue;
      if (!ExchangeAtLeast(position_, move, 0)) continue;
    }
    const bool resets = IsCaptureMove(position_, move) || KindOf(position_.Cells()[FromCell(move)]) == kPawn;
    UndoInfo undo;
    DoMove(move, undo);
    if (!position_.LastMoveWasLegal(move, check)) {
      UndoMove(move, undo);
      continue;
    }
    ++legal;
    frames_[ply + 1].halfmoves = resets ? 0 : halfmoves + 1;
    const int score = -Quiesce(-beta, -alpha, ply + 1);
    UndoMove(move, undo);
    if (stopped_) return 0;
    if (score > bestScore) {
      bestScore = score;
      if (score > alpha) {
        bestMove = move;
        alpha = score;
        if (score >= beta) break;
      }
    }
  }
  if (inCheck && legal == 0) return -kMateScore + ply;
  QUILLMARE_ASSERT(bestScore > -kInfinity && bestScore < kInfinity);
  const uint8_t bound = BoundOf(bestScore, alphaIn, alpha, beta);
  table_->Store(key, bestMove, ValueToTable(bestScore, ply), standPat == kNoEval ? 0 : standPat, 0, bound);
  return bestScore;
}

int CStrongSearch::Search(int alpha, int beta, int depth, int ply, bool cutNode) {
  QUILLMARE_ASSERT(-kInfinity <= alpha && alpha < beta && beta <= kInfinity);
  QUILLMARE_ASSERT(ply >= 0 && ply < kStrongMaxPly);
  const bool pvNode = beta - alpha > 1;
  const bool rootNode = ply == 0;
  if (depth <= 0) return Quiesce(alpha, beta, ply);
  pvLength_[ply] = ply;
  if (MustStop()) return 0;
  ++nodes_;
  if (ply > selDepth_) selDepth_ = ply;
  Frame& frame = frames_[ply];
  const int halfmoves = frame.halfmoves;
  const uint64_t key = Key();
  keys_[rootKeyIndex_ + ply] = key;
  if (!rootNode) {
    if (IsDraw(ply, key)) return 0;
    if (ply >= kStrongMaxPly - 1) return StaticEval(position_, halfmoves);
    // No line from here beats a mate already found nearer the root.
    alpha = std::max(alpha, -kMateScore + ply);
    beta = std::min(beta, kMateScore - ply - 1);
    if (alpha >= beta) return alpha;
  }

  StrongEntry found;
  const StrongEntry* entry = table_->Probe(key, found) ? &found : nullptr;
  Move ttMove = kNoMove;
  int ttValue = 0;
  uint8_t ttBound = CStrongTable::kNoBound;
  if (entry != nullptr) {
    ttMove = entry->move;
    ttValue = ValueFromTable(entry->value, ply);
    ttBound = entry->boundAndAge & 3;
    if (!pvNode && frame.excluded == kNoMove && entry->depth >= depth && BoundSettles(ttBound, ttValue, alpha, beta))
      return ttValue;
  }

  const PinnedCheckState check = position_.ChecksAndPins();
  const bool inCheck = check.checkers > 0;
  const Colour side = position_.SideToMove();
  int eval = kNoEval;
  if (inCheck) {
    frame.staticEval = kNoEval;
  } else {
    frame.staticEval = entry != nullptr ? entry->staticEval : StaticEval(position_, halfmoves);
    eval = frame.staticEval;
    if (entry != nullptr && (ttBound & (ttValue > eval ? CStrongTable::kLower : CStrongTable::kUpper))) eval = ttValue;
  }
  const bool improving =
      !inCheck && ply >= 2 && frames_[ply - 2].staticEval != kNoEval && frame.staticEval > frames_[ply - 2].staticEval;
  frames_[ply + 1].killers[0] = frames_[ply + 1].killers[1] = kNoMove;

  const Move excluded = frame.excluded;
  if (!pvNode && !inCheck && excluded == kNoMove) {
    // The side to move is so far ahead that a shallow search will not undo it.
    if (depth <= 8 && eval - 80 * (depth - (improving ? 1 : 0)) >= beta && eval < kStrongMateBound) return eval;
    // Pass: if the opponent still cannot reach beta, the node fails high.
    // Not against a bare king, where the mate is a matter of tempo.
    if (depth >= 3 && ply > 0 && !frames_[ply - 1].nullMove && eval >= beta && frame.staticEval >= beta &&
        NonPawnMen(position_, side) > 0 && !IsBareKing(position_, Opponent(side))) {
      const int reduction = 3 + depth / 4 + std::min((eval - beta) / 200, 3);
      NullMoveUndo pass;
      DoNullMove(pass);
      frame.nullMove = true;
      frame.move = kNoMove;
      frames_[ply + 1].halfmoves = halfmoves + 1;
      const int score = -Search(-beta, -beta + 1, depth - reduction, ply + 1, !cutNode);
      frame.nullMove = false;
      UndoNullMove(pass);
      if (stopped_) return 0;
      if (score >= beta) return score >= kStrongMateBound ? beta : score;
    }
  }
  // Without a move to try first, a cheaper search of this node is as good.
  if ((pvNode || cutNode) && depth >= 4 && ttMove == kNoMove) --depth;

  MoveList list;
  position_.GenerateAllMoves(list);
  ScoreMoves(list, ttMove, ply, false);

  const int alphaIn = alpha;
  int bestScore = -kInfinity, searched = 0, quietCount = 0;
  Move bestMove = kNoMove;
  Move quiets[64];
  const bool mayPrune = !rootNode && NonPawnMen(position_, side) > 0;
  const int lateMoveLimit = (3 + depth * depth) / (improving ? 1 : 2);
  for (int i = 0; i < list.count; ++i) {
    PickNext(list, i);
    const Move move = list.moves[i];
    if (move == excluded) continue;
    if (rootNode && !rootMoves_->empty() &&
        std::find(rootMoves_->begin(), rootMoves_->end(), move) == rootMoves_->end())
      continue;
    if (rootNode && TakenByLineAbove(move)) continue;
    const bool capture = IsCaptureMove(position_, move);
    const bool quiet = !capture && !IsPromotion(move);
    const int moved = position_.Cells()[FromCell(move)];
    // The table's move is singular when every other move falls well short of
    // its value in a shallower search: it is searched one ply deeper.
    int singular = 0;
    if (!rootNode && move == ttMove && excluded == kNoMove && depth >= 8 && entry != nullptr &&
        (ttBound & CStrongTable::kLower) && entry->depth >= depth - 3 && std::abs(ttValue) < kStrongMateBound) {
      const int singularBeta = ttValue - 2 * depth;
      frame.excluded = move;
      const int value = Search(singularBeta - 1, singularBeta, (depth - 1) / 2, ply, cutNode);
      frame.excluded = kNoMove;
      if (stopped_) return 0;
      if (value < singularBeta) {
        singular = 1;
      } else if (singularBeta >= beta) {
        // Another move beats beta too: this node fails high.
        return singularBeta;
      }
    }
    const bool goodOrdering = list.scores[i] >= kKillerScore - 2;
    const int quietScore = quiet && !goodOrdering ? list.scores[i] : 0;
    bool prune = false;
    if (mayPrune && bestScore > -kStrongMateBound) {
      if (quiet) {
        prune = (!inCheck && depth <= 8 && searched >= lateMoveLimit) ||
                (!inCheck && depth <= 8 && eval + 90 + 100 * depth <= alpha) ||
                (depth <= 7 && !ExchangeAtLeast(position_, move, -50 * depth));
      } else if (depth <= 6 && !ExchangeAtLeast(position_, move, -90 * depth)) {
        prune = true;
      }
    }
    UndoInfo undo;
    DoMove(move, undo);
    if (!position_.LastMoveWasLegal(move, check)) {
      UndoMove(move, undo);
      continue;
    }
    const bool givesCheck = position_.InCheck();
    if (prune && !givesCheck) {
      UndoMove(move, undo);
      continue;
    }
    // A check extends the line unless the checking man is simply lost.
    bool extend = givesCheck;
    if (givesCheck) {
      UndoMove(move, undo);
      extend = ExchangeAtLeast(position_, move, 0);
      DoMove(move, undo);
    }
    ++searched;
    frame.move = move;
    frame.movedPiece = PieceOrdinal(moved);
    frames_[ply + 1].halfmoves = capture || KindOf(moved) == kPawn ? 0 : halfmoves + 1;
    const int newDepth = depth - 1 + (extend || singular ? 1 : 0);

    int score;
    if (searched == 1) {
      score = -Search(-beta, -alpha, newDepth, ply + 1, !pvNode && !cutNode);
    } else {
      int reduction = 0;
      if (depth >= 3 && (quiet || list.scores[i] < 0)) {
        reduction = Reduction(depth, searched);
        if (pvNode) --reduction;
        if (!improving) ++reduction;
        if (cutNode) ++reduction;
        if (goodOrdering) --reduction;
        if (givesCheck) --reduction;
        if (quiet) reduction -= quietScore / 8000;
        reduction = std::clamp(reduction, 0, newDepth - 1);
      }
      score = -Search(-alpha - 1, -alpha, newDepth - reduction, ply + 1, true);
      if (score > alpha && reduction > 0) score = -Search(-alpha - 1, -alpha, newDepth, ply + 1, !cutNode);
      if (score > alpha && score < beta) score = -Search(-beta, -alpha, newDepth, ply + 1, false);
    }
    UndoMove(move, undo);
    if (stopped_) return 0;

    if (score > bestScore) {
      bestScore = score;
      if (score > alpha) {
        bestMove = move;
        pv_[ply][ply] = move;
        for (int k = ply + 1; k < pvLength_[ply + 1]; ++k) pv_[ply][k] = pv_[ply + 1][k];
        pvLength_[ply] = std::max(pvLength_[ply + 1], ply + 1);
        if (score >= beta) {
          if (quiet) UpdateQuietStats(move, quiets, quietCount, ply, depth);
          break;
        }
        alpha = score;
      }
    }
    if (quiet && quietCount < 64) quiets[quietCount++] = move;
  }

  if (searched == 0) return excluded != kNoMove ? alpha : inCheck ? -kMateScore + ply : 0;
  QUILLMARE_ASSERT(bestScore > -kInfinity && bestScore < kInfinity);
  // A search without the table's move says nothing about the node itself,
  // nor does one of the root without the moves of the lines above.
  if (excluded != kNoMove || (rootNode && linesAboveCount_ > 0)) return bestScore;
  const uint8_t bound = BoundOf(bestScore, alphaIn, alpha, beta);
  table_->Store(key, bestMove, ValueToTable(bestScore, ply), frame.staticEval == kNoEval ? 0 : frame.staticEval, depth,
              bound);
  return bestScore;
}

int CStrongSearch::SearchRootLine(int depth, int previous) {
  int window = 18, alpha = -kInfinity, beta = kInfinity;
  if (depth >= 5) {
    alpha = std::max(previous - window, -kInfinity);
    beta = std::min(previous + window, kInfinity);
  }
  for (;;) {
    const int score = Search(alpha, beta, depth, 0, false);
    if (stopped_) return score;
    if (score <= alpha) {
      beta = (alpha + beta) / 2;
      alpha = std::max(score - window, -kInfinity);
    } else if (score >= beta) {
      beta = std::min(score + window, kInfinity);
    } else {
      return score;
    }
    window += window / 2;
  }
}

int CStrongSearch::SearchableRootMoves() {
  int count = 0;
  ForEachLegalMove(position_, [&](Move move) {
    if (rootMoves_->empty() || std::find(rootMoves_->begin(), rootMoves_->end(), move) != rootMoves_->end()) ++count;
  });
  return count;
}

StrongIteration CStrongSearch::Run(const CPosition& root, const StrongLimits& limits, IterationHook hook,
                                    void* context) {
  position_ = root;
  position_.UsePieceSquareTable(evaluator_.Weights().PieceSquare());
  if (network_ != nullptr) accumulators_.Reset(*network_, position_);
  nodes_ = 0;
  nodesAdded_ = 0;
  selDepth_ = 0;
  stopped_ = false;
  firstIterationCut_ = false;
  nodeLimit_ = limits.nodes;
  rootMoves_ = &limits.rootMoves;
  // The game's keys, the last ones first to go when there are too many.
  const int kept = static_cast<int>(std::min<size_t>(gameKeys.size(), 1024));
  std::copy(gameKeys.end() - kept, gameKeys.end(), keys_);
  rootKeyIndex_ = kept;
  for (Frame& f : frames_) f = Frame{};
  frames_[0].halfmoves = rootHalfmoves;
  for (auto& side : history_)
    for (auto& from : side)
      for (int& h : from) h /= 2;

  StrongIteration best;
  lines_.clear();
  linesAboveCount_ = 0;
  // A root without a legal move has nothing to search.
  const int searchable = SearchableRootMoves();
  if (searchable == 0) {
    best.score = position_.InCheck() ? -kMateScore : 0;
    return best;
  }
  const int lineCount = std::clamp(limits.multiPv, 1, searchable);
  iterationLines_.assign(static_cast<size_t>(lineCount), StrongIteration{});
  linesAbove_.assign(static_cast<size_t>(lineCount), kNoMove);

  const int maxDepth = limits.depth > 0 ? std::min(limits.depth, kStrongMaxDepth) : kStrongMaxDepth;
  for (int depth = 1; depth <= maxDepth; ++depth) {
    selDepth_ = 0;
    firstIteration_ = depth == 1;
    int line = 0;
    for (; line < lineCount; ++line) {
      linesAboveCount_ = line;
      const int previous = lines_.empty() ? 0 : lines_[static_cast<size_t>(line)].score;
      const int score = SearchRootLine(depth, previous);
      // An iteration cut short is dropped, unless it is the first.
      if (stopped_ && (best.depth > 0 || firstIterationCut_)) break;
      if (pvLength_[0] == 0) break;  // cannot happen with a move left to search at the root
      StrongIteration& found = iterationLines_[static_cast<size_t>(line)];
      found.depth = depth;
      found.selDepth = selDepth_;
      found.score = score;
      found.pvLength = pvLength_[0];
      std::copy(pv_[0], pv_[0] + found.pvLength, found.pv);
      linesAbove_[static_cast<size_t>(line)] = found.pv[0];
      // Ranked by score: a line that came out above one searched before it moves up.
      for (int k = line; k > 0 && iterationLines_[k].score > iterationLines_[k - 1].score; --k)
        std::swap(iterationLines_[k], iterationLines_[k - 1]);
    }
    linesAboveCount_ = 0;
    if (line < lineCount) break;
    lines_ = iterationLines_;
    best = lines_.front();
    firstIteration_ = false;
    if (stopped_ || MustStop()) break;
    if (limits.mate > 0 && best.score >= kStrongMateBound && (kMateScore - best.score + 1) / 2 <= limits.mate) break;
    if (hook != nullptr && !hook(context, best, TotalNodes())) break;
  }
  AddNodesToTotal();
  return best;
}
