// The main alpha-beta search: mate distances, repetition by lookup key, table
// cut-offs, null-move conditions, move ordering, futility, killers and stores.
#include <gtest/gtest.h>

#include <string>

#include "board/keys.h"
#include "search/transtable.h"
#include "search_test_support.h"

namespace {

using search_test::FindMove;
using search_test::SearchTest;
using TT = CTransTable;

constexpr int kWide = kNoValue;
constexpr char kWinningCaptureFen[] = "4k3/8/8/3q4/4P3/8/8/4K3 w - -";
// Mirrored rooks behind their pawns: the quick evaluation is 0 and nothing can be captured.
constexpr char kRooksFen[] = "r3k3/p7/8/8/8/8/P7/R3K3 w - -";
constexpr char kMiddleGameFen[] = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -";

class AlphaBetaTest : public SearchTest {
 protected:
  // A position ready for the main search: a fresh table of the searching size.
  CSearchContext& Prepare(const char* fen) {
    CSearchContext& board = Setup(fen);
    board.transTable = std::make_unique<TT>(TT::kSearchBucketCount);
    board.transTable->generation = 1;
    return board;
  }
  uint64_t LookupKey() const {
    const CSearchContext& b = *board_;
    return b.position.Key() ^ KeyTable[kCastlingKeyBase + b.position.CastlingRights()] ^
           KeyTable[kEnPassantKeyBase + b.position.EnPassantCell()] ^ KeyTable[kSideKeyBase + b.position.SideToMove()];
  }
  // The root entry as the table gives it back.
  std::pair<uint32_t, uint32_t> RootEntry() {
    uint32_t data = 0, move = 0;
    board_->transTable->Probe(LookupKey(), data, move);
    return {data, move};
  }
  // Nodes of one root search on a fresh table.
  int NodesOf(const char* fen, int depth, int alpha, int beta, int allowNull) {
    CSearchContext& board = Prepare(fen);
    board.Search(depth, alpha, beta, allowNull);
    EXPECT_EQ(board.ply, 0);
    return board.nodes;
  }
};

struct MateRow {
  const char* fen;
  int depth;
  int expected;
};

TEST_F(AlphaBetaTest, MateScoresCountTheDistanceFromTheRoot) {
  const MateRow rows[] = {
      {search_test::kCheckmatedFen, 1, -31999},
      {search_test::kCheckmatedFen, 0, -31999},  // in check depth 0 still searches one ply
      {search_test::kMateInOneFen, 1, 31998},    // the mated reply is one ply below the root
      {search_test::kMateInOneFen, 3, 31998},
      {search_test::kStalematedFen, 2, 0},
  };
  for (const MateRow& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " depth " + std::to_string(row.depth));
    CSearchContext& board = Prepare(row.fen);
    EXPECT_EQ(board.Search(row.depth, -kWide, kWide, 0), row.expected);
    EXPECT_EQ(board.ply, 0);
  }
}

struct BoundRow {
  int ply;
  int alpha, beta;
  int expected;
};

TEST_F(AlphaBetaTest, MateDistanceBoundsCutBeforeAnythingElse) {
  const BoundRow rows[] = {
      {3, 31996, 32500, 31996},     // nothing can beat a mate at this distance
      {3, -40000, -31996, -31995},  // nor lose faster than being mated here
      {0, 31999, 40000, 31999},
  };
  for (const BoundRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.ply) + ": " + std::to_string(row.alpha) + " " + std::to_string(row.beta));
    CSearchContext& board = Prepare(kMiddleGameFen);
    board.ply = row.ply;
    EXPECT_EQ(board.Search(4, row.alpha, row.beta, 1), row.expected);
    EXPECT_EQ(board.nodes, 1);
    EXPECT_EQ(board.ply, row.ply);
  }
  // Mated deeper in the line scores nearer zero.
  CSearchContext& board = Prepare(search_test::kCheckmatedFen);
  board.ply = 5;
  EXPECT_EQ(board.Search(1, -kWide, kWide, 0), 6 - kMateScore);
  EXPECT_EQ(board.ply, 5);
}

struct TableCutRow {
  uint32_t bound;
  int value, storedDepth;
  int alpha, beta;
  int expected;  // kNoValue: the node is searched
};

TEST_F(AlphaBetaTest, TableCutsOnlyInZeroWindowsWithEnoughDepth) {
  const TableCutRow rows[] = {
      {TT::kLowerBound, 50, 5, 49, 50, 50},
      {TT::kLowerBound, 10, 5, 49, 50, kNoValue},
      {TT::kExactBound, 100, 5, 49, 50, 50},
      {TT::kExactBound, -100, 5, 49, 50, 49},
      {TT::kExactBound, 49, 5, 49, 50, 49},
      {TT::kUpperBound, -100, 5, 49, 50, 49},
      {TT::kUpperBound, 200, 5, 49, 50, kNoValue},
      {TT::kExactBound, 100, 1, 49, 50, kNoValue},   // shallower than the node
      {TT::kExactBound, 100, 2, 49, 50, 50},         // as deep as the node
      {TT::kExactBound, 100, 5, 49, 60, kNoValue},   // not a zero window
      {TT::kLowerBound, 500, 5, -300, 300, kNoValue},
  };
  for (const TableCutRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.bound) + " " + std::to_string(row.value) + " depth " +
                 std::to_string(row.storedDepth) + " window " + std::to_string(row.alpha) + " " +
                 std::to_string(row.beta));
    CSearchContext& board = Prepare(search_test::kStartFen);
    board.transTable->Store(LookupKey(), TT::PackData(row.value, row.bound, row.storedDepth), 0);
    const int score = board.Search(2, row.alpha, row.beta, 0);
    if (row.expected == kNoValue) {
      EXPECT_GT(board.nodes, 1);
    } else {
      EXPECT_EQ(score, row.expected);
      EXPECT_EQ(board.nodes, 1);
    }
    EXPECT_EQ(board.ply, 0);
  }
  // In check the table is not trusted.
  CSearchContext& board = Prepare("4k3/8/8/8/8/8/4r3/R3K3 w - -");
  board.transTable->Store(LookupKey(), TT::PackData(900, TT::kLowerBound, 9), 0);
  board.Search(2, 49, 50, 0);
  EXPECT_GT(board.nodes, 1);
}

struct NullRow {
  const char* what;
  const char* fen;
  int depth, alpha, beta;
  bool nullMoveTried;
};

// Permission only matters for the node itself, so equal node counts with and
// without it mean that no null move was made there.
TEST_F(AlphaBetaTest, NullMoveOnlyWhereAllowed) {
  const NullRow rows[] = {
      {"all conditions met", kMiddleGameFen, 3, -1, 0, true},
      {"one piece is enough", "4k3/pppp4/8/8/8/8/PPPP4/1N2K3 w - -", 3, -1, 0, true},
      {"only king and pawns", "4k3/pppp4/8/8/8/8/PPPP4/4K1n1 w - -", 3, -1, 0, false},
      {"in check", "4k3/8/8/8/1b6/8/4PP2/RN2K3 w - -", 3, -1, 0, false},
      {"depth 1", kMiddleGameFen, 1, -1, 0, false},
      {"wide window", kMiddleGameFen, 3, -1, 1, false},
  };
  for (const NullRow& row : rows) {
    SCOPED_TRACE(row.what);
    const int with = NodesOf(row.fen, row.depth, row.alpha, row.beta, 1);
    const int without = NodesOf(row.fen, row.depth, row.alpha, row.beta, 0);
    EXPECT_EQ(with != without, row.nullMoveTried) << with << " " << without;
  }
}

TEST_F(AlphaBetaTest, SearchLeavesThePositionAsItWas) {
  const char* fens[] = {"4k3/8/8/3pP3/8/8/8/R3K3 w - d6", kMiddleGameFen, search_test::kKiwipeteFen,
                        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6"};
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    CSearchContext& board = Prepare(fen);
    char before[kFenBufferSize], after[kFenBufferSize];
    board.position.WriteFen(before);
    const uint64_t key = board.position.Key();
    const int mg = board.position.MgTotal(), eg = board.position.EgTotal();
    for (int window : {-1, 20, 300}) board.Search(4, window, window + 1, 1);
    board.Search(4, -kWide, kWide, 0);
    board.position.WriteFen(after);
    EXPECT_STREQ(after, before);
    EXPECT_EQ(board.position.Key(), key);
    EXPECT_EQ(board.position.MgTotal(), mg);
    EXPECT_EQ(board.position.EgTotal(), eg);
    EXPECT_EQ(board.ply, 0);
  }
}

TEST_F(AlphaBetaTest, StoresBoundsWithTheBestMove) {
  {
    SCOPED_TRACE("exact result inside a wide window");
    CSearchContext& board = Prepare(kWinningCaptureFen);
    const int score = board.Search(2, -kWide, kWide, 0);
    const auto [data, move] = RootEntry();
    EXPECT_EQ(TT::DataBound(data), TT::kExactBound);
    EXPECT_EQ(TT::DataValue(data), score);
    EXPECT_EQ(TT::DataDepth(data), 2);
    EXPECT_EQ(move, FindMove(board, "e4d5"));
  }
  {
    // The mate bound lowered beta to 31999, so a 31998 result is stored as an upper bound.
    SCOPED_TRACE("result one below beta");
    CSearchContext& board = Prepare(search_test::kMateInOneFen);
    EXPECT_EQ(board.Search(1, -kWide, kWide, 0), 31998);
    const auto [data, move] = RootEntry();
    EXPECT_EQ(TT::DataBound(data), TT::kUpperBound);
    EXPECT_EQ(TT::DataValue(data), 31998);
    EXPECT_EQ(move, FindMove(board, "a1a8"));
  }
  {
    SCOPED_TRACE("fail high stores beta as a lower bound");
    CSearchContext& board = Prepare(kWinningCaptureFen);
    const int score = board.Search(2, -5001, -5000, 0);
    EXPECT_GE(score, -5000);
    const auto [data, move] = RootEntry();
    EXPECT_EQ(TT::DataBound(data), TT::kLowerBound);
    EXPECT_EQ(TT::DataValue(data), -5000);
    EXPECT_EQ(move, FindMove(board, "e4d5"));
  }
  {
    SCOPED_TRACE("checkmated: no move");
    CSearchContext& board = Prepare(search_test::kCheckmatedFen);
    board.Search(1, -kWide, kWide, 0);
    const auto [data, move] = RootEntry();
    EXPECT_EQ(TT::DataValue(data), -31999);
    EXPECT_EQ(TT::DataDepth(data), 2);  // the check extension counts in the stored depth
    EXPECT_EQ(move, 0u);
  }
}

struct OrderRow {
  const char* what;
  const char* hash;
  const char* killer0;
  const char* killer1;
  const char* first;  // the move that cuts off first
};

// A root search with a hopeless beta cuts off on whichever move comes first.
TEST_F(AlphaBetaTest, HashMoveThenKillersThenGenerationOrder) {
  const OrderRow rows[] = {
      {"generation order", "", "", "", "b1a3"},
      {"killers before quiet moves", "", "g1h3", "b1c3", "b1c3"},
      {"hash move before killers", "e2e4", "g1h3", "b1c3", "e2e4"},
      {"a hash move that is a killer scores as a killer", "g1h3", "g1h3", "b1c3", "b1c3"},
  };
  for (const OrderRow& row : rows) {
    SCOPED_TRACE(row.what);
    CSearchContext& board = Prepare(search_test::kStartFen);
    uint32_t* killers = board.transTable->KillerSlot(kWhite, 1);
    killers[0] = FindMove(board, row.killer0);
    killers[1] = FindMove(board, row.killer1);
    if (*row.hash) board.transTable->Store(LookupKey(), 0, FindMove(board, row.hash));
    board.Search(2, -5001, -5000, 0);
    EXPECT_EQ(RootEntry().second, FindMove(board, row.first));
  }
}

TEST_F(AlphaBetaTest, QuietRefutationsBecomeKillers) {
  {
    SCOPED_TRACE("a quiet cut-off move");
    CSearchContext& board = Prepare(search_test::kStartFen);
    board.Search(2, -5001, -5000, 0);
    const uint32_t* killers = board.transTable->KillerSlot(kWhite, 1);
    EXPECT_EQ(killers[1], FindMove(board, "b1a3"));
    EXPECT_EQ(killers[0], 0u);
    EXPECT_EQ(board.transTable->killerCounter, 1);
  }
  {
    SCOPED_TRACE("a capture");
    CSearchContext& board = Prepare(kWinningCaptureFen);
    board.Search(1, -5001, -5000, 0);
    EXPECT_EQ(board.transTable->killers[kWhite + 2][1], 0u);
    EXPECT_EQ(board.transTable->killerCounter, 0);
  }
  {
    SCOPED_TRACE("the hash move");
    CSearchContext& board = Prepare(search_test::kStartFen);
    board.transTable->Store(LookupKey(), 0, FindMove(board, "d2d4"));
    board.Search(1, -5001, -5000, 0);
    EXPECT_EQ(board.transTable->killerCounter, 0);
  }
}

TEST_F(AlphaBetaTest, FutilitySkipsQuietMovesInHopelessNodes) {
  // Depth 1: the first two legal moves are searched, the other quiet moves
  // only when the quick evaluation plus 60 reaches alpha.
  EXPECT_EQ(NodesOf(search_test::kStartFen, 1, 60, 61, 0), 21);
  EXPECT_EQ(NodesOf(search_test::kStartFen, 1, 61, 62, 0), 3);
  EXPECT_EQ(NodesOf(search_test::kStartFen, 1, 999, 1100, 0), 21) << "wide windows are not pruned";
  // Deeper nodes use wider margins.
  const int margins[] = {0, 60, 80, 200, 300, 300};
  for (int depth = 1; depth <= 5; ++depth) {
    SCOPED_TRACE(depth);
    const int margin = margins[depth];
    EXPECT_GT(NodesOf(kRooksFen, depth, margin - 1, margin, 0), NodesOf(kRooksFen, depth, margin + 1, margin + 2, 0));
  }
}

}  // namespace
