// CEvalWeights: the evaluation's settings in one object. It owns the named
// weights, every table derived from them (material values, passed-pawn bonus,
// piece-square table) and the evaluation level; the engine owns one, and every
// evaluator and position it searches with reads that one. Nothing here is
// written while a search runs.
#pragma once

#include <array>
#include <cstdint>

#include "board/position.h"
#include "eval/params.h"
#include "eval/weight_sets.h"

// The evaluation levels: 0 material and the fixed piece-square tables, 1 and
// 2 the tapered evaluation over the weights (two names for one evaluation).
constexpr int kFixedEvalLevel = 0;
constexpr int kStartEvalLevel = 2;

class CEvalWeights {
 public:
  // The built-in weights at level 2, with the tables built from them.
  CEvalWeights();
  CEvalWeights(const CEvalWeights&) = default;
  // Takes every weight, table and the level of `other`; the count of changes
  // goes on from this object's own, so that what the evaluators reading this
  // object have cached is seen to be stale.
  CEvalWeights& operator=(const CEvalWeights& other);

  // --- the weights ---------------------------------------------------------
  int32_t Value(int index) const { return values_[index]; }
  const std::array<int16_t, kParamCount>& Values() const { return values_; }
  // Sets one weight. A weight the terms read live acts at the next
  // evaluation; one the tables are built from only after the next level
  // selection (SelectLevel), as with a parameter file.
  void Set(int index, int16_t value);
  // Every weight at once, then the tables rebuilt at the current level.
  void SetAll(const std::array<int16_t, kParamCount>& values);
  // Reads Param(name,value) lines from a file; says in an info string line
  // whether it loaded any weight. The tables are left as they are.
  void LoadFile(const char* path);
  // Every weight of `set`, replacing whatever was loaded, and the tables
  // rebuilt at the current level.
  void LoadSet(WeightSet set);

  // --- the level and the tables --------------------------------------------
  // Selects level 0, 1 or 2 (anything else is 0) and rebuilds the tables for
  // it: from the weights for 1 and 2, from the fixed tables for 0.
  void SelectLevel(int level);
  int Level() const { return level_; }
  // Levels 1 and 2 run the tapered evaluation; level 0 does not.
  bool Tapered() const { return level_ != kFixedEvalLevel; }

  const PieceSquareTable& PieceSquare() const { return pieceSquare_; }
  // Five middle-game piece values (pawn to queen), then the five end-game ones.
  const int32_t* MaterialValues() const { return material_; }
  // The passed-pawn bonus by relative row: half 0 middle game, 1 end game.
  int32_t PassedBonus(int half, int row) const { return passedBonus_[half][row]; }

  // Counts every change of the weights and tables (never 0): a cache filled
  // under one count is stale under any other.
  uint32_t Generation() const { return generation_; }

 private:
  void BuildParamTables();
  void BuildFixedTables();
  void NoteChange();

  // On cache lines of their own, as the globals they replace were.
  alignas(64) std::array<int16_t, kParamCount> values_ = kBuiltInParamValues;
  int32_t material_[10] = {};
  int32_t passedBonus_[2][8] = {};
  alignas(64) PieceSquareTable pieceSquare_ = {};
  int32_t level_ = kStartEvalLevel;
  uint32_t generation_ = 1;
};

// The built-in weights at level 2, never changed: what an evaluator reads
// until it is given the engine's weights.
const CEvalWeights& BuiltInEvalWeights();
