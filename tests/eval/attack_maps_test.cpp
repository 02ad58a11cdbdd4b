// Attack maps: one bit per attacking piece, batteries included.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>

#include "board/position.h"
#include "eval/exchange.h"
#include "eval_fixture.h"
#include "eval_positions.h"

namespace {

constexpr int Cell(const char* name) { return CellAt(name[1] - '1', name[0] - 'a'); }
constexpr uint64_t Bit(int index) { return uint64_t{1} << index; }
constexpr int kWhiteMap = 0, kBlackMap = 1;

class AttackMapTest : public AttackMapsFixture {};

// Expected map contents at single cells: `present` bits set, `absent` bits clear.
struct CellRow {
  const char* fen;
  int map;
  const char* cell;
  uint64_t present, absent;
};

TEST_F(AttackMapTest, BatteriesAndRays) {
  const int R0 = kRookBitBase, Q0 = kQueenBitBase, B0 = kBishopBitBase;
  const CellRow rows[] = {
      // Rooks doubled on the a-file: beyond the front rook both rooks' bits.
      {"4k3/8/8/8/8/8/R7/R3K3 w - -", kWhiteMap, "a5", Bit(R0) | Bit(R0 + 1), 0},
      {"4k3/8/8/8/8/8/R7/R3K3 w - -", kWhiteMap, "a2", Bit(R0), Bit(R0 + 1)},
      {"4k3/8/8/8/8/8/R7/R3K3 w - -", kWhiteMap, "a1", Bit(R0 + 1), Bit(R0)},
      // Three rooks: the back rook sees through one rook only.
      {"4k3/8/8/8/R7/R7/R7/4K3 w - -", kWhiteMap, "a5", Bit(R0 + 1) | Bit(R0 + 2), Bit(R0)},
      {"4k3/8/8/8/R7/R7/R7/4K3 w - -", kWhiteMap, "a4", Bit(R0) | Bit(R0 + 1), 0},
      // A rook ray stops on an enemy piece.
      {"4k3/8/8/8/p7/8/8/R3K3 w - -", kWhiteMap, "a4", Bit(R0), 0},
      {"4k3/8/8/8/p7/8/8/R3K3 w - -", kWhiteMap, "a5", 0, Bit(R0)},
      // A bishop behind its own pawn backs up the pawn's capture, one cell only.
      {"4k3/8/8/8/8/2P5/1B6/4K3 w - -", kWhiteMap, "d4", Bit(B0) | Bit(0), 0},
      {"4k3/8/8/8/8/2P5/1B6/4K3 w - -", kWhiteMap, "e5", 0, Bit(B0)},
      {"4k3/6b1/5p2/8/8/8/8/4K3 w - -", kBlackMap, "e5", Bit(B0) | Bit(0), 0},
      // ... but not backwards.
      {"4k3/8/8/8/3B4/2P5/8/4K3 w - -", kWhiteMap, "b2", 0, Bit(B0)},
      {"4k3/8/8/8/8/2b5/1p6/4K3 w - -", kBlackMap, "a1", Bit(B0) | Bit(0), 0},
      {"4k3/8/8/8/8/2B5/1P6/4K3 w - -", kWhiteMap, "a1", 0, Bit(B0)},
      // A queen does not see through its own rook on a diagonal, does through a bishop.
      {"4k3/8/8/8/8/2R5/1Q6/4K3 w - -", kWhiteMap, "d4", 0, Bit(Q0)},
      {"4k3/8/8/8/8/2B5/1Q6/4K3 w - -", kWhiteMap, "d4", Bit(Q0) | Bit(B0), 0},
      {"4k3/8/8/8/8/8/R7/Q3K3 w - -", kWhiteMap, "a3", Bit(Q0) | Bit(R0), 0},
      {"4k3/8/8/8/8/8/B7/Q3K3 w - -", kWhiteMap, "a3", 0, Bit(Q0)},
      {"4k3/8/8/8/8/8/Q7/Q3K3 w - -", kWhiteMap, "a5", Bit(Q0) | Bit(Q0 + 1), 0},
      // Queen, bishop and pawn lined up: the queen backs up the pawn's capture.
      {"4k3/8/8/8/8/2P5/1B6/Q3K3 w - -", kWhiteMap, "d4", Bit(Q0) | Bit(B0) | Bit(0), 0},
      {"4k3/8/8/8/8/8/1P6/Q3K3 w - -", kWhiteMap, "c3", Bit(Q0) | Bit(0), 0},
      {"q3k3/1p6/8/8/8/8/8/4K3 w - -", kBlackMap, "c6", Bit(Q0) | Bit(0), 0},
      {"4k3/8/8/8/8/8/1p6/q3K3 w - -", kBlackMap, "c3", 0, Bit(Q0)},  // not forward for Black
      // Pawn bits follow the list order (square order at set-up).
      {"4k3/8/8/8/8/8/PP6/4K3 w - -", kWhiteMap, "b3", Bit(0), Bit(1)},
      {"4k3/8/8/8/8/8/PP6/4K3 w - -", kWhiteMap, "a3", Bit(1), Bit(0)},
      {"4k3/8/8/8/8/8/8/1N2K3 w - -", kWhiteMap, "c3", Bit(kKnightBitBase), 0},
      {"4k3/8/8/8/8/8/8/1N2K3 w - -", kWhiteMap, "e2", Bit(kKingBit), Bit(kKnightBitBase)},
  };
  for (const CellRow& row : rows) {
    SCOPED_TRACE(std::string(row.fen) + " at " + row.cell);
    const uint64_t set = Build(row.fen).evaluator.AttackMaps[row.map][Cell(row.cell)];
    EXPECT_EQ(set & row.present, row.present);
    EXPECT_EQ(set & row.absent, 0u);
  }
}

// Knights, bishops and rooks beyond the eighth take bits 41-46 and nothing else moves.
TEST_F(AttackMapTest, PiecesBeyondTheEighthUseTheSpareBits) {
  // Ten knights in square order a2..e2, a3..e3: the ninth is d3, the tenth e3.
  const EvalBoard& b = Build("4k3/8/8/8/8/NNNNN3/NNNNN3/7K w - -");
  EXPECT_EQ(b.evaluator.AttackMaps[kWhiteMap][Cell("f4")] & Bit(kExtraKnightBitBase), Bit(kExtraKnightBitBase));
  EXPECT_EQ(b.evaluator.AttackMaps[kWhiteMap][Cell("g4")], Bit(kExtraKnightBitBase + 1));
  EXPECT_EQ(b.evaluator.AttackMaps[kWhiteMap][Cell("a1")], Bit(kKnightBitBase + 6) | Bit(kKnightBitBase + 2));
  EXPECT_EQ(b.evaluator.AttackMaps[kWhiteMap][Cell("b1")],
            Bit(kKnightBitBase + 7) | Bit(kKnightBitBase + 5) | Bit(kKnightBitBase + 3));

  const EvalBoard& rooks = Build("4k3/8/8/8/8/RRRRR3/RRRRR3/7K w - -");
  EXPECT_EQ(rooks.evaluator.AttackMaps[kWhiteMap][Cell("d8")] & Bit(kExtraRookBitBase), Bit(kExtraRookBitBase));
  EXPECT_EQ(rooks.evaluator.AttackMaps[kWhiteMap][Cell("e8")] & Bit(kExtraRookBitBase + 1), Bit(kExtraRookBitBase + 1));

  const EvalBoard& queens = Build("4k3/8/8/8/QQQQQQQQ/8/8/Q6K w - -");
  EXPECT_EQ(queens.evaluator.AttackMaps[kWhiteMap][Cell("h4")] & Bit(kExtraQueenBit), 0u);
  EXPECT_EQ(queens.evaluator.AttackMaps[kWhiteMap][Cell("e7")] & Bit(kExtraQueenBit), Bit(kExtraQueenBit));
}

// Batteries add bits but never new attacked cells, so a cell carries bits
// exactly when the board's attack test finds an attacker.
class AttackMapAgreement : public DefaultEvalTest {
 protected:
  void ExpectAgreement(const std::vector<std::string>& fens) {
    auto board = std::make_unique<EvalBoard>(weights_);
    for (const std::string& fen : fens) {
      board->position.SetupFromFen(fen.c_str());
      board->evaluator.BuildAttackMaps(board->position);
      for (Square s = kSquareA1; s <= kSquareH8; ++s) {
        const auto cell = CellOfSquare(s);
        for (Colour side : {kWhite, kBlack}) {
          const uint64_t set = board->evaluator.AttackMaps[side == kWhite ? 0 : 1][cell];
          ASSERT_EQ(set != 0, board->position.IsAttacked(cell, side)) << fen << " square " << s << " side " << side;
          ASSERT_EQ(set >> kAttackBitCount, 0u);
        }
      }
    }
  }
};

TEST_F(AttackMapAgreement, WithTheAttackTestOverSuiteAndPlayouts) {
  ExpectAgreement(eval_test::SuiteFens());
  ExpectAgreement(eval_test::PlayoutFens(300, 77));
}

// A position and its colour-mirrored twin have mirrored maps (counted per cell,
// since list order differs) and equal capture and threat figures.
TEST_F(AttackMapAgreement, MirroredTwinsAgree) {
  std::vector<std::string> fens = eval_test::SuiteFens();
  const std::vector<std::string> more = eval_test::PlayoutFens(300, 4242);
  fens.insert(fens.end(), more.begin(), more.end());
  auto board = std::make_unique<EvalBoard>(weights_);
  auto twin = std::make_unique<EvalBoard>(weights_);
  for (const std::string& fen : fens) {
    board->position.SetupFromFen(fen.c_str());
    twin->position.SetupMirroredFromFen(fen.c_str());
    board->evaluator.BuildAttackMaps(board->position);
    twin->evaluator.BuildAttackMaps(twin->position);
    for (Square s = kSquareA1; s <= kSquareH8; ++s)
      for (int map = 0; map < 2; ++map)
        ASSERT_EQ(std::popcount(board->evaluator.AttackMaps[map][CellOfSquare(s)]),
                  std::popcount(twin->evaluator.AttackMaps[1 - map][CellOfSquare(AsSquare(s ^ 56))]))
            << fen << " square " << s;
    ASSERT_EQ(board->evaluator.BestCaptureGain(board->position), twin->evaluator.BestCaptureGain(twin->position))
        << fen;
    ASSERT_EQ(board->evaluator.ThreatPenalty(board->position), twin->evaluator.ThreatPenalty(twin->position)) << fen;
  }
}

}  // namespace
