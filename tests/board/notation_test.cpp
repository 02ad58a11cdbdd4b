/*
 * Checks the passage between moves and text in both directions: a move written as coordinates,
 * coordinate text played on the board, and algebraic text read into a move. Each table row is set
 * up on a new CPosition, and a trace names the row when it fails. Squares are numbered along the
 * ranks from a1 as 0, so 52 is e7 and 60 is e8. The two tables that read text also compare the FEN
 * after the call, so refused text must leave the position as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "board_test_support.h"

using board_test::FenOf;

namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::string TextOf(const CPosition& board, Move move) {
  // Six bytes hold the longest text, five characters such as "e7e8q", and the terminating zero.
  char text[6];
  board.MoveToText(move, text);
  return text;
}

// The same two squares, 52 and 60, give four different texts because the move's kind picks the
// last letter. That letter is lower case for Black too, as in b2a1b, and castling is written as
// the king's own two-cell step.
TEST(MoveText, CoordinatesAndPromotionLetterFromTheBoard) {
  struct Row {
    const char* fen;
    Move move;
    const char* text;
  };
  const Row rows[] = {
      {"4k3/4P3/8/8/8/8/8/4K3 w - -", MakeMoveValue(AsSquare(52), AsSquare(60), kPromoteQueen), "e7e8q"},
      {"4k3/4P3/8/8/8/8/8/4K3 w - -", MakeMoveValue(AsSquare(52), AsSquare(60), kPromoteKnight), "e7e8n"},
      {"4k3/4P3/8/8/8/8/8/4K3 w - -", MakeMoveValue(AsSquare(52), AsSquare(60), kPromoteRook), "e7e8r"},
      {"4k3/4P3/8/8/8/8/8/4K3 w - -", MakeMoveValue(AsSquare(52), AsSquare(60), kPromoteBishop), "e7e8b"},
      {"3k4/4R3/8/8/8/8/8/4K3 w - -", MakeMoveValue(AsSquare(52), AsSquare(60), 0), "e7e8"},  // a rook gets no letter
      {"4k3/8/8/8/8/8/1p6/4K3 b - -", MakeMoveValue(AsSquare(9), AsSquare(0), kPromoteBishop), "b2a1b"},
      {kStartFen, MakeMoveValue(AsSquare(12), AsSquare(28), kMoveDoubleStep), "e2e4"},
      {kStartFen, kCastleWhiteShort, "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", kCastleBlackLong, "e8c8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CPosition board;
    board.SetupFromFen(row.fen);
    EXPECT_EQ(TextOf(board, row.move), row.text);
  }
}

// The return value tells whether the move was played, and the FEN proves it. A promotion without
// its letter is refused, and so is a2a3 in the last row: an ordinary pawn step, but White is
// already mated there. After e1c1 only Black's castling rights are left.
TEST(MoveText, ApplyPlaysOnlyAnExactlyMatchingLegalMove) {
  struct Row {
    const char* fen;
    const char* text;
    bool played;
    const char* after;
  };
  // The start position as FenOf writes it: no move counters, and a space at the end. Strings are
  // compared whole, so every expected text in the table needs that space.
  constexpr char kStartAfter[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
  const Row rows[] = {
      {kStartFen, "e2e4", true, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - "},
      {kStartFen, "g1f3", true, "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - "},
      {kStartFen, "e2e5", false, kStartAfter},
      {kStartFen, "E2E4", false, kStartAfter},
      {kStartFen, "e2e4 ", false, kStartAfter},
      {kStartFen, "", false, kStartAfter},
      {"4k3/4P3/8/8/8/8/8/4K3 w - -", "e7e8", false, "4k3/4P3/8/8/8/8/8/4K3 w - - "},
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "e7e8q", true, "4Qk2/8/8/8/8/8/8/4K3 b - - "},
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "e7e8n", true, "4Nk2/8/8/8/8/8/8/4K3 b - - "},
      // The promotion letter in upper case, as some GUIs send it; nothing else may be.
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "e7e8Q", true, "4Qk2/8/8/8/8/8/8/4K3 b - - "},
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "e7e8N", true, "4Nk2/8/8/8/8/8/8/4K3 b - - "},
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "E7e8q", false, "5k2/4P3/8/8/8/8/8/4K3 w - - "},
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "e7e8K", false, "5k2/4P3/8/8/8/8/8/4K3 w - - "},
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "e7e8QQ", false, "5k2/4P3/8/8/8/8/8/4K3 w - - "},
      {kStartFen, "e2e4Q", false, kStartAfter},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1", true, "r3k2r/8/8/8/8/8/8/2KR3R b kq - "},
      // Generated moves that leave the own king attacked are refused and taken back.
      {"4k3/8/8/8/8/8/4r3/4K3 w - -", "e1d2", false, "4k3/8/8/8/8/8/4r3/4K3 w - - "},
      {"4k3/8/8/8/8/8/4r3/4K3 w - -", "e1f1", true, "4k3/8/8/8/8/8/4r3/5K2 b - - "},
      {"4k3/8/8/8/8/8/4r3/4K3 w - -", "e1e2", true, "4k3/8/8/8/8/8/4K3/8 b - - "},
      {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "e2d3", false, "4k3/4r3/8/8/8/8/4B3/4K3 w - - "},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", "a2a3", false,
       "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " / " + row.text);
    CPosition board;
    board.SetupFromFen(row.fen);
    EXPECT_EQ(board.ApplyMoveText(row.text), row.played);
    EXPECT_EQ(FenOf(board), row.after);
  }
}

// ParseSan returns a move without playing it. A trailing + or # is accepted but not verified: e4+
// reads as e4 although it gives no check. When several moves fit, the first in the generated list
// wins, which is why a bare e8 becomes a queen.
TEST(AlgebraicNotation, ReadsEveryForm) {
  struct Row {
    const char* fen;
    const char* san;
    const char* move;  // coordinate text, "" when ParseSan gives 0
  };
  const char* twoKnights = "4k3/8/8/8/8/8/8/1N1K1N2 w - -";  // b1 and f1 both reach d2
  const char* stacked = "4k3/8/8/6N1/8/8/8/4K1N1 w - -";    // g1 and g5 both reach f3
  // An origin hint may be a file or a rank: Nbd2 picks the knight on b1, N5f3 the one on g5. Ngf3
  // fits both stacked knights, so list order decides for g1. A hint that isn't needed does no harm
  // if it fits, as N1f3 shows from the start position, but one that fits no knight, as in N2f3,
  // gives no move.
  const Row rows[] = {
      {kStartFen, "e4", "e2e4"},
      {kStartFen, "e3", "e2e3"},
      {kStartFen, "e4+", "e2e4"},
      {kStartFen, "Nf3", "g1f3"},
      {kStartFen, "Nf3+", "g1f3"},
      {kStartFen, "Nf3#", "g1f3"},
      {kStartFen, "Ng1f3", ""},  // a full origin square matches nothing
      {kStartFen, "Pe4", ""},
      {kStartFen, "nf3", ""},
      {kStartFen, "Nf4", ""},
      {kStartFen, "e5", ""},
      {twoKnights, "Nbd2", "b1d2"},
      {twoKnights, "Nfd2", "f1d2"},
      {twoKnights, "Nbd2+", "b1d2"},
      {twoKnights, "Nd2", "b1d2"},  // ambiguous: the first in list order
      {stacked, "N1f3", "g1f3"},
      {stacked, "N5f3", "g5f3"},
      {stacked, "N5f3+", "g5f3"},
      {stacked, "Ngf3", "g1f3"},
      {stacked, "N2f3", ""},
      {kStartFen, "N1f3", "g1f3"},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "exd5", "e4d5"},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "cxd5", "c4d5"},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "exd5+", "e4d5"},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "fxd5", ""},
      {"4k3/8/8/3p4/4P3/2N5/8/4K3 w - -", "Nxd5", "c3d5"},
      {"4k3/8/8/3p4/4P3/2N5/8/4K3 w - -", "Nxd5+", "c3d5"},
      {"4k3/8/8/3p4/8/2N1N3/8/4K3 w - -", "Ncxd5", "c3d5"},
      {"4k3/8/8/3p4/8/2N1N3/8/4K3 w - -", "Nexd5", "e3d5"},
      {"4k3/8/8/3p4/8/2N1N3/8/4K3 w - -", "Nexd5#", "e3d5"},
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "e8", "e7e8q"},  // without "=" the queen comes first
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "e8=N", "e7e8n"},
      {"5k2/4P3/8/8/8/8/8/4K3 w - -", "e8=R+", "e7e8r"},
      {"3r1k2/4P3/8/8/8/8/8/4K3 w - -", "exd8=B", "e7d8b"},
      {"3r1k2/4P3/8/8/8/8/8/4K3 w - -", "exd8=Q+", "e7d8q"},
      // With a promotion piece named, the origin file is not looked at.
      {"3r1k2/2P1P3/8/8/8/8/8/4K3 w - -", "exd8=Q", "c7d8q"},
      {kStartFen, "e4=B", "e2e4"},  // a double step carries the bits of a bishop promotion
      {kStartFen, "e3=N", "e2e3"},
      {kStartFen, "e4=Q", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "O-O", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "O-O-O+", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "O-O#", "e8g8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "O-O-O", "e8c8"},
      {"r3k1r1/8/8/8/8/8/8/R3K2R w KQ -", "O-O", "e1g1"},  // castling into check is not screened
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq -", "O-O", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "0-0", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "O-O-", ""},
      // A move that leaves the own king in check is refused.
      {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "Bd3", ""},
      {"4k3/4r3/8/8/8/8/4B3/4K3 w - -", "Kd1", "e1d1"},
      {"4k3/8/8/8/8/8/8/4K3 w - -", "Kd2", "e1d2"},
      {"4k3/8/8/8/8/8/8/4K3 w - -", "Ki2", ""},  // a file beyond h names no cell
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " / " + row.san);
    CPosition board;
    board.SetupFromFen(row.fen);
    // Taken before parsing, so that a candidate move tried on the board and not taken back would
    // show up below.
    const std::string before = FenOf(board);
    const Move move = board.ParseSan(row.san);
    // kNoMove is turned into an empty string here, so it never reaches MoveToText and can be
    // compared with the rows that expect no move.
    EXPECT_EQ(move == kNoMove ? std::string() : TextOf(board, move), row.move);
    EXPECT_EQ(FenOf(board), before);
  }
}

TEST(AlgebraicNotation, HostileTextGivesNoMove) {
  std::string binary;
  // Starts at 1 because a zero byte would end the C string early. Values above 127 turn negative
  // where char is signed, which matters to any code that uses a character as an index.
  for (int i = 1; i < 256; ++i) binary.push_back(static_cast<char>(i));
  // Several texts stop just where another character is expected, such as "Nx" and "e8=". Others
  // name cells just off the board: the backtick is the character before 'a', q lies beyond h, and
  // 9 beyond rank 8.
  const std::string texts[] = {"", "e", "x", "=", "+", "Nx", "exd", "e8=", std::string(100, 'N'),
                               binary, "\x7f\x80\xff", "Nq1", "q1", "N`2", "exd9=Q", "Nbxi9+"};
  CPosition board;
  board.SetupFromFen(kStartFen);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 12));
    EXPECT_EQ(board.ParseSan(text.c_str()), kNoMove);
  }
  // Tested apart from the table, since a std::string must not be built from a null pointer.
  EXPECT_EQ(board.ParseSan(nullptr), kNoMove);
}

}  // namespace
