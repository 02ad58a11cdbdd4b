// The plan of an in-check quiescence node gives exactly the moves that the
// full pseudo-legal list, scored, sorted and walked with the rule-out test,
// would try or put back, in the same order; on every in-check position in the
// trees below the perft suite and along capture and evasion lines from it
// (where the piece lists have been reordered by captures taken back).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board/board_update.h"
#include "board/slider_reach.h"
#include "search/search_internal.h"
#include "search_test_support.h"

namespace {

using Step = std::pair<Move, bool>;  // a move, and whether it is made and tested

// The full way: every move that is tried, or ruled out while taking a man or
// promoting (which puts a man back at the end of its list), in list order.
// Empty when a move takes a king first; the plan then gives way to it.
std::vector<Step> FullWay(CSearchContext& context, const CheckState& check, CPosition& relisted) {
  const CPosition& board = context.position;
  MoveList list;
  board.GenerateAllMoves(list);
  context.ScoreCaptures(list);
  if (list.count > 1) CSearchContext::SortMoves(list);
  std::vector<Step> steps;
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    if (search::CapturesKing(board, move)) return {};
    const int mover = board.Cells()[FromCell(move)];
    const bool promotes = KindOf(mover) == kPawn && (RowOfCell(ToCell(move)) == 0 || RowOfCell(ToCell(move)) == 7);
    if (!board_update::RuleOutFailedEvasion(relisted, move, check))
      steps.push_back({move, true});
    else if (board.Cells()[ToCell(move)] != kEmpty || promotes)
      steps.push_back({move, false});
  }
  return steps;
}

struct PlanChecker {
  CSearchContext context;
  int64_t compared = 0, fellBack = 0;

  void Compare(const std::string& root) {
    const CPosition& board = context.position;
    const SliderReach reach(board);
    const CheckState check = board.Checks(reach);
    if (check.checkers == 0) return;
    CPosition relisted = board;
    const std::vector<Step> expected = FullWay(context, check, relisted);
    search::EvasionPlan plan;
    if (!search::PlanEvasions(board, reach, check, plan)) {
      ++fellBack;
      return;
    }
    ASSERT_FALSE(expected.empty() && plan.count > 0) << "below " << root << ": a king capture was planned past";
    std::vector<Step> planned;
    CPosition replayed = board;
    for (int i = 0; i < plan.count; ++i) {
      planned.push_back({plan.moves[i], plan.tried[i]});
      if (!plan.tried[i]) board_update::RelistRuledOutMove(replayed, plan.moves[i]);
    }
    ++compared;
    char fen[128];
    board.WriteFen(fen);
    ASSERT_EQ(planned, expected) << "below " << root << " at " << fen;
    ASSERT_TRUE(std::equal(replayed.PieceLists(), replayed.PieceLists() + 2 * kListBlockSize, relisted.PieceLists()))
        << fen;
  }

  // Every node down to `depth` plies; below it, captures and evasions only
  // down to `lineDepth` more, as the quiescence search goes.
  void Walk(int depth, int lineDepth, const std::string& root) {
    Compare(root);
    if (::testing::Test::HasFatalFailure() || (depth == 0 && lineDepth == 0)) return;
    CPosition& board = context.position;
    const bool inCheck = board.InCheck();
    MoveList list;
    board.GenerateAllMoves(list);
    for (int i = 0; i < list.count; ++i) {
      const Move move = list.moves[i];
      if (KindOf(board.Cells()[ToCell(move)]) == kKing) continue;
      const bool capture = board.Cells()[ToCell(move)] != kEmpty || IsEnPassant(move);
      if (depth == 0 && !capture && !inCheck) continue;
      UndoInfo undo;
      board_update::MakeMove(board, move, undo);
      if (board.LastMoveWasLegal()) {
        if (depth > 0)
          Walk(depth - 1, lineDepth, root);
        else
          Walk(0, lineDepth - 1, root);
      }
      board_update::UnmakeMove(board, move, undo);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
};

// Checks by every kind of man, double checks, blocks by pushes, double steps
// and promotions, promotions and captures that fail, en passant out of check,
// pinned men, and two sides whose kings cannot both be legal.
const char* const kInCheckPositions[] = {
    "4k3/8/8/8/1b6/8/3N4/4K3 w - -",
    "r3k3/1P6/8/8/8/8/4q3/R3K3 w - -",
    "4k3/8/8/8/8/5n2/3PPP2/4K2R w K -",
    "4k3/8/8/8/8/3b4/2n5/R3K2r w - -",
    "8/8/8/2k5/3Pp3/8/8/4K3 b - d3",
    "1r2k3/P7/8/8/8/8/7q/R3K1nr w Q -",
    "r3k2r/1P4P1/8/8/8/8/8/q3K3 w - -",        // the rank check blocked by a queen's promotion
    "1nr1k3/P1P5/8/8/8/8/8/3K3r w - -",         // capture- and under-promotions, none answering
    "4k3/8/8/8/8/8/PPPP4/r3K3 w - -",           // many pushes and double steps, one block
    "7k/8/8/8/q7/8/2P5/4K3 w - -",              // a pawn blocks the diagonal by a push
    "7k/8/8/8/b7/8/8/3NK3 w - -",               // ... a knight by stepping in
    "4k3/4r3/8/8/8/4B3/8/4K3 w - -",            // a pinned man cannot block the check it does not see
    "3qk3/8/8/8/8/8/3N4/3RK1r1 w - -",
    "8/8/8/8/k2Pp2Q/8/8/4K3 b - d3",            // en passant out of check that uncovers the king
    "4k3/8/8/8/8/8/4q3/4K3 w - -",              // the queen beside the king: only the king answers
    "4k2R/8/8/8/8/8/4r3/4K3 w - -",             // both kings attacked: the full way takes the king
    "8/8/8/8/8/3k4/3K4/8 w - -",                // the kings side by side
};

TEST(EvasionPlan, SameMovesInTheSameOrderAsTheFullList) {
  PlanChecker checker;
  std::vector<std::string> fens = search_test::PerftSuiteFens();
  ASSERT_FALSE(fens.empty()) << "perft suite file not found";
  fens.insert(fens.end(), std::begin(kInCheckPositions), std::end(kInCheckPositions));
  for (const std::string& fen : fens) {
    if (!checker.context.position.SetupFromFen(fen.c_str())) continue;
    checker.Walk(2, 3, fen);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(checker.compared, 5000);
  EXPECT_GE(checker.fellBack, 1);
}

// Where a king can be taken, the full way takes it first: the plan gives way.
TEST(EvasionPlan, GivesWayWhereAKingCanBeTakenOrTheKingsTouch) {
  PlanChecker checker;
  // The enemy king attacked by a rook, a pawn, a knight; the kings side by side.
  for (const char* fen : {"4k2R/8/8/8/8/8/4r3/4K3 w - -", "3k4/4P3/8/8/8/8/4r3/4K3 w - -",
                          "3k4/8/4N3/8/8/8/4r3/4K3 w - -", "8/8/8/8/8/3k4/3K4/8 w - -"}) {
    ASSERT_TRUE(checker.context.position.SetupFromFen(fen)) << fen;
    const SliderReach reach(checker.context.position);
    const CheckState check = checker.context.position.Checks(reach);
    ASSERT_GT(check.checkers, 0) << fen;
    search::EvasionPlan plan;
    EXPECT_FALSE(search::PlanEvasions(checker.context.position, reach, check, plan)) << fen;
  }
}

TEST(EvasionPlanSlow, SameMovesInTheSameOrderThreePliesBelowTheSuite) {
  PlanChecker checker;
  for (const std::string& fen : search_test::PerftSuiteFens()) {
    if (!checker.context.position.SetupFromFen(fen.c_str())) continue;
    checker.Walk(3, 3, fen);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(checker.compared, 50000);
}

}  // namespace
