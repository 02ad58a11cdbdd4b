// CEvaluator: the static evaluation of a position, read through a
// `const CPosition&`, with the weights it reads (the engine's, or the built-in
// ones until it is given those) and the scratch the terms share: the phase,
// the end-game flag, one (middle game, end game) pair per term, the file-pawn
// flags the pawn term leaves for the rook and king terms, and the attack maps
// of the exchange evaluation. Every score is White minus Black in centipawns
// unless said otherwise.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/slider_reach.h"
#include "eval/eval_weights.h"
#include "eval/pawn_cache.h"

// One (middle game, end game) pair of an evaluation term.
struct ScorePair {
  int32_t mg;
  int32_t eg;
};

// The terms of the tapered evaluation, in the order they are computed (the
// material term sets the phase and the end-game flag the later ones read, the
// pawn term the file flags of the rook and king terms). The score sums every
// entry of CEvaluator::terms, so a term is counted once it has its index here.
enum EvalTerm : int {
  kMaterialTerm,
  kPawnTerm,
  kDevelopmentTerm,
  kBishopMobilityTerm,
  kRookTerm,
  kQueenMobilityTerm,
  kKingSafetyTerm,
  kEvalTermCount
};

// Indices of CEvaluator::filePawnFlags.
constexpr int kNoPawnFlag = 0, kWhiteOnlyFlag = 1, kBlackOnlyFlag = 2;

class CEvaluator {
 public:
  CEvaluator() = default;
  explicit CEvaluator(const CEvalWeights& weights) : weights_(&weights) {}

  // Reads `weights` from now on; what the caches hold is forgotten.
  void UseWeights(const CEvalWeights& weights);
  const CEvalWeights& Weights() const { return *weights_; }
  int32_t Weight(int index) const { return weights_->Value(index); }

  int32_t phase = 0;
  // Each term's (middle game, end game) pair, by EvalTerm.
  ScorePair terms[kEvalTermCount] = {};
  int32_t endGame = 0;
  // File-pawn flags by file a-h: [0] no pawn, [1] White pawns only, [2] Black pawns only.
  int32_t filePawnFlags[3][8] = {};
  // Attack maps, [0] White, [1] Black.
  uint64_t AttackMaps[2][kCellCount] = {};
  // The pawn terms of the structures this evaluator has met.
  CPawnCache pawnCache;
  // The structure EvalPawns scored last (its pawn sets, [0] White, and the
  // weights' generation, 0 for none), whose term and file-pawn flags are
  // still the ones above.
  uint64_t lastPawnSets[2] = {0, 0};
  uint32_t lastPawnGeneration = 0;
  ScorePair lastPawnTerm{};

  // --- eval/evaluate.cpp, eval/pawns.cpp -----------------------------------
  int Evaluate(const CPosition& position);  // the weights' level
  // The same, reading the sliders' attack sets already found for the position.
  int Evaluate(const CPosition& position, const SliderReach& reach);
  int EvaluateLevel0(const CPosition& position);
  // The score of levels 1 and 2: every term, blended by the phase.
  int EvaluateTapered(const CPosition& position);
  int EvaluateTapered(const CPosition& position, const SliderReach& reach);
  void EvalMaterial(const CPosition& position);
  void EvalPawns(const CPosition& position);          // through the pawn cache
  void EvalPawnsUncached(const CPosition& position);  // the same result, always computed
  // EvalPawns for a structure other than the last: from the cache or computed.
  void ScoreStructure(const CPosition& position, uint64_t white, uint64_t black, uint32_t generation);
  void EvalDevelopment(const CPosition& position);
  void EvalBishopMobility(const CPosition& position);
  void EvalRooks(const CPosition& position);
  void EvalQueenMobility(const CPosition& position);
  // The three terms from the sliders' attack sets already found.
  void EvalBishopMobility(const CPosition& position, const SliderReach& reach);
  void EvalRooks(const CPosition& position, const SliderReach& reach);
  void EvalQueenMobility(const CPosition& position, const SliderReach& reach);
  void EvalKingSafety(const CPosition& position);

  // --- eval/attack_maps.cpp, eval/exchange.cpp -----------------------------
  void BuildAttackMaps(const CPosition& position);
  // Both from the side to move's point of view, over the maps last built.
  int BestCaptureGain(const CPosition& position) const;
  int ThreatPenalty(const CPosition& position) const;
  // The quiet evaluation of a side not in check, from the side to move's
  // point of view: the evaluation plus what it wins by capturing now, minus
  // what it stands to lose.
  int QuietScore(const CPosition& position);

 private:
  const CEvalWeights* weights_ = &BuiltInEvalWeights();
};

// A score seen from the side to move, from an evaluation that reads White minus Black.
inline int FromSideToMove(const CPosition& board, int whiteScore) {
  return board.SideToMove() == kBlack ? -whiteScore : whiteScore;
}
