// The main alpha-beta search: principal-variation search over the board's
// transposition table, with null move, internal iterative deepening,
// futility pruning, late-move reductions, killers and a check extension.
#include <algorithm>

#include "board/board_update.h"
#include "core/invariant.h"
#include "search/search_context.h"
#include "search/search_internal.h"
#include "search/search_stop.h"
#include "search/transtable.h"

namespace {

constexpr int kHashMoveValue = 10000;
constexpr int kKillerValue = 9000;
constexpr int kNullMoveReduction = 4;
constexpr int kIidMinDepth = 6;    // deeper nodes without a hash move search at half depth first
constexpr int kFutilityDepth = 6;  // futility applies below this depth
constexpr int kFutilityMargin[kFutilityDepth] = {0, 60, 80, 200, 300, 300};
constexpr int kLateMoveCount = 5;  // legal moves searched before quiet ones are reduced
constexpr int kFullPhase = 64;
// A side with no more than this many pieces besides pawns is not reduced.
constexpr int kReductionMinPieces = 1;

// Material and piece-square totals only, tapered by phase: the futility test's quick evaluation.
int QuickEvaluation(const CPosition& board, CEvaluator& evaluator) {
  evaluator.EvalMaterial(board);
  const ScorePair& material = evaluator.terms[kMaterialTerm];
  const int mg = board.MgTotal() + material.mg, eg = board.EgTotal() + material.eg;
  const int phase = evaluator.phase;
  return FromSideToMove(board, (phase * mg + (kFullPhase - phase) * eg) / kFullPhase);
}

inline void StoreResult(CTransTable& table, uint64_t key, int depth, uint32_t bound, int value, Move move) {
  table.Store(key, CTransTable::PackData(value, bound, depth), move);
}

}  // namespace

int CSearchContext::Search(int depth, int alpha, int beta, int allowNull) {
  QUILLMARE_ASSERT(alpha < beta);
  QUILLMARE_ASSERT(ply >= 0 && ply < kKeyHistorySize);
  const int alphaIn = alpha, betaIn = beta;
  ++nodes;
  // A cut search unwinds at once and stores nothing on its way out.
  if (stop->MustStop(nodes)) return 0;

  // No line from here can beat a mate already found nearer the root.
  const int matedScore = ply - (kMateScore - 2);
  if (alpha < matedScore) {
    if (beta <= matedScore) return matedScore;
    alpha = matedScore;
  }
  const int mateScore = (kMateScore - 1) - ply;
  if (beta > mateScore) {
    beta = mateScore;
    if (beta <= alpha) return beta;
  }

  const uint64_t key = NodeKey();
  if (ply > 0 && search::IsRepeated(*this, key)) return 0;

  // The pinned men, found once, make most moves' legality one bit test.
  const PinnedCheckState check = position.ChecksAndPins();
  const bool inCheck = check.checkers > 0;
  // A side in check searches one ply deeper.
  const int effectiveDepth = inCheck ? depth + 1 : depth;
  if (effectiveDepth < 1 || ply > search::kSearchMaxPly) {
    --nodes;  // quiescence counts this node itself
    return Quiesce(alpha, beta);
  }
  const bool zeroWindow = alphaIn + 1 == betaIn;
  CTransTable& table = *transTable;

  uint32_t data = 0, hashMove = 0;
  table.Probe(key, data, hashMove);
  if (zeroWindow && !inCheck && data != 0 && CTransTable::DataDepth(data) >= effectiveDepth) {
    const int v = CTransTable::DataValue(data);
    switch (CTransTable::DataBound(data)) {
      case CTransTable::kLowerBound:
        if (v >= beta) return beta;
        if (v > alpha) alpha = v;
        break;
      case CTransTable::kExactBound:
        if (v >= beta) return beta;
        if (v < alpha) return alpha;
        return v;
      case CTransTable::kUpperBound:
        if (v <= alpha) return alpha;
        if (v < beta) beta = v;
        break;
      default:
        break;
    }
  }

  const int ownPieces = PieceCount(position, position.SideToMove());
  if (effectiveDepth > 1 && allowNull && !inCheck && zeroWindow && ownPieces > 0) {
    // Pass: if the opponent still cannot reach beta, the node fails high.
    NullMoveUndo pass;
    DoNullMove(pass);
    const int score = -Search(std::max(effectiveDepth - kNullMoveReduction, 0), -beta, -beta + 1, 0);
    UndoNullMove(pass);
    if (stop->Stopped()) return 0;
    if (score >= beta) {
      StoreResult(table, key, effectiveDepth, CTransTable::kLowerBound, beta, static_cast<Move>(hashMove));
      return beta;
    }
  }

  if (effectiveDepth > kIidMinDepth && hashMove == 0) {
    // Internal iterative deepening, only for the move it leaves in the table.
    Search(effectiveDepth / 2, -beta, -beta + 1, 0);
    if (stop->Stopped()) return 0;
    uint32_t iidData = 0, iidMove = 0;
    table.Probe(key, iidData, iidMove);
    hashMove = iidMove;
  }

  search::EnterNode(*this, key);
  uint32_t killer0 = 0, killer1 = 0;
  if (const uint32_t* killers = table.KillerSlot(position.SideToMove(), ply)) {
    killer0 = killers[0];
    killer1 = killers[1];
  }

  MoveList list;
  position.GenerateAllMoves(list);
  ScoreCaptures(list);
  for (int i = 0; i < list.count; ++i) {
    const uint32_t m = list.moves[i];
    if (m == hashMove) list.scores[i] = kHashMoveValue;
    if (m == killer0) list.scores[i] = kKillerValue;
    if (m == killer1) list.scores[i] = kKillerValue;
  }
  SortMoves(list);

  bool futile = false;
  if (effectiveDepth < kFutilityDepth && !inCheck && zeroWindow)
    futile = QuickEvaluation(position, evaluator) + kFutilityMargin[effectiveDepth] < alpha;
  const bool reductions = effectiveDepth > 1 && !inCheck && ownPieces > kReductionMinPieces;

  int legal = 0;
  bool raised = false;
  Move bestMove = kNoMove;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    const int value = list.scores[i];
    int reduction = 0;
    if (!inCheck) {
      if (reductions && legal > kLateMoveCount && value == 0)
        reduction = 1;
      else if (futile && legal > 1 && value == 0)
        continue;
    }
    // Most evasions fail; those that certainly do are not made.
    if (inCheck && board_update::RuleOutFailedEvasion(position, move, check)) continue;
    UndoInfo undo;
    DoMove(move, undo);
    if (!position.LastMoveWasLegal(move, check)) {
      UndoMove(move, undo);
      continue;
    }
    int score;
    if (raised) {
      score = -Search(effectiveDepth - 1 - reduction, -alpha - 1, -alpha, 1);
      if (score > alpha) score = -Search(effectiveDepth - 1, -beta, -alpha, 1);
    } else {
      score = -Search(effectiveDepth - 1 - reduction, -beta, -alpha, 1);
      if (score > alpha && reduction != 0) score = -Search(effectiveDepth - 1, -beta, -alpha, 1);
    }
    if (++legal == 1) bestMove = move;
    UndoMove(move, undo);
    if (stop->Stopped()) {
      search::LeaveNode(*this);
      return 0;
    }

    if (score >= beta) {
      if (value == 0) table.AddKiller(position.SideToMove(), ply, move);
      search::LeaveNode(*this);
      StoreResult(table, key, effectiveDepth, CTransTable::kLowerBound, beta, move);
      return score;
    }
    if (score > alpha) {
      alpha = score;
      raised = true;
      bestMove = move;
    }
  }

  int result = alpha;
  if (legal == 0) result = inCheck ? ply - kMateScore : 0;
  search::LeaveNode(*this);
  const uint32_t bound = beta - result < 2 ? CTransTable::kUpperBound : CTransTable::kExactBound;
  StoreResult(table, key, effectiveDepth, bound, result, bestMove);
  QUILLMARE_ASSERT(search::WithinScoreBounds(result, alphaIn, betaIn));
  return result;
}

int CSearchContext::RootSearch(int depth) { return Search(depth, -search::kProbeInfinity, search::kProbeInfinity, 0); }
