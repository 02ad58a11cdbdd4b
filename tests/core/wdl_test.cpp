#include "core/wdl.h"

#include <gtest/gtest.h>

#include <string>

TEST(WdlModel, MaterialCountsBothSidesByPieceValue) {
  EXPECT_EQ(MaterialOfFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 78);
  EXPECT_EQ(MaterialOfFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 0);
  // Only the board field counts: the side to move and castling are letters too.
  EXPECT_EQ(MaterialOfFen("4k3/8/8/8/8/8/4P3/R3K3 b Q - 0 1"), 6);
  EXPECT_EQ(MaterialOfFen("q3k3/8/8/8/8/8/8/1NB1K3 w - - 0 1"), 15);
}

// At every amount of material: whole permille summing to 1000, the win share
// rising and the loss share falling with the score, a level score level for
// both sides, a score and its negation mirror images.
TEST(WdlModel, ChancesSumTo1000AndFollowTheScore) {
  for (const int material : {0, 4, 12, 24, 40, 58, 78, 90}) {
    SCOPED_TRACE("material " + std::to_string(material));
    Wdl previous = WdlFromScore(-5000, material);
    for (int score = -5000; score <= 5000; score += 5) {
      const Wdl wdl = WdlFromScore(score, material);
      ASSERT_GE(wdl.win, 0) << score;
      ASSERT_GE(wdl.draw, 0) << score;
      ASSERT_GE(wdl.loss, 0) << score;
      ASSERT_EQ(wdl.win + wdl.draw + wdl.loss, 1000) << score;
      ASSERT_GE(wdl.win, previous.win) << score;
      ASSERT_LE(wdl.loss, previous.loss) << score;
      const Wdl mirrored = WdlFromScore(-score, material);
      ASSERT_EQ(wdl.win, mirrored.loss) << score;
      ASSERT_EQ(wdl.loss, mirrored.win) << score;
      previous = wdl;
    }
    const Wdl level = WdlFromScore(0, material);
    EXPECT_EQ(level.win, level.loss);
    EXPECT_GT(level.draw, 200);
    EXPECT_GT(WdlFromScore(1500, material).win, 900);
    EXPECT_EQ(WdlFromScore(5000, material).win, 1000);
  }
}

// Rough figures of the fit: an extra pawn is far from a sure win in these
// games, three pawns in the middle game are about two in three, a level end
// game is drawn far more often than a level opening.
TEST(WdlModel, ChancesByMaterialAndKnownResults) {
  const struct {
    int score;
    int material;
    int lowWin, highWin;  // the win share in permille
  } kRows[] = {
      {0, 78, 250, 450},   {100, 78, 350, 650}, {300, 78, 550, 850},
      {100, 20, 250, 550}, {300, 20, 500, 850}, {-300, 40, 0, 150},
  };
  for (const auto& row : kRows) {
    const Wdl wdl = WdlFromScore(row.score, row.material);
    EXPECT_GE(wdl.win, row.lowWin) << row.score << " at " << row.material;
    EXPECT_LE(wdl.win, row.highWin) << row.score << " at " << row.material;
  }
  EXPECT_GT(WdlFromScore(0, 10).draw, WdlFromScore(0, 78).draw + 150);

  char text[32];
  WdlText(WdlWin(), text, sizeof text);
  EXPECT_STREQ(text, " wdl 1000 0 0");
  WdlText(WdlLoss(), text, sizeof text);
  EXPECT_STREQ(text, " wdl 0 0 1000");
  WdlText(WdlDraw(), text, sizeof text);
  EXPECT_STREQ(text, " wdl 0 1000 0");
}
