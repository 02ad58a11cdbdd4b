// Both cheap legality tests after a move (the line through the origin, and
// the pinned men found before the move) give exactly the answer of the full
// test, for every move of every position in the trees below the perft suite;
// there too perft's unscored generator gives the moves of the ordered one,
// and its last ply, counted without making the moves, the count of making them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board_update.h"
#include "board/position.h"
#include "../suite_files.h"

namespace {

// Positions with pins on every kind of line, discovered checks and an en
// passant capture that would open the king's rank.
const char* const kPinPositions[] = {
    "4k3/8/8/8/1b6/8/3N4/4K3 w - -",           // knight pinned on a diagonal
    "4k3/4r3/8/8/8/8/4R3/4K3 w - -",           // rook pinned on its file: may slide along it
    "4k3/8/8/q7/8/2B5/8/4K3 w - -",            // bishop pinned by a queen, may take it
    "8/8/8/KPp4r/8/8/8/6k1 w - c6",            // en passant would open the rank
    "4k3/4b3/8/2pP4/8/K7/8/8 w - c6",          // ... or, off the origin's line, a diagonal
    "4k3/8/8/8/8/8/r2PK2q/8 w - -",            // pawn between king and rook, queen behind
    "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq -",   // castling through and into attacks
    "3k4/8/8/8/3q4/8/3P4/3K4 w - -",           // pawn pinned on its file: may push
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "4k3/8/8/8/8/2b5/3P4/4K3 w - -",           // pawn pinned on a diagonal: may take the pinner
    "4k3/8/8/8/7b/8/5R2/4K3 w - -",            // rook pinned on a diagonal: may not move
    "4k3/8/8/8/4b3/8/4N3/4K3 w - -",           // a bishop on the file pins nothing
    "4k3/8/8/4r3/8/4B3/4N3/4K3 w - -",         // two men between: neither is pinned
    "4k3/8/8/8/8/8/8/R2QK2q w - -",            // rook and queen on the king's rank
    "4k3/8/8/8/8/8/4r3/4K3 w - -",             // the king may take his checker, not step along its file
    "4k3/8/8/8/8/2n5/8/R3K2R w KQ -",          // a knight guards a square the king crosses
    "8/8/8/8/8/4k3/8/R3K2R w KQ -",            // the enemy king guards squares the king crosses
};

class LegalityWalk {
 public:
  int64_t compared = 0;

  // Compares both tests on every move of every node down to `depth`.
  void Walk(CPosition& board, int depth, const std::string& root) {
    MoveList list, unscored;
    board.GenerateAllMoves(list);
    board.GenerateAllMovesUnscored(unscored);
    std::vector<Move> ordered(list.moves, list.moves + list.count), other(unscored.moves, unscored.moves + unscored.count);
    std::sort(ordered.begin(), ordered.end());
    std::sort(other.begin(), other.end());
    if (ordered != other) {
      ADD_FAILURE() << "below " << root << ": the unscored generator gives other moves";
      return;
    }
    const CheckState check = board.Checks();
    const PinnedCheckState pins = board.ChecksAndPins();
    EXPECT_EQ(check.checkers > 0, board.InCheck());
    EXPECT_EQ(pins.checkers, check.checkers) << root;
    // Perft's last ply counts by the pins what making every move counts.
    if (board.LegalLeaves(unscored, pins) != board.MadeLeaves(unscored, pins)) {
      ADD_FAILURE() << "below " << root << ": the leaves counted unmade differ from those made";
      return;
    }
    for (int i = 0; i < list.count; ++i) {
      const Move move = list.moves[i];
      UndoInfo undo;
      board.MakeMove(move, undo);
      const bool full = board.LastMoveWasLegal();
      const bool fast = board.LastMoveWasLegal(move, check);
      const bool pinned = board.LastMoveWasLegal(move, pins);
      ++compared;
      if (full != fast || full != pinned) {
        ADD_FAILURE() << "below " << root << ": move " << move << " full " << full << " fast " << fast
                      << " pinned " << pinned;
        board.UnmakeMove(move, undo);
        return;
      }
      if (full && depth > 1) Walk(board, depth - 1, root);
      board.UnmakeMove(move, undo);
    }
  }
};

void WalkAll(int depth) {
  std::vector<std::string> fens = suite_files::PerftSuiteFens();
  ASSERT_FALSE(fens.empty()) << "perft suite file not found";
  fens.insert(fens.end(), std::begin(kPinPositions), std::end(kPinPositions));
  LegalityWalk walk;
  CPosition board;
  for (const std::string& fen : fens) {
    board.SetupFromFen(fen.c_str());
    walk.Walk(board, depth, fen);
  }
  EXPECT_GT(walk.compared, 0);
}

TEST(CheapLegality, SameAnswerAsFullTestTwoPliesBelowTheSuite) { WalkAll(2); }

// Everything of a position that a move may touch, the order of the piece lists included.
bool SameState(const CPosition& a, const CPosition& b) {
  return a.SideToMove() == b.SideToMove() && a.EnPassantCell() == b.EnPassantCell() && a.Key() == b.Key() &&
         a.CastlingRights() == b.CastlingRights() && a.MgTotal() == b.MgTotal() && a.EgTotal() == b.EgTotal() &&
         a.Occupied() == b.Occupied() && a.ColourSquares(kBlack) == b.ColourSquares(kBlack) &&
         a.ColourSquares(kWhite) == b.ColourSquares(kWhite) && a.PawnSquares(kBlack) == b.PawnSquares(kBlack) &&
         a.PawnSquares(kWhite) == b.PawnSquares(kWhite) && std::equal(a.Cells(), a.Cells() + kCellCount, b.Cells()) &&
         std::equal(a.ListSlots(), a.ListSlots() + kCellCount, b.ListSlots()) &&
         std::equal(a.PieceLists(), a.PieceLists() + 2 * kListBlockSize, b.PieceLists()) &&
         std::equal(a.ListCounts(), a.ListCounts() + 10, b.ListCounts());
}

// An evasion ruled out without being made is one the full test rejects, and
// it leaves the position exactly as making and unmaking it does (the lists'
// order included, which later move orders depend on); one not ruled out
// leaves the position untouched.
struct EvasionWalk {
  int64_t ruledOut = 0, made = 0;

  void Walk(CPosition& board, int depth, const std::string& root) {
    MoveList list;
    board.GenerateAllMoves(list);
    const CheckState check = board.Checks();
    for (int i = 0; i < list.count; ++i) {
      const Move move = list.moves[i];
      if (KindOf(board.Cells()[ToCell(move)]) == kKing) continue;  // the searches stop before a king capture
      if (check.checkers > 0) {
        CPosition skipped = board, played = board;
        UndoInfo undo;
        played.MakeMove(move, undo);
        const bool legal = played.LastMoveWasLegal();
        played.UnmakeMove(move, undo);
        if (board_update::RuleOutFailedEvasion(skipped, move, check)) {
          ++ruledOut;
          ASSERT_FALSE(legal) << "below " << root << ": legal move " << move << " ruled out";
          ASSERT_TRUE(SameState(skipped, played)) << "below " << root << ": move " << move;
        } else {
          ++made;
          ASSERT_TRUE(SameState(skipped, board)) << "below " << root << ": move " << move << " touched";
        }
      }
      if (depth == 0) continue;
      UndoInfo undo;
      board.MakeMove(move, undo);
      if (board.LastMoveWasLegal()) Walk(board, depth - 1, root);
      board.UnmakeMove(move, undo);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
};

TEST(CheapLegality, EvasionsRuledOutUnmadeAreIllegalAndLeaveTheListsAsMakingThem) {
  std::vector<std::string> fens = suite_files::PerftSuiteFens();
  ASSERT_FALSE(fens.empty()) << "perft suite file not found";
  // Checks by each kind, a double check, promotions and captures that fail
  // to answer a check, and en passant taking a checking pawn.
  const char* const kInCheck[] = {
      "4k3/8/8/8/1b6/8/3N4/4K3 w - -",            // bishop check: block, take or step
      "r3k3/1P6/8/8/8/8/4q3/R3K3 w - -",          // queen adjacent; promotions that fail
      "4k3/8/8/8/8/5n2/3PPP2/4K2R w K -",         // knight check: only taking it or the king
      "4k3/8/8/8/8/3b4/2n5/R3K2r w - -",          // double check
      "8/8/8/2k5/3Pp3/8/8/4K3 b - d3",            // en passant takes the checking pawn
      "1r2k3/P7/8/8/8/8/7q/R3K1nr w Q -",         // capture-promotions, none answering the check
  };
  fens.insert(fens.end(), std::begin(kInCheck), std::end(kInCheck));
  EvasionWalk walk;
  CPosition board;
  for (const std::string& fen : fens) {
    board.SetupFromFen(fen.c_str());
    walk.Walk(board, 2, fen);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(walk.ruledOut, 1000);
  EXPECT_GT(walk.made, 100);
}

TEST(CheapLegalitySlow, SameAnswerAsFullTestFourPliesBelowTheSuite) { WalkAll(4); }

}  // namespace
