// Shared helpers of the search tests: a board on the default evaluation, move
// lookup by coordinate text, and the lines of the shared perft suite.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "search/search_context.h"
#include "eval/params.h"
#include "../suite_files.h"

namespace search_test {

// Positions used by several suites.
inline constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
inline constexpr char kKiwipeteFen[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
// White mates at once with Ra8.
inline constexpr char kMateInOneFen[] = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";
// Black to move is checkmated, and stalemated.
inline constexpr char kCheckmatedFen[] = "R5k1/5ppp/8/8/8/8/8/6K1 b - -";
inline constexpr char kStalematedFen[] = "7k/5Q2/6K1/8/8/8/8/8 b - -";
// White mates in two: Ra7 Kd8 Rb8.
inline constexpr char kMateInTwoFen[] = "2k5/8/8/8/8/8/R7/1R4K1 w - -";

using suite_files::PerftSuiteFens;

inline std::string MoveText(const CSearchContext& board, Move move) {
  char text[8] = {};
  board.position.MoveToText(move, text);
  return text;
}

inline std::vector<std::string> MoveTexts(const CSearchContext& board, const MoveList& list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.count; ++i) texts.push_back(MoveText(board, list.moves[i]));
  return texts;
}

// The generated move with coordinate text `text`, or kNoMove.
inline Move FindMove(const CSearchContext& board, const std::string& text) {
  MoveList list;
  board.position.GenerateAllMoves(list);
  for (int i = 0; i < list.count; ++i)
    if (MoveText(board, list.moves[i]) == text) return list.moves[i];
  return kNoMove;
}

// Every test starts on a fresh board, which evaluates with the built-in weights.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ = std::make_unique<CSearchContext>();
  }
  CSearchContext& Setup(const char* fen) {
    EXPECT_TRUE(board_->position.SetupFromFen(fen)) << fen;
    board_->ClearKeyHistory();
    board_->nodes = 0;
    return *board_;
  }
  CSearchContext& Setup(const std::string& fen) { return Setup(fen.c_str()); }
  // The evaluation from the side to move's point of view.
  int StandPat() {
    const int e = board_->evaluator.Evaluate(board_->position);
    return board_->position.SideToMove() == kBlack ? -e : e;
  }

  std::unique_ptr<CSearchContext> board_;
};

}  // namespace search_test
