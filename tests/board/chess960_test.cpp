// Chess960: castling with king and rooks on any files, both castling-field
// notations, the castling move text of both modes, and exact perft.
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "board/san.h"
#include "board_test_support.h"

namespace {

std::string FenOf(const CPosition& board) {
  char fen[kFenBufferSize];
  board.WriteFen(fen);
  return fen;
}

std::string TextOf(const CPosition& board, Move move) {
  char text[8];
  board.MoveToText(move, text);
  return text;
}

// The castling moves among the legal ones, as text.
std::string LegalCastlingTexts(CPosition& board) {
  std::string texts;
  ForEachLegalMove(board, [&](Move move) {
    if (!IsCastling(move)) return;
    if (!texts.empty()) texts += ' ';
    texts += TextOf(board, move);
  });
  return texts;
}

void CheckPerftFile(int maxDepth) {
  const auto suite = board_test::LoadPerftSuite("perft960.epd");
  ASSERT_EQ(suite.size(), 150u) << "Chess960 perft file not found or cut short";
  CPosition board;
  for (const board_test::PerftLine& line : suite) {
    ASSERT_TRUE(board.SetupFromFen(line.fen.c_str())) << line.fen;
    for (const board_test::PerftDepth& d : line.depths) {
      if (d.depth > maxDepth) break;
      SCOPED_TRACE(line.fen + " depth " + std::to_string(d.depth));
      EXPECT_EQ(board.Perft(d.depth), d.leaves);
    }
  }
}

TEST(Chess960Perft, EveryPositionToDepthThree) { CheckPerftFile(3); }

TEST(Chess960PerftSlow, EveryPositionAtEveryListedDepth) { CheckPerftFile(99); }

// The field is read in either notation and written back in the one it came
// in; X-FEN names a rook by its file only where KQkq would not say which.
TEST(Chess960Fen, CastlingFieldsReadAndWrittenBackInTheirNotation) {
  struct Row {
    const char* fen;
    const char* written;
    int rights;
    int rookColumns[4];  // -1 where the right is not held
  };
  const Row rows[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ",
       15, {7, 0, 7, 0}},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - ",
       15, {7, 0, 7, 0}},
      {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1", "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - ",
       15, {6, 4, 6, 4}},
      {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1", "bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - ",
       15, {6, 4, 6, 4}},
      // Two rooks beyond the king on one side: the inner one needs its file.
      {"4k3/8/8/8/8/8/8/1R2K1RR w Gq - 0 1", "4k3/8/8/8/8/8/8/1R2K1RR w Gq - ", 1 | 8, {6, -1, -1, 0}},
      {"4k3/8/8/8/8/8/8/1R2K1RR w KB - 0 1", "4k3/8/8/8/8/8/8/1R2K1RR w KQ - ", 1 | 2, {7, 1, -1, -1}},
      {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "rk5r/8/8/8/8/8/8/RK5R b HAha - ", 15, {7, 0, 7, 0}},
      {"rk5r/8/8/8/8/8/8/RK5R b Hha - 0 1", "rk5r/8/8/8/8/8/8/RK5R b Hha - ", 1 | 4 | 8, {7, -1, 7, 0}},
      {"4k3/8/8/8/8/8/8/4K3 w KQkq -", "4k3/8/8/8/8/8/8/4K3 w KQkq - ", 15, {7, 0, 7, 0}},
      // The king off its back row: KQ name the corners, so other rooks keep their files.
      {"4k3/8/8/8/8/1R2K1R1/8/8 w Gq - 0 1", "4k3/8/8/8/8/1R2K1R1/8/8 w Gq - ", 1 | 8, {6, -1, -1, 0}},
      {"4k3/8/8/8/8/8/4K3/8 w KCkq - 0 1", "4k3/8/8/8/8/8/4K3/8 w KCkq - ", 15, {7, 2, 7, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    CPosition board;
    board.SetupFromFen(row.fen);
    EXPECT_EQ(FenOf(board), row.written);
    EXPECT_EQ(board.CastlingRights(), row.rights);
    for (int right = 0; right < kCastlingRights; ++right)
      if (row.rookColumns[right] >= 0) {
        EXPECT_EQ(ColumnOfCell(board.CastlingRookCell(right)), row.rookColumns[right]);
      }
    // What is written reads back to the same position and the same text.
    CPosition reread;
    reread.SetupFromFen(FenOf(board).c_str());
    EXPECT_EQ(FenOf(reread), FenOf(board));
    EXPECT_TRUE(board_test::TakeSnapshot(reread) == board_test::TakeSnapshot(board));
    EXPECT_EQ(reread.CastlingKey(), board.CastlingKey());
  }
}

// The same placement and rights with another castling rook is another position.
TEST(Chess960Fen, TheCastlingRookFileEntersTheKey) {
  CPosition outer, inner, standard, shredder;
  outer.SetupFromFen("4k3/8/8/8/8/8/8/1R2K1RR w K - 0 1");
  inner.SetupFromFen("4k3/8/8/8/8/8/8/1R2K1RR w G - 0 1");
  EXPECT_EQ(outer.Key(), inner.Key());
  EXPECT_NE(outer.CastlingKey(), inner.CastlingKey());
  standard.SetupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  shredder.SetupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1");
  EXPECT_EQ(standard.CastlingKey(), shredder.CastlingKey());
}

// King and rook on any files: every cell either passes over or lands on
// free, the king's path unattacked and its arrival safe.
TEST(Chess960Castling, LegalCastlingMovesByTheRules) {
  struct Row {
    const char* fen;
    const char* castling;
  };
  const Row rows[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1h1 e1a1"},
      // The king already on g1 stays; the rook joins it on f1.
      {"4k3/8/8/8/8/8/8/1R4KR w HB - 0 1", "g1h1 g1b1"},
      // The king lands on the rook's own cell.
      {"4k3/8/8/8/8/8/8/2R1K1R1 w GC - 0 1", "e1g1 e1c1"},
      // The rook's arrival d1 taken by a knight: no long castling.
      {"4k3/8/8/8/8/8/8/1R1NK2R w HB - 0 1", "e1h1"},
      // b1 between rook and king: the rook passes over it.
      {"4k3/8/8/8/8/8/8/RN2K3 w A - 0 1", ""},
      // The king on b1 crosses c1 ... f1 to g1; a rook attacks e1.
      {"4r1k1/8/8/8/8/8/8/1K5R w H - 0 1", ""},
      // The rook's own cell may be attacked.
      {"6kr/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1"},
      // The castling rook hid the queen from the king's arrival on c1.
      {"4k3/8/8/8/8/8/8/qRK5 w B - 0 1", ""},
      // In check: none.
      {"4k3/8/8/8/8/8/2r5/2K4R w H - 0 1", ""},
      {"1r2k1r1/8/8/8/8/8/8/4K3 b gb - 0 1", "e8g8 e8b8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    CPosition board;
    board.UseChess960Text(true);
    board.SetupFromFen(row.fen);
    EXPECT_EQ(LegalCastlingTexts(board), row.castling);
  }
}

// Castling leaves the position that set-up of the result gives, rights lost
// for that side, and unmaking it restores everything.
TEST(Chess960Castling, MakeAndUnmakeAgreeWithSetUp) {
  const board_test::RandomPieceSquareValues values;
  struct Row {
    const char* fen;
    const char* move;
    const char* after;
  };
  const Row rows[] = {
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "e1g1", "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b gb - 0 1"},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", "e1b1", "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/2KR2R1 b gb - 0 1"},
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "b1a1", "rk5r/8/8/8/8/8/8/2KR3R b ha - 0 1"},
      {"rk5r/8/8/8/8/8/8/RK5R b HAha - 0 1", "b8h8", "r4rk1/8/8/8/8/8/8/RK5R w HA - 0 1"},
      // A rook leaving its cell, or taken, ends its own right only.
      {"rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1", "h1h8", "rk5R/8/8/8/8/8/8/RK6 b Aa - 0 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " " + row.move);
    CPosition board, expected;
    board.UseChess960Text(true);
    board.UsePieceSquareTable(values.table);
    expected.UsePieceSquareTable(values.table);
    board.SetupFromFen(row.fen);
    const board_test::Snapshot before = board_test::TakeSnapshot(board);
    const Move move = board.LegalMoveOfText(row.move);
    ASSERT_NE(move, kNoMove);
    UndoInfo undo;
    board.MakeMove(move, undo);
    expected.SetupFromFen(row.after);
    EXPECT_EQ(FenOf(board), FenOf(expected));
    EXPECT_EQ(board.Key(), expected.Key());
    EXPECT_EQ(board.CastlingKey(), expected.CastlingKey());
    EXPECT_TRUE(board.IsConsistent());
    board.UnmakeMove(move, undo);
    EXPECT_TRUE(board_test::TakeSnapshot(board) == before);
    EXPECT_TRUE(board.IsConsistent());
  }
}

// Chess960 sends castling as the king taking its rook; standard chess as the
// king's two steps, or king takes rook where two steps are not what the king
// does. Either form is read in either mode.
TEST(Chess960Notation, CastlingTextInBothModes) {
  struct Row {
    const char* fen;
    bool chess960;
    const char* written;
    const char* other;
  };
  const Row rows[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, "e1g1", "e1h1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "e1h1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true, "e8a8", "e8c8"},
      {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", false, "f1h1", nullptr},  // f1g1 is the king's step
      {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", true, "f1h1", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + (row.chess960 ? " 960" : " standard"));
    CPosition board;
    board.UseChess960Text(row.chess960);
    board.SetupFromFen(row.fen);
    const Move move = board.LegalMoveOfText(row.written);
    ASSERT_NE(move, kNoMove);
    EXPECT_TRUE(IsCastling(move));
    EXPECT_EQ(TextOf(board, move), row.written);
    if (row.other != nullptr) {
      EXPECT_EQ(board.LegalMoveOfText(row.other), move);
    }
  }
  // The king's plain step keeps its own text.
  CPosition board;
  board.UseChess960Text(true);
  board.SetupFromFen("4k3/8/8/8/8/8/8/5K1R w H - 0 1");
  const Move step = board.LegalMoveOfText("f1g1");
  ASSERT_NE(step, kNoMove);
  EXPECT_FALSE(IsCastling(step));
}

TEST(Chess960Notation, SanCastlingWhereverKingAndRookStand) {
  CPosition board;
  board.SetupFromFen("1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1");
  char san[16];
  const Move shortCastle = board.ParseSan("O-O");
  const Move longCastle = board.ParseSan("O-O-O");
  ASSERT_TRUE(IsCastling(shortCastle) && IsCastling(longCastle));
  ASSERT_TRUE(MoveToSan(board, shortCastle, san));
  EXPECT_STREQ(san, "O-O");
  ASSERT_TRUE(MoveToSan(board, longCastle, san));
  EXPECT_STREQ(san, "O-O-O");
}

}  // namespace
