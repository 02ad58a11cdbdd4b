// Exchange evaluation, the best capture and the threat penalty.
#include "eval/exchange.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "board/position.h"
#include "eval/params.h"
#include "eval_fixture.h"

namespace {

constexpr uint64_t Bit(int index) { return uint64_t{1} << index; }
constexpr uint64_t kPawnA = Bit(kPawnBitBase), kPawnB = Bit(kPawnBitBase + 1);
constexpr uint64_t kKnightA = Bit(kKnightBitBase), kBishopA = Bit(kBishopBitBase);
constexpr uint64_t kRookA = Bit(kRookBitBase), kRookB = Bit(kRookBitBase + 1);
constexpr uint64_t kQueenA = Bit(kQueenBitBase), kKing = Bit(kKingBit);

// Value of the piece behind an attack bit, read from the bit layout: runs of
// bits of one piece value.
int ValueOfBit(int bit) {
  const struct {
    int first, last, value;
  } runs[] = {{kPawnBitBase, kKnightBitBase - 1, kExchangePawn},
              {kKnightBitBase, kBishopBitBase - 1, kExchangeKnight},
              {kBishopBitBase, kRookBitBase - 1, kExchangeBishop},
              {kRookBitBase, kQueenBitBase - 1, kExchangeRook},
              {kQueenBitBase, kKingBit - 1, kExchangeQueen},
              {kKingBit, kKingBit, kExchangeKing},
              {kExtraKnightBitBase, kExtraBishopBitBase - 1, kExchangeKnight},
              {kExtraBishopBitBase, kExtraRookBitBase - 1, kExchangeBishop},
              {kExtraRookBitBase, kExtraQueenBit - 1, kExchangeRook},
              {kExtraQueenBit, kExtraQueenBit, kExchangeQueen}};
  for (const auto& run : runs)
    if (bit >= run.first && bit <= run.last) return run.value;
  return 0;
}

// The exchange as defined: every bit of the side to capture tried in turn.
int ReferenceGain(uint64_t attackers, uint64_t defenders, int target) {
  int best = 0;
  for (int i = 0; i < kAttackBitCount; ++i) {
    if (!(attackers & Bit(i))) continue;
    const int gain = target - ReferenceGain(defenders, attackers & ~Bit(i), ValueOfBit(i));
    if (gain > best) best = gain;
  }
  return best;
}

TEST(ExchangeGain, SettlesTheExchangeOnOneSquare) {
  struct Row {
    const char* what;
    uint64_t attackers, defenders;
    int target, expected;
  };
  const Row rows[] = {
      {"no attacker", 0, kRookA | kPawnA, 900, 0},
      {"pawn takes an undefended queen", kPawnA, 0, 900, 900},
      {"knight takes a rook defended by a pawn", kKnightA, kPawnA, 500, 180},
      {"queen takes a pawn defended by a pawn", kQueenA, kPawnA, 100, 0},
      {"king takes a pawn defended by a rook", kKing, kRookA, 100, 0},
      {"king takes an undefended pawn", kKing, 0, 100, 100},
      {"the king stays last in a battery", kRookA | kKing, kRookB, 330, 330},
      {"two rooks against one defending rook", kRookA | kRookB, kRookA, 320, 320},
      {"rook takes, queen recaptures, pawn retakes", kRookA | kPawnA, kQueenA, 330, 330},
      {"stop after the first capture", kQueenA | kPawnA, kPawnA | kPawnB, 320, 320 - 100},
      {"a spare knight bit is worth a knight", Bit(kExtraKnightBitBase), kPawnA, 500, 180},
      {"a spare queen bit is worth a queen", Bit(kExtraQueenBit), kPawnA, 100, 0},
      {"a spare rook bit defends like a rook", kBishopA, Bit(kExtraRookBitBase + 1), 320, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ExchangeGain(row.attackers, row.defenders, row.target), row.expected);
    EXPECT_EQ(ReferenceGain(row.attackers, row.defenders, row.target), row.expected);
  }
}

// Random attacker and defender sets of up to five pieces each, against the
// literal every-bit recursion.
TEST(ExchangeGain, AgreesWithTheEveryBitRecursion) {
  std::mt19937_64 random(99);
  const int targets[] = {100, 320, 330, 500, 900};
  for (int trial = 0; trial < 3000; ++trial) {
    uint64_t sets[2] = {0, 0};
    for (uint64_t& set : sets) {
      const int pieces = static_cast<int>(random() % 6);
      for (int p = 0; p < pieces; ++p) set |= Bit(static_cast<int>(random() % kAttackBitCount));
    }
    const int target = targets[random() % 5];
    ASSERT_EQ(ExchangeGain(sets[0], sets[1], target), ReferenceGain(sets[0], sets[1], target))
        << std::hex << sets[0] << " " << sets[1] << std::dec << " target " << target;
  }
}

class CaptureAndThreatTest : public AttackMapsFixture {};

TEST_F(CaptureAndThreatTest, BestCaptureAndThreatOnPositions) {
  struct Row {
    const char* fen;
    int bestCapture, threat;
  };
  const Row rows[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - -", 0, 0},
      // e4 takes the queen; the queen threatens the undefended pawn: 100 / 16.
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - -", 900, 6},
      {"4k3/8/8/3q4/4P3/8/8/4K3 b - -", 100, 900 / 16},
      // The knight on c3 may take the rook on d5 defended by e6: 180.
      {"4k3/8/4p3/3r4/8/2N5/8/4K3 w - -", 180, 6},
      // A lone knight with no own piece attacking its cell costs NUndefend.
      {"4k3/8/8/8/3N4/8/8/4K3 w - -", 0, 6},
      {"4k3/8/8/8/8/8/3N4/4K3 w - -", 0, 0},
      // The king takes a pawn only when no enemy piece attacks its cell.
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", 100, 0},
      {"3rk3/8/8/8/8/8/3p4/4K3 w - -", 0, 0},
      // The black pawn threatens a rook that the king defends: (500 - 100) / 16.
      {"4k3/8/8/8/8/3p4/4R3/4K3 w - -", 0, 400 / 16},
      // Kings are never targets.
      {"4k3/4Q3/8/8/8/8/8/4K3 b - -", 900, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fen);
    const EvalBoard& b = Build(row.fen);
    EXPECT_EQ(b.evaluator.BestCaptureGain(b.position), row.bestCapture);
    EXPECT_EQ(b.evaluator.ThreatPenalty(b.position), row.threat);
  }
}

TEST_F(CaptureAndThreatTest, EveryUndefendedPieceCostsItsKindsWeight) {
  weights_.Set(kParamQUndefend, 1);
  weights_.Set(kParamRUndefend, 2);
  weights_.Set(kParamBUndefend, 4);
  weights_.Set(kParamNUndefend, 8);
  weights_.Set(kParamPUndefend, 16);
  // Nothing of White's defends another White piece, and nothing is attacked.
  EXPECT_EQ(ThreatOf("k7/2Q5/8/7N/1P6/8/4R3/B6K w - -"), 1 + 2 + 4 + 8 + 16);
  // The same pieces with Black to move: Black's only piece is its king.
  EXPECT_EQ(ThreatOf("k7/2Q5/8/7N/1P6/8/4R3/B6K b - -"), 0);
  // Defended by the king: the rook on g2 and the bishop on g1 no longer count.
  EXPECT_EQ(ThreatOf("k7/2Q5/8/7N/1P6/8/6R1/6BK w - -"), 1 + 8 + 16);
}

}  // namespace
