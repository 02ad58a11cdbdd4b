// Algebraic notation of legal moves: piece letters, the least disambiguation,
// captures, promotions, castling, check and mate, and moves it refuses.
#include "board/san.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board_test_support.h"

using board_test::FenOf;

namespace {

// The generated move whose coordinate text is `text`, or kNoMove.
Move FindMove(const CPosition& board, const char* text) {
  MoveList list;
  board.GenerateAllMoves(list);
  char moveText[6];
  for (int i = 0; i < list.count; ++i) {
    board.MoveToText(list.moves[i], moveText);
    if (std::strcmp(moveText, text) == 0) return list.moves[i];
  }
  return kNoMove;
}

TEST(San, WritesEveryFormAndLeavesTheBoardAsItWas) {
  struct Row {
    const char* fen;
    const char* move;
    const char* san;
  };
  const Row rows[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "e2e4", "e4"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "g1f3", "Nf3"},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "e4d5", "exd5"},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -", "d8d6", "Qd6"},
      {"rnbqkbnr/ppp1pppp/8/8/2B1p3/5N2/PPPP1PPP/RNBQK2R w KQkq -", "c4f7", "Bxf7+"},
      // En passant is a capture although the destination is empty.
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", "e5f6", "exf6"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", "O-O-O"},
      // Two knights reach d2: the file tells them apart; two rooks on one file: the rank.
      {"4k3/8/8/8/8/8/8/1N2KN2 w - -", "b1d2", "Nbd2"},
      {"4k3/R7/8/8/8/8/8/R3K3 w - -", "a1a4", "R1a4"},
      {"4k3/8/8/8/8/8/8/Q3Q1K1 w - -", "e1e5", "Qee5+"},
      // Three queens reach d4: the one on a4 shares a file and a rank with the others.
      {"7k/8/8/8/Q3Q3/8/8/Q5K1 w - -", "a4d4", "Qa4d4+"},
      {"7k/8/8/8/Q3Q3/8/8/Q5K1 w - -", "a1d4", "Q1d4+"},
      {"7k/8/8/8/Q3Q3/8/8/Q5K1 w - -", "e4d4", "Qed4+"},
      // A pinned rival cannot go there: no disambiguation.
      {"4k3/4r3/8/8/8/8/4N3/1N2K3 w - -", "b1c3", "Nc3"},
      {"3r2k1/4P3/8/8/8/8/8/6K1 w - -", "e7d8q", "exd8=Q+"},
      {"3r2k1/4P3/8/8/8/8/8/6K1 w - -", "e7e8q", "e8=Q+"},
      {"6k1/4P3/8/8/8/8/8/6K1 w - -", "e7e8n", "e8=N"},
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -", "a1a8", "Ra8#"},
      {"7k/8/8/8/8/8/1p6/7K b - -", "b2b1q", "b1=Q+"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " " + row.move);
    CPosition board;
    board.SetupFromFen(row.fen);
    const Move move = FindMove(board, row.move);
    ASSERT_NE(move, kNoMove);
    const std::string before = FenOf(board);
    char san[kSanBufferSize];
    ASSERT_TRUE(MoveToSan(board, move, san));
    EXPECT_EQ(std::string(san), row.san);
    EXPECT_EQ(FenOf(board), before);
  }
}

TEST(San, RefusesMovesThatAreNotLegalHere) {
  CPosition board;
  board.SetupFromFen("4k3/4r3/8/8/8/8/4N3/4K3 w - -");
  char san[kSanBufferSize] = "keep";
  // The pinned knight's move is generated but illegal; the other is no move of this position.
  EXPECT_FALSE(MoveToSan(board, FindMove(board, "e2c3"), san));
  EXPECT_FALSE(MoveToSan(board, MakeMoveValue(AsSquare(0), AsSquare(63), 0), san));
  EXPECT_STREQ(san, "keep");
}

}  // namespace
