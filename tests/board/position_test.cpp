// CPosition::IsConsistent: it holds on every position the set-up and the moves
// produce, and it catches each kind of drift between the running state and
// the cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/keys.h"
#include "board/position.h"
#include "board_test_support.h"

namespace {

constexpr char kKiwipeteFen[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Set-up, mirrored set-up and every move of the suite two plies deep, with
// arbitrary piece-square values so that the totals are really compared.
TEST(PositionConsistency, HoldsThroughSetUpAndMoves) {
  const board_test::RandomPieceSquareValues values;
  const auto suite = board_test::LoadPerftSuite();
  ASSERT_FALSE(suite.empty());
  CPosition position;
  position.UsePieceSquareTable(values.table);
  EXPECT_TRUE(position.IsConsistent()) << "a new position";
  for (const bool mirrored : {false, true}) {
    for (const board_test::PerftLine& line : suite) {
      SCOPED_TRACE(line.fen + (mirrored ? " mirrored" : ""));
      if (mirrored)
        position.SetupMirroredFromFen(line.fen.c_str());
      else
        position.SetupFromFen(line.fen.c_str());
      ASSERT_TRUE(position.IsConsistent());
      ForEachLegalMove(position, [&](Move) {
        ASSERT_TRUE(position.IsConsistent());
        ForEachLegalMove(position, [&](Move) { ASSERT_TRUE(position.IsConsistent()); });
        ASSERT_TRUE(position.IsConsistent());
      });
      ASSERT_TRUE(position.IsConsistent());
    }
  }
}

// A zero key takes the side key and stays consistent through the moves after it.
TEST(PositionConsistency, SeededEmptyKeyStaysConsistent) {
  CPosition position;
  position.SetupMirroredFromFen(kKiwipeteFen);
  ASSERT_EQ(position.Key(), 0u);
  position.SeedEmptyKey();
  EXPECT_EQ(position.Key(), KeyTable[kEmptyPositionKeyBase + position.SideToMove()]);
  const uint64_t seeded = position.Key();
  position.SeedEmptyKey();
  EXPECT_EQ(position.Key(), seeded) << "a key already set is kept";
  ForEachLegalMove(position, [&](Move) { ASSERT_TRUE(position.IsConsistent()); });
}

// Over-full lists: the men beyond a list's capacity stay off it, as the set-up
// has always left them, and the position still counts as consistent.
TEST(PositionConsistency, MenBeyondAFullListAreAllowedOffIt) {
  CPosition position;
  position.SetupFromFen("QQQQQQQQ/QQQ5/8/8/8/8/8/4K2k w - -");
  EXPECT_EQ(position.ListCount(kWhite, kListQueen), kListCapacity[kListQueen]);
  EXPECT_TRUE(position.IsConsistent());
}

// What a position hands out for reading cannot be written through: its state
// changes only by its own operations (set-up, make and unmake, a pass).
template <typename P>
concept WritableThroughItsReaders =
    requires(P& p) { p.Cells()[kCellA1] = kEmpty; } || requires(P& p) { p.ListSlots()[kCellA1] = 0; } ||
    requires(P& p) { p.PieceLists()[0] = 0; } || requires(P& p) { p.ListCounts()[0] = 0; } ||
    requires(P& p) { p.PieceList(kWhite, kListPawn)[0] = 0; } || requires(P& p) { ++p.ListCount(kWhite, kListPawn); } ||
    requires(P& p) { p.ListBlock(kWhite)[0] = 0; } || requires(P& p) { p.SetKingCell(kWhite, kCellA1); };
static_assert(!WritableThroughItsReaders<CPosition>);

TEST(PositionConsistency, CatchesEveryKindOfDrift) {
  const board_test::RandomPieceSquareValues values;
  struct Row {
    const char* name;
    std::function<void(CPosition&)> spoil;
  };
  using Hook = PositionTestHook;
  const Row rows[] = {
      {"a man put on a cell without its list", [](CPosition& p) { Hook::CellAt(p, CellOfSquare(AsSquare(20))) = kWhiteKnight; }},
      {"a man taken off its cell but left listed", [](CPosition& p) { Hook::CellAt(p, CellOfSquare(AsSquare(8))) = kEmpty; }},
      {"a list entry pointing elsewhere", [](CPosition& p) { Hook::PieceList(p, kBlack, kListPawn)[0] = CellOfSquare(AsSquare(20)); }},
      {"a slot number out of step", [](CPosition& p) { Hook::SlotAt(p, CellOfSquare(AsSquare(9))) = 0; }},
      {"a count one too high", [](CPosition& p) { ++Hook::ListCount(p, kWhite, kListRook); }},
      {"a stale entry past the count", [](CPosition& p) { Hook::PieceList(p, kWhite, kListQueen)[1] = CellOfSquare(AsSquare(3)); }},
      {"the king cell moved", [](CPosition& p) { Hook::SetKingCell(p, kWhite, CellOfSquare(AsSquare(5))); }},
      {"a code that is no piece", [](CPosition& p) { Hook::CellAt(p, CellOfSquare(AsSquare(20))) = 0x7; }},
      {"the key off by one piece", [](CPosition& p) { Hook::Key(p) ^= PieceKey(kWhitePawn, AsSquare(20)); }},
      {"the middle-game total", [](CPosition& p) { ++Hook::MgTotal(p); }},
      {"the end-game total", [](CPosition& p) { --Hook::EgTotal(p); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CPosition position;
    position.UsePieceSquareTable(values.table);
    position.SetupFromFen(kKiwipeteFen);
    ASSERT_TRUE(position.IsConsistent());
    row.spoil(position);
    EXPECT_FALSE(position.IsConsistent());
  }
}

// A position given a table sums its totals from it at once, as if it had
// been set up with it, and a copy keeps reading the same table.
TEST(PositionTotals, ATableGivenAfterSetUpSumsTheTotalsAgain) {
  const board_test::RandomPieceSquareValues values;
  CPosition given, setUp;
  given.SetupFromFen(kKiwipeteFen);
  EXPECT_EQ(given.MgTotal(), 0) << "no table yet: every value 0";
  given.UsePieceSquareTable(values.table);
  setUp.UsePieceSquareTable(values.table);
  setUp.SetupFromFen(kKiwipeteFen);
  EXPECT_NE(setUp.MgTotal(), 0);
  EXPECT_EQ(given.MgTotal(), setUp.MgTotal());
  EXPECT_EQ(given.EgTotal(), setUp.EgTotal());
  EXPECT_TRUE(given.IsConsistent());
  CPosition copy = given;
  EXPECT_EQ(copy.PieceSquareValues(), &values.table);
  ForEachLegalMove(copy, [&](Move) { ASSERT_TRUE(copy.IsConsistent()); });
}

}  // namespace
