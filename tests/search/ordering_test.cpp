// Capture-ordering values, the sort of a scored list, and the capture-only
// generator of the quiescence search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/search_internal.h"
#include "search_test_support.h"

namespace {

using search_test::FindMove;
using search_test::MoveTexts;
using search_test::SearchTest;

using OrderingTest = SearchTest;

struct ScoreRow {
  const char* fen;
  const char* move;
  int expected;
};

TEST_F(OrderingTest, CaptureValuesByVictimAndAttacker) {
  const ScoreRow rows[] = {
      {"4k3/8/8/3p4/8/4N3/8/4K3 w - -", "e3d5", 1050},     // knight takes a black pawn
      {"4k3/8/4n3/8/3P4/8/8/4K3 b - -", "e6d4", 1050},     // knight takes a white pawn
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - -", "e4d5", 9060},     // pawn takes queen
      {"4k3/8/8/3p4/8/8/8/3QK3 w - -", "d1d5", 1020},      // queen takes pawn
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", "e1d2", 1010},       // king takes pawn
      {"4k3/8/8/8/8/8/8/r2RK3 w - -", "d1a1", 5030},       // rook takes rook
      {"4k3/8/8/3b4/2B5/8/8/4K3 b - -", "d5c4", 3040},     // bishop takes bishop
      {"8/8/8/3k4/4P3/8/8/4K3 w - -", "e4d5", 0},          // taking the king is worth nothing here
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6", 0},        // en passant: the destination is empty
      {"6k1/4P3/8/8/8/8/8/4K3 w - -", "e7e8q", 9100},      // queen promotion
      {"6k1/4P3/8/8/8/8/8/4K3 w - -", "e7e8n", 0},         // under-promotion
      {"3r2k1/4P3/8/8/8/8/8/4K3 w - -", "e7d8q", 5060},    // capture-promotions score as captures
      {"3r2k1/4P3/8/8/8/8/8/4K3 w - -", "e7d8b", 5060},
      {"4k3/8/8/8/8/8/8/4K1N1 w - -", "g1f3", 0},          // quiet move
      {"4k3/8/8/8/8/8/8/R3K3 w Q -", "e1c1", 0},           // castling
  };
  for (const ScoreRow& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " " + row.move);
    CSearchContext& board = Setup(row.fen);
    MoveList list;
    board.position.GenerateAllMoves(list);
    board.ScoreCaptures(list);
    const Move move = FindMove(board, row.move);
    ASSERT_NE(move, kNoMove);
    int found = -1;
    for (int i = 0; i < list.count; ++i)
      if (list.moves[i] == move) found = list.scores[i];
    EXPECT_EQ(found, row.expected);
  }
}

// A list of moves 1 ... n with the given scores.
MoveList ScoredList(const std::vector<int>& scores) {
  MoveList list;
  list.count = static_cast<int>(scores.size());
  for (int i = 0; i < list.count; ++i) {
    list.moves[i] = static_cast<Move>(i + 1);
    list.scores[i] = scores[i];
  }
  return list;
}

struct SortRow {
  std::vector<int> scores;
  std::vector<int> moves;  // expected order of the moves 1 ... n
};

TEST(SortMoves, ExactExchangeOrder) {
  const SortRow rows[] = {
      {{0, 3060, 0, 1050, 9020}, {5, 2, 4, 1, 3}},
      // Gathering the scored moves to the front swaps zeros out of their order.
      {{0, 0, 5}, {3, 2, 1}},
      {{0, 7, 0, 0, 9}, {5, 2, 3, 4, 1}},
      // Equal scores are never exchanged with each other, yet exchanges with a
      // third move can still reverse them.
      {{100, 300, 100, 300}, {2, 4, 3, 1}},
      {{9000, 9000, 0, 10000}, {4, 2, 1, 3}},
      {{0, 0, 0}, {1, 2, 3}},
      {{4}, {1}},
      {{}, {}},
  };
  for (const SortRow& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.scores));
    MoveList list = ScoredList(row.scores);
    CSearchContext::SortMoves(list);
    std::vector<int> moves;
    for (int i = 0; i < list.count; ++i) {
      moves.push_back(list.moves[i]);
      EXPECT_EQ(list.scores[i], row.scores[list.moves[i] - 1]) << "score left its move at " << i;
    }
    EXPECT_EQ(moves, row.moves);
  }
}

// The capture-only list is the full list with everything but captures taken
// out: the same pieces in the same order, en passant after the pawns.
TEST_F(OrderingTest, CaptureGeneratorKeepsTheGeneratorOrder) {
  std::vector<std::string> fens = search_test::PerftSuiteFens();
  fens.push_back("3r2k1/4P3/8/8/8/8/8/4K3 w - -");
  fens.push_back("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  fens.push_back("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6");
  fens.push_back("r3k2r/1P4P1/8/2n1q3/3P1N2/8/1p4p1/R3K2R b KQkq -");
  ASSERT_GT(fens.size(), 100u);
  auto expectSameOrder = [&](CSearchContext& board) {
    MoveList all, captures;
    board.position.GenerateAllMoves(all);
    std::vector<std::string> expected;
    for (int i = 0; i < all.count; ++i) {
      const Move m = all.moves[i];
      if (IsEnPassant(m) || ColourOf(board.position.Cells()[ToCell(m)]) == Opponent(board.position.SideToMove()))
        expected.push_back(search_test::MoveText(board, m));
    }
    captures.scores[0] = 77;
    GenerateCaptures(board.position, captures);
    EXPECT_EQ(MoveTexts(board, captures), expected);
    for (int i = 0; i < captures.count; ++i) EXPECT_EQ(captures.scores[i], 0);
    // The same from the sliders' attack sets found once for the position.
    MoveList shared;
    GenerateCaptures(board.position, SliderReach(board.position), shared);
    EXPECT_EQ(MoveTexts(board, shared), expected);
    // And with the ordering values written as they are made: those of ScoreCaptures.
    MoveList scored;
    GenerateScoredCaptures(board.position, SliderReach(board.position), scored);
    board.ScoreCaptures(shared);
    ASSERT_EQ(scored.count, shared.count);
    for (int i = 0; i < scored.count; ++i) {
      EXPECT_EQ(scored.moves[i], shared.moves[i]);
      EXPECT_EQ(scored.scores[i], shared.scores[i]) << search_test::MoveText(board, scored.moves[i]);
    }
  };
  for (const std::string& fen : fens) {
    SCOPED_TRACE(fen);
    CSearchContext& board = Setup(fen);
    expectSameOrder(board);
    // And one move later, where captures and lists have moved pieces around
    // (a king capture is never made: the searches stop before it).
    CPosition& position = board.position;
    MoveList moves;
    position.GenerateAllMoves(moves);
    for (int i = 0; i < moves.count; ++i) {
      if (KindOf(position.Cells()[ToCell(moves.moves[i])]) == kKing) continue;
      UndoInfo undo;
      position.MakeMove(moves.moves[i], undo);
      if (position.LastMoveWasLegal()) expectSameOrder(board);
      position.UnmakeMove(moves.moves[i], undo);
    }
  }
}

}  // namespace
