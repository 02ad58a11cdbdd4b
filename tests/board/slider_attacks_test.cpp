// The looked-up slider attack sets are the sets the ray walks give: for
// every square under every occupancy of the squares that can block it, and
// for every slider of every position in the trees below the perft suite,
// where the per-position sets also decide checks and pins exactly as the
// mailbox walks do.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/geometry.h"
#include "board/position.h"
#include "board/slider_attacks.h"
#include "board/slider_reach.h"
#include "../suite_files.h"

namespace {

// The old way: each line walked one square at a time on the 8 x 8 board.
SquareSet WalkedReach(int square, SquareSet occupied, bool diagonal) {
  constexpr int kDiagonalRows[4] = {1, 1, -1, -1}, kDiagonalColumns[4] = {1, -1, 1, -1};
  constexpr int kStraightRows[4] = {1, -1, 0, 0}, kStraightColumns[4] = {0, 0, 1, -1};
  const int* rows = diagonal ? kDiagonalRows : kStraightRows;
  const int* columns = diagonal ? kDiagonalColumns : kStraightColumns;
  SquareSet reach = 0;
  for (int line = 0; line < 4; ++line)
    for (int row = square / 8 + rows[line], column = square % 8 + columns[line];
         row >= 0 && row < 8 && column >= 0 && column < 8; row += rows[line], column += columns[line]) {
      reach |= SquareBit(8 * row + column);
      if (occupied & SquareBit(8 * row + column)) break;
    }
  return reach;
}

// The same on the mailbox of a set-up position, along the step lists.
SquareSet MailboxReach(const CPosition& board, Cell from, const int* steps) {
  SquareSet reach = 0;
  for (const int* step = steps; *step != 0; ++step) {
    int at = from + *step;
    for (; board.Cells()[at] == kEmpty; at += *step) reach |= SquareBit(SquareOfCell(AsCell(at)));
    if (board.Cells()[at] != kOffBoard) reach |= SquareBit(SquareOfCell(AsCell(at)));
  }
  return reach;
}

TEST(SliderAttackTables, TheBuildsMultipliersKeepEveryAttackSetApart) {
  auto tables = std::make_unique<SliderAttackTables>();
  ASSERT_TRUE(FillSliderAttackTables(*tables));
  for (int square = 0; square < 64; ++square) {
    EXPECT_EQ(tables->bishop[square].mask, gSliderAttacks.bishop[square].mask);
    EXPECT_EQ(tables->rook[square].offset, gSliderAttacks.rook[square].offset);
  }
}

// Every subset of the blocking squares, each once with the edges empty and
// once with random men on the edges (which must not matter), for every
// square: all the occupancies the tables distinguish.
TEST(SliderAttackTables, EverySquareUnderEveryOccupancyMatchesTheWalk) {
  std::mt19937_64 random(20261225);
  for (int square = 0; square < 64; ++square) {
    for (bool diagonal : {true, false}) {
      const SliderIndex& index = diagonal ? gSliderAttacks.bishop[square] : gSliderAttacks.rook[square];
      const SquareSet mask = index.mask;
      ASSERT_EQ(mask & SquareBit(square), 0u);
      int checked = 0;
      SquareSet subset = 0;
      do {
        for (SquareSet occupied : {subset, subset | (random() & ~mask)}) {
          const SquareSet looked = diagonal ? BishopAttacks(square, occupied) : RookAttacks(square, occupied);
          if (looked != WalkedReach(square, occupied, diagonal)) {
            ADD_FAILURE() << (diagonal ? "bishop" : "rook") << " on " << square << " occupied " << std::hex
                          << occupied;
            return;
          }
        }
        ++checked;
        subset = (subset - mask) & mask;
      } while (subset != 0);
      EXPECT_EQ(checked, 1 << CountSquares(mask));
    }
  }
}

// Both ways of counting (the processor's instruction, where this one has it,
// and the bit arithmetic of a processor without) count what a walk counts.
TEST(SliderAttackTables, PopulationCountMatchesBitByBit) {
  std::mt19937_64 random(7);
  for (SquareSet set : {SquareSet{0}, ~SquareSet{0}, SquareBit(63), SquareBit(0) | SquareBit(63)}) {
    int bits = 0;
    for (int s = 0; s < 64; ++s) bits += (set >> s) & 1;
    EXPECT_EQ(CountSquares(set), bits);
    EXPECT_EQ(CountSquaresByArithmetic(set), bits);
  }
  for (int i = 0; i < 1000; ++i) {
    const SquareSet set = random() & random();
    int bits = 0;
    for (int s = 0; s < 64; ++s) bits += (set >> s) & 1;
    ASSERT_EQ(CountSquares(set), bits) << std::hex << set;
    ASSERT_EQ(CountSquaresByArithmetic(set), bits) << std::hex << set;
  }
}

// The slider walk of the old check test: attackers of the side to move's
// king counted by walking from each aligned slider to it.
int WalkedCheckers(const CPosition& board) {
  const Colour enemy = Opponent(board.SideToMove());
  const Cell king = board.KingCell(board.SideToMove());
  int checkers = 0;
  const int* steps[3] = {kBishopSteps, kRookSteps, kQueenSteps};
  const int kinds[3] = {kListBishop, kListRook, kListQueen};
  for (int k = 0; k < 3; ++k) {
    const int32_t* list = board.PieceList(enemy, kinds[k]);
    for (int i = 0; i < board.ListCount(enemy, kinds[k]); ++i)
      checkers += (MailboxReach(board, AsCell(list[i]), steps[k]) & SquareBit(SquareOfCell(king))) != 0;
  }
  return checkers;
}

// A man of the side to move's that alone stands between its king and an
// enemy slider on that slider's line, found by walking from the king.
SquareSet WalkedPins(const CPosition& board) {
  const Colour side = board.SideToMove();
  const Cell king = board.KingCell(side);
  SquareSet pinned = 0;
  for (const int* step = kQueenSteps; *step != 0; ++step) {
    const bool diagonal = *step == 15 || *step == 17 || *step == -15 || *step == -17;
    int at = king + *step;
    while (board.Cells()[at] == kEmpty) at += *step;
    if (ColourOf(board.Cells()[at]) != side) continue;
    const int between = at;
    for (at += *step; board.Cells()[at] == kEmpty; at += *step) {
    }
    const int pinner = board.Cells()[at];
    const int lineKind = diagonal ? kBishop : kRook;
    if (ColourOf(pinner) == Opponent(side) && (KindOf(pinner) == lineKind || KindOf(pinner) == kQueen))
      pinned |= SquareBit(SquareOfCell(AsCell(between)));
  }
  return pinned;
}

struct ReachWalk {
  int64_t positions = 0;

  void Check(const CPosition& board, const std::string& root) {
    ++positions;
    const SliderReach reach(board);
    for (Colour colour : {kWhite, kBlack}) {
      const int kinds[3] = {kListBishop, kListRook, kListQueen};
      const int* steps[3] = {kBishopSteps, kRookSteps, kQueenSteps};
      for (int k = 0; k < 3; ++k) {
        const int32_t* list = board.PieceList(colour, kinds[k]);
        for (int i = 0; i < board.ListCount(colour, kinds[k]); ++i)
          ASSERT_EQ(reach.Of(colour, kinds[k])[i], MailboxReach(board, AsCell(list[i]), steps[k]))
              << "below " << root << ": slider on cell " << list[i];
      }
    }
    const CheckState looked = board.Checks(), shared = board.Checks(reach);
    const PinnedCheckState pins = board.ChecksAndPins();
    ASSERT_EQ(looked.checkers, shared.checkers) << "below " << root;
    ASSERT_EQ(looked.checkerCell, shared.checkerCell) << "below " << root;
    ASSERT_EQ(pins.checkers, looked.checkers) << "below " << root;
    ASSERT_EQ(looked.checkers > 0, board.InCheck()) << "below " << root;
    ASSERT_EQ(pins.pinned, WalkedPins(board)) << "below " << root;
    // The sliders' share of the checkers, against the walk.
    CheckState leapers;
    board.AddLeaperChecks(board.KingCell(board.SideToMove()), leapers);
    ASSERT_EQ(looked.checkers - leapers.checkers, WalkedCheckers(board)) << "below " << root;
  }

  void Walk(CPosition& board, int depth, const std::string& root) {
    Check(board, root);
    if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
    MoveList list;
    board.GenerateAllMoves(list);
    for (int i = 0; i < list.count; ++i) {
      UndoInfo undo;
      board.MakeMove(list.moves[i], undo);
      if (board.LastMoveWasLegal()) Walk(board, depth - 1, root);
      board.UnmakeMove(list.moves[i], undo);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
};

void WalkSuite(int depth) {
  std::vector<std::string> fens = suite_files::PerftSuiteFens();
  ASSERT_FALSE(fens.empty()) << "perft suite file not found";
  // Double checks, a pin on each kind of line, men of both colours between.
  fens.push_back("4k3/8/8/1b6/8/3N4/4K3/4r3 w - -");
  fens.push_back("3qk3/8/8/8/3P4/8/8/r2K3b w - -");
  fens.push_back("4k3/8/4r3/8/4b3/4N3/8/4K3 w - -");
  fens.push_back("k7/8/8/3q4/8/5N2/8/K2R3q b - -");
  ReachWalk walk;
  CPosition board;
  for (const std::string& fen : fens) {
    board.SetupFromFen(fen.c_str());
    walk.Walk(board, depth, fen);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GT(walk.positions, 1000);
}

TEST(SliderReach, SetsChecksAndPinsMatchTheWalksTwoPliesBelowTheSuite) { WalkSuite(2); }

}  // namespace
