/*
 * Checks that making a move leaves the board with the state a fresh computation would give, and
 * that unmaking it restores the earlier position. The tests share one fixture, which owns the
 * board, finds moves by their text and compares the running key, totals, lists and sets with
 * recomputed ones. A typical test sets up a position, takes a snapshot, makes a move, checks the
 * result, unmakes it and compares snapshots. Moves and passes nest, so they have to be unmade in
 * reverse order, each with the undo record its own make call filled.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/position.h"
#include "board_test_support.h"

using board_test::FenOf;
using board_test::KeyFromScratch;
using board_test::RandomPieceSquareValues;
using board_test::Snapshot;
using board_test::TakeSnapshot;
using board_test::TotalsFromScratch;

namespace {

// Every make/unmake test runs with non-zero piece-square values so the totals are exercised.
class MakeMoveTest : public ::testing::Test {
 protected:
  MakeMoveTest() { board_.UsePieceSquareTable(values_.table); }

  // Declared before board_, so it is constructed first and destroyed last: the table outlives the
  // board it is handed to.
  const RandomPieceSquareValues values_;
  CPosition board_;

  // Plays a coordinate move that must exist in the generated list.
  Move Find(const char* text) {
    // The move is looked up and returned, not made. The lookup uses the side to move, so it must
    // run in the position the move is meant for.
    MoveList list;
    board_.GenerateAllMoves(list);
    // Room for the longest text plus its terminator: "a7b8q" is five characters and a zero.
    char t[6];
    for (int i = 0; i < list.count; ++i) {
      board_.MoveToText(list.moves[i], t);
      if (std::string(t) == text) return list.moves[i];
    }
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // here and kNoMove tells the caller nothing matched.
    ADD_FAILURE() << "no generated move " << text;
    return kNoMove;
  }
  // Compares what the board carries along from move to move with values worked out anew, so a
  // missed update shows at the move that caused it. The checks are EXPECTs, so one call reports
  // each part that disagrees.
  void ExpectIncrementalStateExact() {
    EXPECT_EQ(board_.Key(), KeyFromScratch(board_));
    int mg, eg;
    TotalsFromScratch(board_, mg, eg);
    EXPECT_EQ(board_.MgTotal(), mg);
    EXPECT_EQ(board_.EgTotal(), eg);
    EXPECT_TRUE(board_test::ListsMatchCells(board_));
    EXPECT_TRUE(board_test::SetsMatchCells(board_));
  }
  // Makes and unmakes every generated move, checking the made position and the restore.
  void CheckEveryMoveRestores() {
    // The generated list also holds moves that leave the own king in check; they are made and
    // unmade here as well, because callers have to make a move before they can test its legality.
    const Snapshot before = TakeSnapshot(board_);
    MoveList list;
    board_.GenerateAllMoves(list);
    for (int i = 0; i < list.count; ++i) {
      UndoInfo undo;
      board_.MakeMove(list.moves[i], undo);
      ExpectIncrementalStateExact();
      board_.UnmakeMove(list.moves[i], undo);
      // Stops at the first move that is not restored, since the moves after it would start from a
      // changed position.
      ASSERT_TRUE(TakeSnapshot(board_) == before) << "move " << list.moves[i] << " in " << FenOf(board_);
      // Unmaking a capture can change the order within a piece list, so the lists are checked for
      // agreement with the cells rather than for their old order.
      ASSERT_TRUE(board_test::ListsMatchCells(board_));
      ASSERT_TRUE(board_test::SetsMatchCells(board_));
    }
  }
};

TEST_F(MakeMoveTest, EveryMoveOfTheSuiteRestoresEverything) {
  for (const board_test::PerftLine& line : board_test::LoadPerftSuite()) {
    SCOPED_TRACE(line.fen);
    board_.SetupFromFen(line.fen.c_str());
    CheckEveryMoveRestores();
  }
}

TEST_F(MakeMoveTest, RandomPlayoutsStayExactAndRestore) {
  // The fixed seed makes each run play the same games, so a failure can be repeated. The generator
  // is not reseeded between games, so the twelve from one start draw different numbers.
  std::mt19937 random(2024);
  const char* starts[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "8/PPP4k/8/8/8/8/4Kppp/8 w - - 0 1"};
  for (const char* start : starts) {
    for (int game = 0; game < 12; ++game) {
      board_.SetupFromFen(start);
      Move played[120];
      UndoInfo undos[120];
      Snapshot snapshots[120];
      int plies = 0;
      for (; plies < 120; ++plies) {
        MoveList legal;
        // The callback below appends to the list itself, so the count has to start at zero.
        legal.count = 0;
        ForEachLegalMove(board_, [&](Move move) { legal.moves[legal.count++] = move; });
        // No legal move means mate or stalemate. Leaving here keeps plies equal to the number of
        // moves made, which the unwinding relies on.
        if (legal.count == 0) break;
        CheckEveryMoveRestores();
        // Taken before the move, so snapshots[n] is the position that unmaking played[n] must
        // bring back.
        snapshots[plies] = TakeSnapshot(board_);
        played[plies] = legal.moves[random() % legal.count];
        board_.MakeMove(played[plies], undos[plies]);
        ExpectIncrementalStateExact();
        // The same position read from its own FEN has the same key and totals.
        CPosition reread;
        // The totals can only agree if both boards use the same piece-square values.
        reread.UsePieceSquareTable(values_.table);
        reread.SetupFromFen(FenOf(board_).c_str());
        ASSERT_EQ(reread.Key(), board_.Key()) << FenOf(board_);
        ASSERT_EQ(reread.MgTotal(), board_.MgTotal());
        ASSERT_EQ(reread.EgTotal(), board_.EgTotal());
      }
      // Unwinding the whole game restores every position on the way back.
      while (plies-- > 0) {
        // The loop condition has already lowered plies, so it indexes the latest move still on the
        // board: after a full game 119 comes first and 0 last.
        board_.UnmakeMove(played[plies], undos[plies]);
        ASSERT_TRUE(TakeSnapshot(board_) == snapshots[plies]);
      }
    }
  }
}

// MakeMove is stricter than SetupFromFen, which accepts e3 behind a pawn on e4 with no enemy pawn
// near. The cell enters the key, so setting it where no pawn could use it would give otherwise
// equal positions different keys.
TEST_F(MakeMoveTest, DoubleStepSetsEnPassantOnlyBesideAnEnemyPawn) {
  struct Row {
    const char* fen;
    const char* move;
    int enPassant;
  };
  // CellAt takes row and column counted from zero, so CellAt(2, 4) is e3, the square e2e4 passes
  // over. It is set when a black pawn stands on d4 or f4.
  const Row rows[] = {
      {"4k3/8/8/8/8/8/4P3/4K3 w - -", "e2e4", 0},
      {"4k3/8/8/8/3p4/8/4P3/4K3 w - -", "e2e4", CellAt(2, 4)},
      {"4k3/8/8/8/5p2/8/4P3/4K3 w - -", "e2e4", CellAt(2, 4)},
      {"4k3/8/8/8/5P2/8/4P3/4K3 w - -", "e2e4", 0},  // a pawn of the mover's colour
      {"4k3/3p4/8/4P3/8/8/8/4K3 b - -", "d7d5", CellAt(5, 3)},
      {"4k3/3p4/8/8/4P3/8/8/4K3 b - -", "d7d5", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " " + row.move);
    board_.SetupFromFen(row.fen);
    UndoInfo undo;
    const Move move = Find(row.move);
    board_.MakeMove(move, undo);
    EXPECT_EQ(board_.EnPassantCell(), row.enPassant);
    board_.UnmakeMove(move, undo);
    EXPECT_EQ(board_.EnPassantCell(), 0);
  }
}

TEST_F(MakeMoveTest, EnPassantTakesThePawnBehindAndUnmakePutsItBack) {
  board_.SetupFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
  const std::string before = FenOf(board_);
  const Move move = Find("e5d6");
  UndoInfo undo;
  board_.MakeMove(move, undo);
  EXPECT_EQ(FenOf(board_), "4k3/8/3P4/8/8/8/8/4K3 b - - ");
  EXPECT_EQ(undo.captured, 1);
  // The pawn is taken on d5, row 4, while the capturing pawn lands on d6, row 5. The undo record
  // therefore needs the captured cell as well as the move.
  EXPECT_EQ(undo.capturedCell, CellAt(4, 3));
  EXPECT_EQ(undo.capturedPiece, kBlackPawn);
  ExpectIncrementalStateExact();
  board_.UnmakeMove(move, undo);
  EXPECT_EQ(FenOf(board_), before);
}

TEST_F(MakeMoveTest, RightsLostByKingRookAndCornerCaptures) {
  struct Row {
    const char* move;
    int rights;
  };
  const char* fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  // The rights are four bits: 1 and 2 for White's king and queen side, 4 and 8 for Black's. A king
  // move clears both of its side's bits, 15 - 3 = 12; h1h8 clears 1 for the rook that left and 4
  // for the one taken, leaving 10.
  const Row rows[] = {
      {"e1e2", 12}, {"e1f1", 12}, {"h1g1", 14}, {"a1b1", 13}, {"e1g1", 12}, {"e1c1", 12},
      {"h1h8", 10},  // takes on h8: both king sides are lost
      {"a1a8", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.move);
    board_.SetupFromFen(fen);
    UndoInfo undo;
    const Move move = Find(row.move);
    board_.MakeMove(move, undo);
    EXPECT_EQ(board_.CastlingRights(), row.rights);
    board_.UnmakeMove(move, undo);
    EXPECT_EQ(board_.CastlingRights(), 15);
  }
}

TEST_F(MakeMoveTest, CastlingMovesKingAndRookBothWays) {
  struct Row {
    const char* fen;
    const char* move;
    const char* after;
  };
  // Castling is written as the king's move alone; the rook must follow, from h1 to f1 or from a1
  // to d1. The mover loses both rights and the opponent keeps his.
  const Row rows[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - "},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", "r3k2r/8/8/8/8/8/8/2KR3R b kq - "},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8g8", "r4rk1/8/8/8/8/8/8/R3K2R w KQ - "},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "e8c8", "2kr3r/8/8/8/8/8/8/R3K2R w KQ - "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.move);
    board_.SetupFromFen(row.fen);
    const Snapshot before = TakeSnapshot(board_);
    const Move move = Find(row.move);
    UndoInfo undo;
    board_.MakeMove(move, undo);
    EXPECT_EQ(FenOf(board_), row.after);
    ExpectIncrementalStateExact();
    board_.UnmakeMove(move, undo);
    EXPECT_TRUE(TakeSnapshot(board_) == before);
  }
}

TEST_F(MakeMoveTest, PromotionWithCaptureAndItsUndo) {
  board_.SetupFromFen("1r2k3/P7/8/8/8/8/8/4K3 w - -");
  const Snapshot before = TakeSnapshot(board_);
  const char* moves[] = {"a7b8q", "a7b8n", "a7b8r", "a7b8b", "a7a8q"};
  const char* after[] = {"1Q2k3/8/8/8/8/8/8/4K3 b - - ", "1N2k3/8/8/8/8/8/8/4K3 b - - ",
                         "1R2k3/8/8/8/8/8/8/4K3 b - - ", "1B2k3/8/8/8/8/8/8/4K3 b - - ",
                         "Qr2k3/8/8/8/8/8/8/4K3 b - - "};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(moves[i]);
    const Move move = Find(moves[i]);
    UndoInfo undo;
    board_.MakeMove(move, undo);
    EXPECT_EQ(FenOf(board_), after[i]);
    EXPECT_EQ(undo.promoted, 1);
    // The pawn must leave the pawn list when the new piece replaces it, and unmaking has to bring
    // it back there.
    EXPECT_EQ(board_.ListCount(kWhite, kListPawn), 0);
    ExpectIncrementalStateExact();
    board_.UnmakeMove(move, undo);
    EXPECT_TRUE(TakeSnapshot(board_) == before);
  }
}

TEST_F(MakeMoveTest, TransposedOrdersGiveEqualKeys) {
  const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  // Each order holds the same four knight moves, with White and Black alternating. No pawn moves
  // or captures occur, so the final positions are identical.
  const char* orders[][4] = {{"g1f3", "g8f6", "b1c3", "b8c6"},
                             {"b1c3", "b8c6", "g1f3", "g8f6"},
                             {"g1f3", "b8c6", "b1c3", "g8f6"}};
  uint64_t keys[3];
  int mg[3];
  std::string fens[3];
  for (int i = 0; i < 3; ++i) {
    board_.SetupFromFen(start);
    for (const char* text : orders[i]) {
      UndoInfo undo;
      // The undo record is dropped because the next setup replaces the whole position.
      board_.MakeMove(Find(text), undo);
    }
    keys[i] = board_.Key();
    mg[i] = board_.MgTotal();
    fens[i] = FenOf(board_);
  }
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(keys[i], keys[0]);
    EXPECT_EQ(mg[i], mg[0]);
    EXPECT_EQ(fens[i], fens[0]);
  }
  // Equal keys would prove nothing if they had all stayed zero, as they do after a mirrored setup.
  EXPECT_NE(keys[0], 0u);
}

TEST_F(MakeMoveTest, RestoredCaptureGoesToTheEndOfItsList) {
  // Black's knights are listed b6, f6; the pawn on a5 takes the first one.
  board_.SetupFromFen("4k3/8/1n3n2/P7/8/8/8/4K3 w - -");
  ASSERT_EQ(board_.PieceList(kBlack, kListKnight)[0], CellAt(5, 1));
  const Move capture = Find("a5b6");
  UndoInfo undo;
  board_.MakeMove(capture, undo);
  EXPECT_EQ(board_.ListCount(kBlack, kListKnight), 1);
  // With b6 gone, f6 moves up to slot 0 and a zero marks the new end of the list.
  EXPECT_EQ(board_.PieceList(kBlack, kListKnight)[0], CellAt(5, 5));
  EXPECT_EQ(board_.PieceList(kBlack, kListKnight)[1], 0);
  board_.UnmakeMove(capture, undo);
  EXPECT_EQ(board_.PieceList(kBlack, kListKnight)[0], CellAt(5, 5));
  EXPECT_EQ(board_.PieceList(kBlack, kListKnight)[1], CellAt(5, 1));
  // ListSlots maps a cell to its index in its list, so it must follow the new order: b6 is now at
  // 1 and f6 at 0.
  EXPECT_EQ(board_.ListSlots()[CellAt(5, 1)], 1);
  EXPECT_EQ(board_.ListSlots()[CellAt(5, 5)], 0);
  // From now on the restored knight's moves come last among the knights.
  NullMoveUndo pass;
  // White is to move again after the unmake; the pass hands Black the turn so that his moves can
  // be generated.
  board_.MakeNullMove(pass);
  MoveList list;
  board_.GenerateAllMoves(list);
  char text[6];
  board_.MoveToText(list.moves[0], text);
  // The first two characters are the square the move starts from.
  EXPECT_EQ(std::string(text, 2), "f6");
}

// A pass is the position with the other side to move and no en-passant cell,
// whatever the cell was: the same cells, lists, key, totals, rights and moves.
TEST_F(MakeMoveTest, NullMovePassesTheTurnAndDropsOnlyTheEnPassantCell) {
  struct Row {
    const char* fen;
    const char* passed;
  };
  const Row rows[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3", "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq -"},
      {"r3k2r/8/8/3pP3/8/8/8/R3K2R w Kq d6", "r3k2r/8/8/3pP3/8/8/8/R3K2R b Kq -"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    board_.SetupFromFen(row.fen);
    const Snapshot before = TakeSnapshot(board_);
    CPosition passed;
    passed.UsePieceSquareTable(values_.table);
    passed.SetupFromFen(row.passed);
    NullMoveUndo undo;
    board_.MakeNullMove(undo);
    // The expected position is read from text with the other side to move and no en-passant cell,
    // so it does not depend on MakeNullMove.
    EXPECT_TRUE(TakeSnapshot(board_) == TakeSnapshot(passed)) << FenOf(board_);
    MoveList made, expected;
    board_.GenerateAllMoves(made);
    passed.GenerateAllMoves(expected);
    ASSERT_EQ(made.count, expected.count);
    // Compared index by index, so the order of the moves counts too, not just which moves there
    // are.
    for (int i = 0; i < made.count; ++i) EXPECT_EQ(made.moves[i], expected.moves[i]) << i;
    board_.UnmakeNullMove(undo);
    EXPECT_TRUE(TakeSnapshot(board_) == before) << FenOf(board_);
  }
}

// Passes nest with moves as the searches nest them: unmaking the pass gives
// back the en-passant capture the double step opened.
TEST_F(MakeMoveTest, NullMoveNestsWithMovesAndRestoresEnPassant) {
  board_.SetupFromFen("4k3/8/8/8/3p4/8/4P3/4K3 w - -");
  const Snapshot start = TakeSnapshot(board_);
  UndoInfo doubleStep, reply;
  const Move e2e4 = Find("e2e4");
  board_.MakeMove(e2e4, doubleStep);
  const Snapshot opened = TakeSnapshot(board_);
  ASSERT_EQ(board_.EnPassantCell(), CellAt(2, 4));
  NullMoveUndo pass;
  board_.MakeNullMove(pass);
  // After the pass White moves a second time in a row, so the pawn can go on from e4 to e5.
  const Move e4e5 = Find("e4e5");
  board_.MakeMove(e4e5, reply);
  ExpectIncrementalStateExact();
  board_.UnmakeMove(e4e5, reply);
  board_.UnmakeNullMove(pass);
  EXPECT_TRUE(TakeSnapshot(board_) == opened);
  // The square e3 is empty, so the pawn on d4 can go there only by en passant; finding the move
  // shows that the cell is back in use by the generator.
  EXPECT_NE(Find("d4e3"), kNoMove);
  board_.UnmakeMove(e2e4, doubleStep);
  EXPECT_TRUE(TakeSnapshot(board_) == start);
}

}  // namespace
