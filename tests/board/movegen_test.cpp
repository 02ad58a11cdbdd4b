#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "board/geometry.h"
#include "board_test_support.h"

using board_test::MoveTexts;

namespace {

using Texts = std::vector<std::string>;

// Texts of the generated moves that start on `fromSquare` ("" for all), in list order.
Texts GeneratedFrom(const char* fen, const std::string& from = "") {
  CPosition board;
  board.SetupFromFen(fen);
  MoveList list;
  board.GenerateAllMoves(list);
  Texts all = MoveTexts(board, list), picked;
  for (const std::string& t : all)
    if (from.empty() || t.compare(0, 2, from) == 0) picked.push_back(t);
  return picked;
}

// Texts of the generated moves that pass the legality test.
Texts LegalMoves(const char* fen) {
  CPosition board;
  board.SetupFromFen(fen);
  MoveList list;
  board.GenerateAllMoves(list);
  Texts legal;
  for (int i = 0; i < list.count; ++i) {
    char text[6];
    board.MoveToText(list.moves[i], text);
    UndoInfo undo;
    board.MakeMove(list.moves[i], undo);
    if (board.LastMoveWasLegal()) legal.push_back(text);
    board.UnmakeMove(list.moves[i], undo);
  }
  return legal;
}

bool Contains(const Texts& texts, const std::string& t) {
  for (const std::string& x : texts)
    if (x == t) return true;
  return false;
}

TEST(MoveGeneration, StartPositionOrderKnightsFirstPawnsLast) {
  const Texts expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4",
                          "d2d3", "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
  EXPECT_EQ(GeneratedFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), expected);
  CPosition board;
  board.SetupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  MoveList list;
  list.count = 99;
  board.GenerateAllMoves(list);
  ASSERT_EQ(list.count, 20);
  EXPECT_EQ(list.moves[0], MakeMoveValue(AsSquare(1), AsSquare(16), 0));
  EXPECT_EQ(list.moves[5], MakeMoveValue(AsSquare(8), AsSquare(24), kMoveDoubleStep));
  for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.scores[i], 0);
}

TEST(MoveGeneration, SliderRaysQuietNearestFirstThenCapture) {
  const Texts bishop = {"d4c3", "d4b2", "d4a1", "d4e3", "d4f2", "d4g1", "d4c5",
                        "d4b6", "d4a7", "d4e5", "d4f6", "d4g7", "d4h8"};
  EXPECT_EQ(GeneratedFrom("k6r/8/8/8/3B4/8/8/4K3 w - -", "d4"), bishop);
  // Beside its own piece a slider adds nothing; beside an enemy only the capture.
  EXPECT_EQ(GeneratedFrom("4k3/8/8/8/8/8/p7/RN2K3 w - -", "a1"), Texts{"a1a2"});
}

TEST(MoveGeneration, PromotionsComeAsQueenKnightRookBishop) {
  EXPECT_EQ(GeneratedFrom("r3k3/1P6/8/8/8/8/8/4K3 w - -", "b7"),
            (Texts{"b7a8q", "b7a8n", "b7a8r", "b7a8b", "b7b8q", "b7b8n", "b7b8r", "b7b8b"}));
  EXPECT_EQ(GeneratedFrom("4k3/8/8/8/8/8/6p1/4K2R b - -", "g2"),
            (Texts{"g2h1q", "g2h1n", "g2h1r", "g2h1b", "g2g1q", "g2g1n", "g2g1r", "g2g1b"}));
  CPosition board;
  board.SetupFromFen("4k3/1P6/8/8/8/8/8/4K3 w - -");
  MoveList list;
  board.GenerateAllMoves(list);
  ASSERT_GE(list.count, 4);
  const int kinds[4] = {kPromoteQueen, kPromoteKnight, kPromoteRook, kPromoteBishop};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.moves[list.count - 4 + i] & 0xF000, kinds[i]);
}

TEST(MoveGeneration, EnPassantOrderAndKinds) {
  EXPECT_EQ(GeneratedFrom("4k3/8/8/2PpP3/8/8/8/4K3 w - d6", "").back(), "e5d6");
  const Texts white = GeneratedFrom("4k3/8/8/2PpP3/8/8/8/4K3 w - d6");
  ASSERT_GE(white.size(), 2u);
  EXPECT_EQ(white[white.size() - 2], "c5d6");
  const Texts black = GeneratedFrom("4k3/8/8/8/2pPp3/8/8/4K3 b - d3");
  ASSERT_GE(black.size(), 2u);
  EXPECT_EQ(black[black.size() - 2], "c4d3");
  EXPECT_EQ(black.back(), "e4d3");
  // Without an en-passant cell there is no en-passant capture.
  EXPECT_FALSE(Contains(GeneratedFrom("4k3/8/8/2PpP3/8/8/8/4K3 w - -"), "c5d6"));
  // Taking en passant may uncover the own king along the rank.
  EXPECT_TRUE(Contains(GeneratedFrom("8/8/8/K2pP2r/8/8/8/4k3 w - d6"), "e5d6"));
  EXPECT_FALSE(Contains(LegalMoves("8/8/8/K2pP2r/8/8/8/4k3 w - d6"), "e5d6"));
}

TEST(MoveGeneration, CastlingConditions) {
  struct Row {
    const char* fen;
    Texts generated;  // castling moves in the list
    Texts legal;      // those that survive the legality test
  };
  const Row rows[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {"e1g1", "e1c1"}, {"e1g1", "e1c1"}},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", {"e8g8", "e8c8"}, {"e8g8", "e8c8"}},
      {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq -", {}, {}},                  // in check
      {"r3kr2/8/8/8/8/8/8/R3K2R w KQq -", {"e1c1"}, {"e1c1"}},         // f1 attacked
      {"r2rk3/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1"}, {"e1g1"}},          // d1 attacked
      {"r3k1r1/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1", "e1c1"}, {"e1c1"}}, // g1 attacked
      {"2r1k3/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1", "e1c1"}, {"e1g1"}},  // c1 attacked
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ -", {"e1g1", "e1c1"}, {"e1g1", "e1c1"}},  // b1 may be attacked
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ -", {"e1g1"}, {"e1g1"}},           // b1 must be empty
      {"4k3/8/8/8/8/8/8/4K2R w KQ -", {"e1g1"}, {"e1g1"}},             // no rook on a1
      {"4k3/8/8/8/8/8/8/R3K2R w q -", {}, {}},                         // no white rights
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qk -", {"e1c1"}, {"e1c1"}},
  };
  auto castles = [](const Texts& all) {
    Texts picked;
    for (const std::string& t : all)
      if (t == "e1g1" || t == "e1c1" || t == "e8g8" || t == "e8c8") picked.push_back(t);
    return picked;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    EXPECT_EQ(castles(GeneratedFrom(row.fen)), row.generated);
    EXPECT_EQ(castles(LegalMoves(row.fen)), row.legal);
  }
  // Castling moves carry the castling kind and come last.
  CPosition board;
  board.SetupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  MoveList list;
  board.GenerateAllMoves(list);
  EXPECT_EQ(list.moves[list.count - 2], kCastleWhiteShort);
  EXPECT_EQ(list.moves[list.count - 1], kCastleWhiteLong);
}

TEST(AttackDetection, PiecesRaysAndPawnDirections) {
  struct Row {
    const char* fen;
    int row, column;
    Colour side;
    bool attacked;
  };
  const Row rows[] = {
      {"4k3/8/8/8/8/8/3P4/4K3 w - -", 2, 4, kWhite, true},   // pawn d2 takes towards e3
      {"4k3/8/8/8/8/8/3P4/4K3 w - -", 2, 2, kWhite, true},   // and c3
      {"4k3/8/8/8/8/8/3P4/4K3 w - -", 2, 3, kWhite, false},  // not the push cell
      {"4k3/8/8/8/8/8/3P4/4K3 w - -", 2, 4, kBlack, false},
      {"4k3/3p4/8/8/8/8/8/4K3 w - -", 5, 2, kBlack, true},   // black pawn d7 takes down to c6
      {"4k3/3p4/8/8/8/8/8/4K3 w - -", 7, 3, kBlack, true},   // king e8 covers d8
      {"4k3/3p4/8/8/8/8/8/4K3 w - -", 5, 3, kBlack, false},
      {"4k3/8/8/8/8/8/8/R1p3K1 w - -", 0, 1, kWhite, true},  // rook a1 along the rank
      {"4k3/8/8/8/8/8/8/R1p3K1 w - -", 0, 2, kWhite, true},  // the cell's content does not matter
      {"4k3/8/8/8/8/8/8/R1p3K1 w - -", 0, 3, kWhite, false}, // blocked by the pawn
      {"4k3/8/8/8/8/8/8/Q5K1 w - -", 7, 7, kWhite, true},    // queen a1 down the long diagonal
      {"4k3/8/8/8/3n4/8/8/Q5K1 w - -", 7, 7, kWhite, false},
      {"4k3/8/8/8/3n4/8/8/Q5K1 w - -", 3, 3, kWhite, true},
      {"4k3/8/8/8/8/8/8/2B3K1 w - -", 5, 7, kWhite, true},   // bishop c1 to h6
      {"4k3/8/8/8/8/8/8/2B3K1 w - -", 1, 2, kWhite, false},  // a bishop does not move straight
      {"7k/8/8/8/4K3/8/8/N7 w - -", 2, 1, kWhite, true},     // knight a1 to b3
      {"7k/8/8/8/4K3/8/8/N7 w - -", 1, 2, kWhite, true},     // and c2
      {"7k/8/8/8/4K3/8/8/N7 w - -", 1, 7, kWhite, false},    // no wrap to the h-file
      {"7k/8/8/8/4K3/8/8/7R w - -", 1, 0, kWhite, false},    // rook h1 does not wrap to a2
      {"7k/8/8/8/4K3/8/8/7R w - -", 0, 0, kWhite, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " cell " + std::to_string(CellAt(row.row, row.column)));
    CPosition board;
    board.SetupFromFen(row.fen);
    EXPECT_EQ(board.IsAttacked(CellAt(row.row, row.column), row.side), row.attacked);
  }
}

TEST(AttackDetection, GeometryTables) {
  auto attack = [&](int diff) { return kGeometry.attack[diff + kDiffOffset]; };
  auto direction = [&](int diff) { return kGeometry.direction[diff + kDiffOffset]; };
  EXPECT_EQ(attack(1), 0xE0);
  EXPECT_EQ(attack(-16), 0xE0);
  EXPECT_EQ(attack(15), 0xD5);
  EXPECT_EQ(attack(-17), 0xD6);
  EXPECT_EQ(attack(33), 0x08);
  EXPECT_EQ(attack(7 * 17), 0x50);
  EXPECT_EQ(attack(-2), 0x60);
  EXPECT_EQ(attack(0), 0);
  EXPECT_EQ(attack(9), 0);  // h1 to a2 is no line
  EXPECT_EQ(direction(34), 17);
  EXPECT_EQ(direction(-112), -16);
  EXPECT_EQ(direction(-31), -31);
  EXPECT_EQ(direction(9), 0);
  // Every reachable difference belongs to exactly one pattern.
  for (int diff = -119; diff <= 119; ++diff) {
    const int bits = attack(diff) & 0x78;
    SCOPED_TRACE(diff);
    EXPECT_TRUE(bits == 0 || bits == 0x08 || bits == 0x50 || bits == 0x60);
    EXPECT_EQ(bits != 0, direction(diff) != 0);
  }
}

TEST(MoveGeneration, CrowdedPositionFitsTheList) {
  // 218 legal moves, the most known from a legal position.
  EXPECT_EQ(LegalMoves("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1").size(), 218u);
}

}  // namespace
