// Which probe values a position. A type of its own, apart from the value of
// the `probedepth` option: there 0 asks for the automatic depth, here 0 is a
// bare quiescence search, and the two cannot be passed for one another.
#pragma once

#include <cstdint>

class CProbeSetting {
 public:
  // The probe by its number: -1 the quiet evaluation, 0 quiescence, 1 to
  // kDeepestTableless plies of fixed-depth search, deeper ones iterative
  // deepening to that depth. Any other number is a fixed-depth search of
  // that many plies, as it always was.
  constexpr explicit CProbeSetting(int32_t code) : code_(code) {}

  static constexpr CProbeSetting QuietEvaluation() { return CProbeSetting(kQuietEvaluationCode); }
  static constexpr CProbeSetting Quiescence() { return CProbeSetting(kQuiescenceCode); }

  constexpr int32_t Code() const { return code_; }
  constexpr bool IsQuietEvaluation() const { return code_ == kQuietEvaluationCode; }
  constexpr bool IsQuiescence() const { return code_ == kQuiescenceCode; }
  // Iterative deepening, which needs a transposition table.
  constexpr bool UsesTable() const { return code_ > kDeepestTableless; }

  friend constexpr bool operator==(CProbeSetting, CProbeSetting) = default;

  // The deepest fixed-depth probe; deeper ones deepen iteratively.
  static constexpr int32_t kDeepestTableless = 3;

 private:
  static constexpr int32_t kQuietEvaluationCode = -1;
  static constexpr int32_t kQuiescenceCode = 0;
  int32_t code_;
};
