/*
 * Counts the leaves of the legal move tree with CPosition::Perft and compares them with known
 * totals. The quick and the slow run share CheckSuite and differ only in their leaf limit. Perft
 * works on the caller's board, and CheckSuite sets up each line just once for several depths, so
 * every count must restore the position.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "board_test_support.h"

namespace {

constexpr int64_t kQuickLeafLimit = 2000000;

int64_t CountLeaves(CPosition& board, int depth) { return board.Perft(depth); }

// Runs every line of the suite at the depths whose counts stay within `limit`.
void CheckSuite(int64_t limit) {
  const auto suite = board_test::LoadPerftSuite();
  ASSERT_FALSE(suite.empty()) << "perft suite file not found";
  CPosition board;
  for (const board_test::PerftLine& line : suite) {
    board.SetupFromFen(line.fen.c_str());
    for (const board_test::PerftDepth& d : line.depths) {
      // Stopping here relies on depths listed in rising order. With 197281 leaves at depth 4 and
      // 4865609 at depth 5, the quick run ends after depth 4.
      if (d.leaves > limit) break;
      SCOPED_TRACE(line.fen + " depth " + std::to_string(d.depth));
      EXPECT_EQ(CountLeaves(board, d.depth), d.leaves);
    }
  }
}

TEST(Perft, SuiteToAboutTwoMillionLeaves) { CheckSuite(kQuickLeafLimit); }

TEST(PerftSlow, SuiteAtEveryListedDepth) { CheckSuite(INT64_MAX); }

TEST(Perft, NothingCountedAtDepthZeroOrBelowNorAtMateOrStalemate) {
  struct Row {
    const char* fen;
    int depth;
    int64_t leaves;
  };
  const Row rows[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -3, 0},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 1, 0},  // mated
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 3, 0},
      {"7k/5Q2/6K1/8/8/8/8/8 b - -", 2, 0},  // stalemate
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 1, 48},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 1, 14},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " depth " + std::to_string(row.depth));
    CPosition board;
    board.SetupFromFen(row.fen);
    EXPECT_EQ(CountLeaves(board, row.depth), row.leaves);
  }
}

TEST(Perft, CountsTheLeavesAndLeavesThePositionAsItWas) {
  // Without a table every piece-square value is 0, and totals restored wrongly could go unnoticed.
  // The board keeps reading this table, so it must outlive the board.
  const board_test::RandomPieceSquareValues values;
  CPosition board;
  board.UsePieceSquareTable(values.table);
  board.SetupFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  const board_test::Snapshot before = board_test::TakeSnapshot(board);
  EXPECT_EQ(board.Perft(3), 97862);
  EXPECT_TRUE(board_test::TakeSnapshot(board) == before);
  EXPECT_TRUE(board_test::ListsMatchCells(board));
}

}  // namespace
