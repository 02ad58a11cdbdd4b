// The key the searches look positions up by and test repetitions with: what it
// is made of, the positions it tells apart, and that every search records it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/keys.h"
#include "search/search_internal.h"
#include "search/transtable.h"
#include "search_test_support.h"

namespace {

using search_test::SearchTest;

constexpr int kWide = 32001;

class LookupKeyTest : public SearchTest {
 protected:
  uint64_t KeyOf(const char* fen) { return Setup(fen).NodeKey(); }
};

TEST_F(LookupKeyTest, PlacementRightsEnPassantAndSide) {
  const char* fens[] = {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", "r3k3/8/8/8/8/8/8/R3K2R w Qq -",
                        "4k3/8/8/8/8/8/8/4K3 b - -"};
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    CSearchContext& context = Setup(fen);
    const CPosition& board = context.position;
    const uint64_t placement = board.Key();
    EXPECT_EQ(context.NodeKey(), placement ^ KeyTable[1200 + board.CastlingRights()] ^
                                            KeyTable[1024 + board.EnPassantCell()] ^ KeyTable[1220 + board.SideToMove()]);
    EXPECT_EQ(board.Key(), placement);
  }
  // A mirrored set-up computes no placement key: a fixed one per side stands in, on the board.
  for (int side = kWhite; side <= kBlack; ++side) {
    CSearchContext& context = *board_;
    CPosition& board = context.position;
    board.SetupMirroredFromFen(side == kWhite ? "4k3/8/8/8/8/8/8/4K3 b - -" : "4k3/8/8/8/8/8/8/4K3 w - -");
    ASSERT_EQ(board.SideToMove(), side);
    ASSERT_EQ(board.Key(), 0u);
    EXPECT_EQ(context.NodeKey(), KeyTable[1230 + side] ^ KeyTable[1200] ^ KeyTable[1024] ^ KeyTable[1220 + side]);
    EXPECT_EQ(board.Key(), KeyTable[1230 + side]);
  }
}

// Pairs the former keys gave one key: a side to move left out, and piece keys
// that shared entries (a knight on b1 used a bishop's entry on a1) or cancelled in pairs.
TEST_F(LookupKeyTest, PositionsThatDifferGetDifferentKeys) {
  const struct {
    const char* first;
    const char* second;
  } rows[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 b - -"},
      {"4k3/8/8/8/8/8/8/1N2K3 w - -", "4k3/8/8/8/8/8/8/B3K3 w - -"},
      {"4k3/8/8/8/8/8/8/BN2K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - -"},
      {"4k3/8/8/8/8/8/1P6/4K3 w - -", "4k3/8/8/8/8/8/p7/4K3 w - -"},
      {"r3k3/8/8/8/8/8/8/R3K2R w KQq -", "r3k3/8/8/8/8/8/8/R3K2R w Kq -"},
      {"4k3/8/8/3pP3/8/8/8/R3K3 w - d6", "4k3/8/8/3pP3/8/8/8/R3K3 w - -"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.first) + " / " + row.second);
    EXPECT_NE(KeyOf(row.first), KeyOf(row.second));
  }
  EXPECT_EQ(KeyOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), KeyOf("4k3/8/8/8/8/8/8/4K3 w - - 7 40"));
}

// Each search records the lookup key of its node on the line (the entry stays
// readable after the node is left).
TEST_F(LookupKeyTest, EverySearchRecordsIt) {
  const struct {
    const char* name;
    int (*run)(CSearchContext&);
  } searches[] = {
      {"Search", [](CSearchContext& b) { return b.Search(1, -kWide, kWide, 0); }},
      {"FixedDepthSearch", [](CSearchContext& b) { return b.FixedDepthSearch(1, -kWide, kWide); }},
      {"Quiesce", [](CSearchContext& b) { return b.Quiesce(-kWide, kWide); }},
  };
  for (const auto& search : searches) {
    for (const char* fen : {search_test::kKiwipeteFen, "4k3/8/8/3pP3/8/8/8/R3K3 w - d6"}) {
      SCOPED_TRACE(std::string(search.name) + " " + fen);
      CSearchContext& board = Setup(fen);
      board.transTable = std::make_unique<CTransTable>(CTransTable::kSearchBucketCount);
      const uint64_t expected = board.NodeKey();
      search.run(board);
      board.transTable.reset();
      EXPECT_EQ(board.ply, 0);
      EXPECT_EQ(board.keyHistory[0], expected);
    }
  }
}

// A recorded key makes a repetition only for the same placement, rights,
// en-passant cell and side to move, in the main search and in quiescence alike.
TEST_F(LookupKeyTest, RepetitionsNeedTheWholeKey) {
  const struct {
    const char* searched;
    const char* recorded;
    bool repeated;
  } rows[] = {
      {"r3k3/8/8/8/8/8/8/R3K2R w KQq -", "r3k3/8/8/8/8/8/8/R3K2R w KQq -", true},
      {"r3k3/8/8/8/8/8/8/R3K2R w KQq -", "r3k3/8/8/8/8/8/8/R3K2R b KQq -", false},
      {"r3k3/8/8/8/8/8/8/R3K2R b KQq -", "r3k3/8/8/8/8/8/8/R3K2R w KQq -", false},
      {"r3k3/8/8/8/8/8/8/R3K2R w KQq -", "r3k3/8/8/8/8/8/8/R3K2R w Kq -", false},
      {"4k3/8/8/3pP3/8/8/8/R3K3 w - d6", "4k3/8/8/3pP3/8/8/8/R3K3 w - -", false},
      {"4k3/8/8/8/8/8/8/1N2K3 w - -", "4k3/8/8/8/8/8/8/B3K3 w - -", false},
  };
  for (bool quiescence : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(quiescence ? "Quiesce " : "Search ") + row.searched + " after " + row.recorded);
      const uint64_t recorded = KeyOf(row.recorded);
      CSearchContext& board = Setup(row.searched);
      board.transTable = std::make_unique<CTransTable>(CTransTable::kSearchBucketCount);
      board.keyHistory[0] = recorded;
      board.ply = 1;
      const int score = quiescence ? board.Quiesce(-kWide, kWide) : board.Search(2, -kWide, kWide, 1);
      board.transTable.reset();
      EXPECT_EQ(board.ply, 1);
      if (row.repeated) {
        EXPECT_EQ(score, 0);
        EXPECT_EQ(board.nodes, 1);
      } else {
        EXPECT_NE(score, 0);  // White is a piece up in every row
      }
    }
  }
}

}  // namespace
