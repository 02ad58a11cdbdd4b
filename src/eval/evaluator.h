// Evaluator: the static evaluation of a position, read through a
// `const Position&`, with the scratch the terms share: the phase, the end-game
// flag, one (middle game, end game) pair per term, the file-pawn flags the
// pawn term leaves for the rook and king terms, and the attack maps of the
// exchange evaluation. Every score is White minus Black in centipawns unless
// said otherwise.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/slider_reach.h"
#include "eval/pawn_cache.h"

// One (middle game, end game) pair of an evaluation term.
struct ScorePair {
  int32_t mg;
  int32_t eg;
};

// Indices of Evaluator::filePawnFlags.
constexpr int kNoPawnFlag = 0, kWhiteOnlyFlag = 1, kBlackOnlyFlag = 2;

class Evaluator {
 public:
  int32_t phase = 0;
  ScorePair material{}, pawns{}, development{}, bishopMobility{}, rooks{}, queenMobility{}, kingSafety{};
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
  int Evaluate(const Position& position);  // the current level
  // The same, reading the sliders' attack sets already found for the position.
  int Evaluate(const Position& position, const SliderReach& reach);
  int EvaluateLevel0(const Position& position);
  int EvaluateLevel1(const Position& position);
  int EvaluateLevel2(const Position& position);
  // The score of levels 1 and 2.
  int EvaluateTapered(const Position& position, const SliderReach& reach);
  void EvalMaterial(const Position& position);
  void EvalPawns(const Position& position);          // through the pawn cache
  void EvalPawnsUncached(const Position& position);  // the same result, always computed
  // EvalPawns for a structure other than the last: from the cache or computed.
  void ScoreStructure(const Position& position, uint64_t white, uint64_t black, uint32_t generation);
  void EvalDevelopment(const Position& position);
  void EvalBishopMobility(const Position& position);
  void EvalRooks(const Position& position);
  void EvalQueenMobility(const Position& position);
  // The three terms from the sliders' attack sets already found.
  void EvalBishopMobility(const Position& position, const SliderReach& reach);
  void EvalRooks(const Position& position, const SliderReach& reach);
  void EvalQueenMobility(const Position& position, const SliderReach& reach);
  void EvalKingSafety(const Position& position);

  // --- eval/attack_maps.cpp, eval/exchange.cpp -----------------------------
  void BuildAttackMaps(const Position& position);
  // Both from the side to move's point of view, over the maps last built.
  int BestCaptureGain(const Position& position) const;
  int ThreatPenalty(const Position& position) const;
  // The quiet evaluation of a side not in check, from the side to move's
  // point of view: the evaluation plus what it wins by capturing now, minus
  // what it stands to lose.
  int QuietScore(const Position& position);
};
