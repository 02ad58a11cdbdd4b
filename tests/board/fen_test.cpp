#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "board/position.h"
#include "board/keys.h"
#include "board/validate.h"
#include "board_test_support.h"

using board_test::FenOf;
using board_test::KeyFromScratch;
using board_test::RandomPieceSquareValues;
using board_test::TotalsFromScratch;

namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kKiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

TEST(KeyTable, SplitmixKeysAreDistinctWithBytesBelow0x80) {
  uint64_t state = 0x2545F4914F6CDD1DULL;
  std::set<uint64_t> seen;
  for (int i = 0; i < kKeyCount; ++i) {
    state += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    ASSERT_EQ(KeyTable[i], z & 0x7F7F7F7F7F7F7F7FULL) << "key " << i;
    seen.insert(KeyTable[i]);
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kKeyCount));
}

// Every entry the keys are formed from, at the indices the layout gives them,
// holds a key of its own: no two pieces on squares share one (768 keys once
// shared 286), and no piece key is a castling, en-passant or side key.
TEST(KeyTable, EveryPieceSquareRightsEnPassantAndSideEntryIsDistinct) {
  std::set<uint64_t> seen;
  int entries = 0;
  auto add = [&](uint64_t key, const std::string& what) {
    ++entries;
    EXPECT_TRUE(seen.insert(key).second) << what << " shares its key";
  };
  const int kinds[6] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    for (int i = 0; i < 6; ++i) {
      for (Colour c = kWhite; c <= kBlack; ++c) {
        const int index = 16 * s + 2 * i + c;
        ASSERT_GE(index, 1);
        ASSERT_LE(index, 1020);
        ASSERT_EQ(PieceKey(kinds[i] | c, s), KeyTable[index]) << "kind " << i << " colour " << c << " square " << s;
        add(KeyTable[index], "piece " + std::to_string(i) + "/" + std::to_string(c) + " on " + std::to_string(s));
      }
    }
  }
  add(KeyTable[1024], "no en passant");
  for (int row : {2, 5}) {
    for (int column = 0; column < 8; ++column) add(KeyTable[1024 + CellAt(row, column)], "en passant");
  }
  for (int rights = 0; rights < 16; ++rights) add(KeyTable[1200 + rights], "rights " + std::to_string(rights));
  for (int side = kWhite; side <= kBlack; ++side) {
    add(KeyTable[1220 + side], "side " + std::to_string(side));
    add(KeyTable[1230 + side], "empty placement, side " + std::to_string(side));
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(entries));
  EXPECT_EQ(entries, 768 + 17 + 16 + 4);
  EXPECT_EQ(kEnPassantKeyBase, 1024);
  EXPECT_EQ(kCastlingKeyBase, 1200);
  EXPECT_EQ(kSideKeyBase, 1220);
  EXPECT_EQ(kEmptyPositionKeyBase, 1230);
}

TEST(FenSetup, StartPositionFieldsListsKeyAndTotals) {
  const RandomPieceSquareValues values;
  CPosition board;
  board.UsePieceSquareTable(values.table);
  ASSERT_TRUE(board.SetupFromFen(kStartFen));
  EXPECT_EQ(FenOf(board), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ");
  EXPECT_EQ(board.SideToMove(), kWhite);
  EXPECT_EQ(board.CastlingRights(), 15);
  EXPECT_EQ(board.EnPassantCell(), 0);
  ASSERT_EQ(board.ListCount(kWhite, kListKnight), 2);
  EXPECT_EQ(board.PieceList(kWhite, kListKnight)[0], kCellB1);
  EXPECT_EQ(board.PieceList(kWhite, kListKnight)[1], kCellG1);
  EXPECT_EQ(board.PieceList(kWhite, kListKnight)[2], 0);
  EXPECT_EQ(board.KingCell(kWhite), kCellE1);
  EXPECT_EQ(board.KingCell(kBlack), kCellE8);
  EXPECT_EQ(board.ListCount(kBlack, kListPawn), 8);
  EXPECT_EQ(board.PieceList(kBlack, kListPawn)[0], CellAt(6, 0));
  EXPECT_TRUE(board_test::ListsMatchCells(board));
  EXPECT_EQ(board.Key(), KeyFromScratch(board));
  int mg, eg;
  TotalsFromScratch(board, mg, eg);
  EXPECT_EQ(board.MgTotal(), mg);
  EXPECT_EQ(board.EgTotal(), eg);
  EXPECT_NE(board.MgTotal(), 0);
}

TEST(FenSetup, ReadsFieldsAndWritesThemBack) {
  struct Row {
    const char* fen;
    const char* written;
  };
  const Row rows[] = {
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - "},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - "},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 "},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqX -", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - "},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq -", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - "},
      // Spaces after a "-" castling field are skipped before en passant.
      {"4k3/8/8/8/4P3/8/8/4K3 b -   e3", "4k3/8/8/8/4P3/8/8/4K3 b - e3 "},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 "},
      // Fewer than four fields: the missing ones keep their defaults.
      {"4k3/8/8/8/8/8/8/4K3 b", "4k3/8/8/8/8/8/8/4K3 b - - "},
      {"4k3/8/8/8/8/8/8/4K3 b ", "4k3/8/8/8/8/8/8/4K3 b - - "},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQ", "r3k2r/8/8/8/8/8/8/R3K2R w KQ - "},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e", "4k3/8/8/8/4P3/8/8/4K3 b - - "},
      // A rank short of eight squares shifts the squares after it.
      {"7k/7/K7/8/8/8/8/8 w - -", "7k/8/8/7K/8/8/8/8 w - - "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    CPosition board;
    EXPECT_TRUE(board.SetupFromFen(row.fen));
    EXPECT_EQ(FenOf(board), row.written);
  }
}

TEST(FenSetup, KeepsEnPassantOnlyWhereADoubleStepCouldHaveMadeIt) {
  struct Row {
    const char* fen;
    int cell;
  };
  const Row rows[] = {
      {"4k3/8/8/8/4P3/8/8/4K3 b - e3", 72},  // e3 is cell 72
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", CellAt(5, 3)},
      {"4k3/8/8/8/4P3/8/8/4K3 w - e3", 0},    // wrong side to move
      {"4k3/8/8/8/8/4P3/8/4K3 b - e3", 0},    // the cell is occupied
      {"4k3/8/8/8/4P3/8/4P3/4K3 b - e3", 0},  // the pawn's home cell is occupied
      {"4k3/8/8/8/3P4/8/8/4K3 b - e3", 0},    // no pawn beyond the cell
      {"4k3/8/8/8/4p3/8/8/4K3 b - e3", 0},    // a pawn of the wrong colour
      {"4k3/8/8/8/4P3/8/8/4K3 b - e4", 0},    // wrong rank
      {"4k3/8/8/8/4P3/8/8/4K3 b - i3", 0},
      {"4k3/8/8/8/4P3/8/8/4K3 b - e9", 0},
      {"4k3/8/8/8/4P3/8/8/4K3 b - E3", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    CPosition board;
    board.SetupFromFen(row.fen);
    EXPECT_EQ(board.EnPassantCell(), row.cell);
  }
}

TEST(FenSetup, RejectsPiecesOffTheBoardOrOnATakenSquare) {
  struct Row {
    const char* fen;
    const char* written;  // only the well-placed pieces stay
  };
  const Row rows[] = {
      // The ninth piece of rank 8 falls past h8; the ranks below shift by one square.
      {"ppppppppp/8/8/8/8/8/8/K6k w - -", "pppppppp/8/8/8/8/8/k7/1K6 w - - "},
      {"k7/8/8/8/8/8/8/8/K7 w - -", "k7/8/8/8/8/8/8/8 w - - "},  // a ninth rank below h1
      {"K/87k w - -", "K7/8/8/8/8/8/8/8 w - - "},                // back onto a8 a second time
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    CPosition board;
    EXPECT_FALSE(board.SetupFromFen(row.fen));
    EXPECT_EQ(FenOf(board), row.written);
    EXPECT_EQ(board.Key(), KeyFromScratch(board));
  }
}

TEST(FenSetup, HostileTextNeverReadsOrWritesOutOfBounds) {
  const std::string longRun(100000, 'p');
  const std::string longDigits(100000, '8');
  const std::string longSlashes(100000, '/');
  std::string binary;
  for (int i = 1; i < 256; ++i) binary.push_back(static_cast<char>(i));
  const std::string texts[] = {"", " ", "w", "8", "rnbqkbnr", longRun, longDigits, longSlashes, binary,
                               "4k3/8/8/8/8/8/8/4K3 w KQkq e3 extra fields here"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    CPosition board;
    board.SetupFromFen(text.c_str());
    board.SetupMirroredFromFen(text.c_str());
    char written[kFenBufferSize];
    board.WriteFen(written);
  }
  CPosition board;
  EXPECT_FALSE(board.SetupFromFen(longRun.c_str()));
  EXPECT_TRUE(board.SetupFromFen(""));
  EXPECT_EQ(FenOf(board), "8/8/8/8/8/8/8/8 w - - ");
}

TEST(FenSetup, CountersDoNotChangeKeyTotalsOrText) {
  const RandomPieceSquareValues values;
  CPosition a, b;
  a.UsePieceSquareTable(values.table);
  b.UsePieceSquareTable(values.table);
  a.SetupFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  b.SetupFromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 17 42");
  EXPECT_EQ(a.Key(), b.Key());
  EXPECT_EQ(a.MgTotal(), b.MgTotal());
  EXPECT_EQ(a.EgTotal(), b.EgTotal());
  EXPECT_EQ(FenOf(a), FenOf(b));
}

TEST(FenMirrored, ExchangesColoursRanksSideRightsAndEnPassant) {
  struct Row {
    const char* fen;
    const char* written;
  };
  const Row rows[] = {
      {kStartFen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - "},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq e6 "},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq -", "r3k2r/8/8/8/8/8/8/R3K2R w Qk - "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    CPosition board;
    EXPECT_TRUE(board.SetupMirroredFromFen(row.fen));
    EXPECT_EQ(FenOf(board), row.written);
    EXPECT_EQ(board.Key(), 0u);
    EXPECT_TRUE(board_test::ListsMatchCells(board));
  }
}

TEST(FenMirrored, TotalsAreNegatedWhenBlackEntriesMirrorWhiteOnes) {
  RandomPieceSquareValues values;
  // Black's entries are the negated White entries of the mirrored square.
  PieceSquareTable& table = values.table;
  for (int ordinal = 0; ordinal < 12; ordinal += 2)
    for (Square s = kSquareA1; s <= kSquareH8; ++s)
      for (int half = 0; half < 2; ++half)
        table.values[ordinal + 1][s][half] = -table.values[ordinal][s ^ 56][half];
  CPosition plain, mirrored;
  plain.UsePieceSquareTable(table);
  mirrored.UsePieceSquareTable(table);
  plain.SetupFromFen(kKiwipete);
  mirrored.SetupMirroredFromFen(kKiwipete);
  EXPECT_NE(plain.MgTotal(), 0);
  EXPECT_EQ(mirrored.MgTotal(), -plain.MgTotal());
  EXPECT_EQ(mirrored.EgTotal(), -plain.EgTotal());
}

TEST(FenDisplay, StartPositionDiagram) {
  CPosition board;
  board.SetupFromFen(kStartFen);
  const std::string separator = "       +---+---+---+---+---+---+---+---+\n";
  std::string expected = "\n" + separator;
  const char* ranks[8] = {
      "    8  |-R-|-N-|-B-|-Q-|-K-|-B-|-N-|-R-|\n", "    7  |-P-|-P-|-P-|-P-|-P-|-P-|-P-|-P-|\n",
      "    6  | . | . | . | . | . | . | . | . |\n", "    5  | . | . | . | . | . | . | . | . |\n",
      "    4  | . | . | . | . | . | . | . | . |\n", "    3  | . | . | . | . | . | . | . | . |\n",
      "    2  |<P>|<P>|<P>|<P>|<P>|<P>|<P>|<P>|\n", "    1  |<R>|<N>|<B>|<Q>|<K>|<B>|<N>|<R>|\n"};
  for (const char* rank : ranks) expected += rank + separator;
  expected += "         a   b   c   d   e   f   g   h\n\nWhite to move.\n";
  EXPECT_EQ(board.Diagram(), expected);
}

TEST(SearchablePosition, ScreensKingsCountsPawnRanksAndTheWaitingKing) {
  struct Row {
    const char* fen;
    bool searchable;
  };
  const Row rows[] = {
      {kStartFen, true},
      {kKiwipete, true},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", true},
      {"k7/8/8/NNNNNNNN/NN6/8/8/K7 w - -", true},       // ten knights fill the list exactly
      {"k7/8/8/8/8/8/8/K7 w", true},                    // missing fields keep their defaults
      {"k7/8/8/8/8/8/8/K6r w - -", true},               // the side to move may be in check
      {"k7/8/8/8/8/8/8/K6K w - -", false},              // three kings
      {"8/8/8/8/8/8/8/K7 w - -", false},                // no black king
      {"k7/8/8/8/8/P7/PPPPPPPP/K7 w - -", false},       // nine pawns
      {"k7/8/8/8/NNNNNNNN/8/PPPPPPPP/K7 w - -", false}, // seventeen men
      {"k7/8/8/NNNNNNNN/NNN5/8/8/K7 w - -", false},     // eleven knights
      {"k7/8/8/QQQQQQQQ/QQ6/8/8/K7 b - -", false},      // ten queens
      {"k7/8/8/NNNNNNNN/NN6/8/P7/K7 w - -", false},     // ten knights and a pawn that may become the eleventh
      {"k7/8/8/QQQQQQQQ/8/8/P7/K7 b - -", true},        // eight queens and a pawn: room for a ninth
      {"k7/8/8/QQQQQQQQ/Q7/8/P7/K7 b - -", false},      // nine queens and a pawn
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", true},  // full armies: 2 + 8 fits every list
      {"k7/8/8/8/8/8/8/K6r b - -", false},              // the side not to move is in check
      {"nnnnnnnnn/8/8/8/8/8/8/K6k w - -", false},       // rank overflow
      {"rnbqkbnr/pppppppp w", false},                   // two fields, no white king
      {"k7/8/8/8/8/8/8/K6r", false},                    // no side letter: a king in check is unsafe for either side
      {"k7/8/8/8/8/8/8/K7", true},                      // no side letter, no check
      {"P3k3/8/8/8/8/8/8/4K3 w - -", false},          // a white pawn on the eighth rank
      {"4k3/8/8/8/8/8/8/p3K3 b - -", false},          // a black pawn on the first rank
      {"4k3/8/8/8/8/8/8/P3K3 w - -", false},          // a white pawn on its own back rank
      {"4k2p/8/8/8/8/8/8/4K3 b - -", false},          // a black pawn on its own back rank
      {"4k3/P7/8/8/8/8/7p/4K3 w - -", true},          // both pawns one step from promotion
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    EXPECT_EQ(IsSearchablePosition(row.fen), row.searchable);
  }
  EXPECT_FALSE(IsSearchablePosition(nullptr));
}

}  // namespace

namespace {

TEST(FenWrite, CodeThatIsNoPieceIsWrittenAsQuestionMark) {
  CPosition board;
  ASSERT_TRUE(board.SetupFromFen("4k3/8/8/8/8/8/8/4K3 w - -"));
  PositionTestHook::CellAt(board, kCellA1) = 3;  // neither a piece nor empty
  char written[kFenBufferSize];
  board.WriteFen(written);
  EXPECT_STREQ(written, "4k3/8/8/8/8/8/8/?3K3 w - - ");
}

}  // namespace
