// Every term of the tapered evaluation against a plain square-by-square
// computation of the same rules, over the suite and random playout positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/params.h"
#include "eval_fixture.h"
#include "eval_positions.h"

namespace {

// A board seen as files and ranks 0-7; anything outside reads as off-board.
struct Squares {
  // Both members are references, so a Squares must not outlive the position and the weights it was
  // built from.
  const CPosition& b;
  const CEvalWeights& weights;
  int W(int index) const { return weights.Value(index); }
  int At(int file, int rank) const {
    // The range test comes before the cell lookup, so callers may probe f - 1 or r + 2 * up at the
    // edge without checks of their own.
    if (file < 0 || file > 7 || rank < 0 || rank > 7) return kOffBoard;
    return b.Cells()[CellAt(rank, file)];
  }
  int Count(int code) const {
    int n = 0;
    for (int f = 0; f < 8; ++f)
      for (int r = 0; r < 8; ++r) n += At(f, r) == code;
    return n;
  }
  // Pawns and kings are left out. The end-game test and the development score both rest on this
  // count.
  int Pieces(int colour) const {
    return Count(kKnight | colour) + Count(kBishop | colour) + Count(kRook | colour) + Count(kQueen | colour);
  }
  // Empty squares from (f, r) along (df, dr) and what stopped the walk.
  int Walk(int f, int r, int df, int dr, int& stopper) const {
    int n = 0;
    // The first step is taken before the test, so the starting piece is not counted. Off-board
    // squares differ from kEmpty, which ends the walk at the edge at the latest.
    for (f += df, r += dr; At(f, r) == kEmpty; f += df, r += dr) ++n;
    stopper = At(f, r);
    return n;
  }
};

// Evaluate fills this in order: endGame and phase before the terms that read them, and flags,
// written by Pawns, before Rooks. The first index of flags is 0 for a file without pawns, 1 for
// white pawns only, 2 for black pawns only.
struct Reference {
  int phase = 0, endGame = 0;
  ScorePair material{}, pawns{}, development{}, bishopMobility{}, rooks{}, queenMobility{}, kingSafety{};
  int flags[3][8] = {};
  int score = 0;
};

// Differences are White minus Black throughout. The order of kinds must match the weights: index k
// holds the middlegame value and 5 + k the endgame value.
ScorePair Material(const Squares& q, const Reference& ref) {
  const int kinds[5] = {kPawn, kKnight, kBishop, kRook, kQueen};
  int d[5];
  for (int k = 0; k < 5; ++k) d[k] = q.Count(kinds[k] | kWhite) - q.Count(kinds[k] | kBlack);
  // Counts white pawns on the d- and e-files with a black pawn directly in front. A single such
  // pair means the position is not open.
  int locked = 0;
  for (int f : {3, 4})
    for (int r = 1; r <= 6; ++r) locked += q.At(f, r) == kWhitePawn && q.At(f, r + 1) == kBlackPawn;
  const bool open = !ref.endGame && q.Count(kWhitePawn) <= 6 && q.Count(kBlackPawn) <= 6 && locked == 0;
  // Each side is halved before subtracting: two bishops against one give 1 - 0 = 1, where halving
  // the difference would give 0.
  const int pairs = q.Count(kWhiteBishop) / 2 - q.Count(kBlackBishop) / 2;
  ScorePair m{0, 0};
  for (int k = 0; k < 5; ++k) {
    m.mg += q.W(k) * d[k];
    m.eg += q.W(5 + k) * d[k];
  }
  m.mg += q.W(kParamBishopPair) * pairs;
  m.eg += q.W(kParamBishopPairEG) * pairs;
  const int dN = d[1], dB = d[2], dR = d[3], dQ = d[4];
  // A negative product means one side is ahead in queens and the other in rooks. With a queen
  // against two rooks dQ = 1 and dR = -2, so the weight is added once, signed by the queen side.
  // The next line treats minor pieces against rooks alike, signed by the rook side.
  if (dQ * dR < 0) m = {m.mg + q.W(kParamQRR) * dQ, m.eg + q.W(kParamQRREG) * dQ};
  if ((dB + dN) * dR < 0) m = {m.mg + q.W(kParamRM) * dR, m.eg + q.W(kParamRMEG) * dR};
  if (open) m = {m.mg + q.W(kParamBishopWO) * dB, m.eg + q.W(kParamBishopWOEG) * dB};
  // Phase 3 can only be one knight or bishop, as rooks add 5 and queens 10. Without pawns the
  // whole term becomes 0, so this has to follow every other adjustment.
  if (ref.phase == 3 && q.Count(kWhitePawn) == 0 && q.Count(kBlackPawn) == 0) m = {0, 0};
  return m;
}

// Besides returning the term, this writes ref.flags, which Rooks reads later. A file with pawns of
// both colours gets no flag.
ScorePair Pawns(const Squares& q, Reference& ref) {
  int w[8] = {}, b[8] = {};
  for (int f = 0; f < 8; ++f)
    for (int r = 0; r < 8; ++r) {
      w[f] += q.At(f, r) == kWhitePawn;
      b[f] += q.At(f, r) == kBlackPawn;
    }
  ScorePair p{0, 0};
  for (int f = 0; f < 8; ++f) {
    ref.flags[0][f] = w[f] == 0 && b[f] == 0;
    ref.flags[1][f] = w[f] > 0 && b[f] == 0;
    ref.flags[2][f] = w[f] == 0 && b[f] > 0;
  }
  // The wings are files a-d and e-h. A file counts once however many pawns stand on it, and only
  // the sign of the balance matters: a lead of one file scores the same as a lead of three.
  for (int wing = 0; wing < 2; ++wing) {
    int x = 0;
    for (int f = 4 * wing; f < 4 * wing + 4; ++f) x += (w[f] > 0) - (b[f] > 0);
    const int sign = x > 0 ? 1 : x < 0 ? -1 : 0;
    p.mg += sign * q.W(kParamMayoria);
    p.eg += sign * q.W(kParamMayoriaEG);
  }
  const bool backwardTest = q.Count(kWhitePawn) >= 2 && q.Count(kBlackPawn) >= 2;
  for (Colour colour : {kWhite, kBlack}) {
    const bool white = colour == kWhite;
    const int own = kPawn | colour, enemy = kPawn | Opponent(colour);
    const int* counts = white ? w : b;
    const int up = white ? 1 : -1, sign = white ? 1 : -1;
    int extra = 0;
    // Sums the pawns beyond the first on each file, so files with three and two pawns give 2 + 1 =
    // 3.
    for (int f = 0; f < 8; ++f) extra += counts[f] > 1 ? counts[f] - 1 : 0;
    for (int f = 0; f < 8; ++f)
      for (int r = 0; r < 8; ++r) {
        if (q.At(f, r) != own) continue;
        const int rel = white ? r : 7 - r;
        // Only enemy pawns strictly ahead, on this file or a neighbouring one, stop a pawn from
        // being passed. Own pawns are ignored, so both pawns of a doubled pair can qualify.
        bool passed = true;
        for (int ef = f - 1; ef <= f + 1; ++ef)
          for (int er = 0; er < 8; ++er)
            if (q.At(ef, er) == enemy && (white ? er > r : er < r)) passed = false;
        // The edge tests come first and short-circuit, which keeps counts from being read at index
        // -1 or 8.
        const bool isolated = (f == 0 || counts[f - 1] == 0) && (f == 7 || counts[f + 1] == 0);
        const bool connected =
            q.At(f - 1, r) == own || q.At(f + 1, r) == own || q.At(f - 1, r - up) == own || q.At(f + 1, r - up) == own;
        // A backward pawn has no enemy pawn to capture, no own pawn beside it or diagonally behind
        // it, and an enemy pawn two rows ahead on a neighbouring file, which covers the square in
        // front. For a white pawn on d3 that is a black pawn on c5 or e5.
        const bool backward = backwardTest && q.At(f - 1, r + up) != enemy && q.At(f + 1, r + up) != enemy &&
                              q.At(f - 1, r - up) != own && q.At(f + 1, r - up) != own && q.At(f - 1, r) != own &&
                              q.At(f + 1, r) != own &&
                              (q.At(f - 1, r + 2 * up) == enemy || q.At(f + 1, r + 2 * up) == enemy);
        // The penalty stands apart from the chain below, so an isolated or passed pawn can carry
        // it too.
        if (backward) {
          p.mg -= sign * q.W(kParamBackPawn);
          p.eg -= sign * q.W(kParamBackPawnEG);
        }
        // The passed-pawn bonus grows with triangular numbers: relative row 1 gives 1, row 5 gives
        // 15 and row 6 gives 21 times the weight.
        const int t = rel * (rel + 1) / 2;
        if (passed) {
          p.mg += sign * q.W(kParamPassed) * t;
          p.eg += sign * q.W(kParamPassedEG) * t;
        } else if (isolated) {
          p.mg += sign * q.W(kParamIsolated1 + rel);
          p.eg += sign * q.W(kParamIsolatedEG1 + rel);
        } else if (connected) {
          p.mg += sign * q.W(kParamConnected1 + rel);
          p.eg += sign * q.W(kParamConnectedEG1 + rel);
        }
      }
    // There are weights for one to four extra pawns. The upper bound makes five or more score
    // nothing and keeps the index within that group.
    if (extra >= 1 && extra <= 4) {
      p.mg += sign * q.W(kParamDoubled1 + extra - 1);
      p.eg += sign * q.W(kParamDoubledEG1 + extra - 1);
    }
  }
  return p;
}

// In the starting position with White to move, White gets 1 + 1 - 7 for the pieces and -4 for the
// minors at home, -9 in all; Black gets -10.
int DevelopmentOf(const Squares& q, int colour) {
  const bool white = colour == kWhite;
  const int back = white ? 0 : 7, up = white ? 1 : -1;
  const int pawn = kPawn | colour, king = kKing | colour;
  int s = 1 + (q.b.SideToMove() == colour) - q.Pieces(colour);
  s -= (q.At(1, back) == (kKnight | colour)) + (q.At(6, back) == (kKnight | colour));
  s -= (q.At(2, back) == (kBishop | colour)) + (q.At(5, back) == (kBishop | colour));
  if (q.At(6, back) == king || q.At(7, back) == king) {
    // The point needs the g-pawn at home and the h-pawn at home or one step forward. The other
    // wing asks the same of the b- and a-pawns.
    s += q.At(6, back + up) == pawn && (q.At(7, back + up) == pawn || q.At(7, back + 2 * up) == pawn);
  } else if (q.At(0, back) == king || q.At(1, back) == king) {
    s += q.At(1, back + up) == pawn && (q.At(0, back + up) == pawn || q.At(0, back + 2 * up) == pawn);
  }
  // A d- or e-pawn that has left its home square, by moving or by capture, adds a point; one still
  // at home with any piece directly in front costs a point.
  for (int f : {3, 4}) {
    if (q.At(f, back + up) != pawn) ++s;
    else if (q.At(f, back + 2 * up) != kEmpty) --s;
  }
  return s;
}

ScorePair Development(const Squares& q, const Reference& ref) {
  if (ref.endGame) return {0, 0};
  // Capping at 0 means development can only count against a side; two sides at 0 or above are
  // equal.
  const int w = std::min(DevelopmentOf(q, kWhite), 0), b = std::min(DevelopmentOf(q, kBlack), 0);
  if (w == b) return {0, 0};
  // h is the score of the better developed side. From -9 and -10 come h = -9 and d = 1, so the
  // factor is the base weight minus nine times the advance weight. A factor that is not positive
  // gives 0, for each phase separately.
  const int h = std::max(w, b), d = w - b;
  const int fm = q.W(kParamDevelopAdvance) * h + q.W(kParamDevelopFactor);
  const int fe = q.W(kParamDevelopAdvanceEG) * h + q.W(kParamDevelopFactorEG);
  return {fm > 0 ? d * fm : 0, fe > 0 ? d * fe : 0};
}

// Mobility over the given directions: empty squares, plus a capture if `captures`.
int Mobility(const Squares& q, int code, const int (*dirs)[2], int dirCount, bool captures) {
  int total = 0;
  for (int f = 0; f < 8; ++f)
    for (int r = 0; r < 8; ++r) {
      if (q.At(f, r) != code) continue;
      for (int i = 0; i < dirCount; ++i) {
        int stopper;
        total += q.Walk(f, r, dirs[i][0], dirs[i][1], stopper);
        // An enemy piece at the end of the walk adds one square, an own piece none. The test for a
        // positive code precedes ColourOf, which therefore sees only such codes.
        if (captures && stopper > 0 && ColourOf(stopper) == Opponent(ColourOf(code))) ++total;
      }
    }
  return total;
}

// Each step is a file change followed by a rank change, the order in which Walk takes them.
constexpr int kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int kLines[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int kAll[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};

ScorePair Rooks(const Squares& q, const Reference& ref) {
  if (q.Count(kWhiteRook) + q.Count(kBlackRook) == 0) return {0, 0};
  ScorePair p{0, 0};
  for (Colour colour : {kWhite, kBlack}) {
    const bool white = colour == kWhite;
    const int sign = white ? 1 : -1, back = white ? 0 : 7, seventh = white ? 6 : 1;
    const int king = kKing | colour;
    for (int f = 0; f < 8; ++f)
      for (int r = 0; r < 8; ++r) {
        if (q.At(f, r) != (kRook | colour)) continue;
        if (ref.flags[0][f]) {
          p = {p.mg + sign * q.W(kParamOpenFile), p.eg + sign * q.W(kParamOpenFileEG)};
        } else if (ref.flags[white ? 2 : 1][f]) {
          // This branch is reached only when the rook's own side has a pawn on the file. A white
          // rook on h1 counts as trapped with its king on g1 or f1.
          p = {p.mg + sign * q.W(kParamSemiOpenFile), p.eg + sign * q.W(kParamSemiOpenFileEG)};
        } else if ((f == 7 && r == back && (q.At(6, back) == king || q.At(5, back) == king)) ||
                   (f == 0 && r == back && (q.At(1, back) == king || q.At(2, back) == king))) {
          p = {p.mg - sign * q.W(kParamRookTrap), p.eg - sign * q.W(kParamRookTrapEG)};
        }
        // Tested outside the chain, so a rook on its seventh row gets this on top of an open-file
        // bonus.
        if (r == seventh) p = {p.mg + sign * q.W(kParamSevenRank), p.eg + sign * q.W(kParamSevenRankEG)};
      }
  }
  const int mob = Mobility(q, kWhiteRook, kLines, 4, true) - Mobility(q, kBlackRook, kLines, 4, true);
  return {p.mg + q.W(kParamRookMob) * mob, p.eg + q.W(kParamRookMobEG) * mob};
}

// Gives 0 for a full pawn shield down to -10 for none. A king beyond its third row gets -10
// whatever its pawns.
int Deficit(const Squares& q, int colour) {
  const bool white = colour == kWhite;
  int kf = 0, kr = 0;
  for (int f = 0; f < 8; ++f)
    for (int r = 0; r < 8; ++r)
      if (q.At(f, r) == (kKing | colour)) kf = f, kr = r;
  if (white ? kr > 2 : kr < 5) return -10;
  const int up = white ? 1 : -1, pawn = kPawn | colour;
  // dr counts rows towards the enemy, so one set of offsets serves both colours.
  auto p = [&](int df, int dr) { return q.At(kf + df, kr + dr * up) == pawn ? 1 : 0; };
  int points;
  if (kf == 0) points = 4 * p(0, 1) + 4 * p(1, 1) + 2 * p(0, 2) + 2 * p(1, 2);
  else if (kf == 7) points = 4 * p(0, 1) + 4 * p(-1, 1) + 2 * p(0, 2) + 2 * p(-1, 2);
  else points = 4 * p(0, 1) + 2 * p(-1, 1) + 2 * p(1, 1) + 2 * p(0, 2) + p(-1, 2) + p(1, 2);
  // Points can reach 12, hence the cap. A king on g1 behind f2, g2 and h2 has 4 + 2 + 2 = 8, a
  // deficit of -2; with the h-pawn on h3 it is -3.
  return std::min(points - 10, 0);
}

ScorePair KingSafety(const Squares& q, const Reference& ref) {
  if (ref.endGame) return {0, 0};
  ScorePair p{0, 0};
  for (Colour colour : {kWhite, kBlack}) {
    const int sign = colour == kWhite ? 1 : -1;
    int kf = 0;
    for (int f = 0; f < 8; ++f)
      for (int r = 0; r < 8; ++r)
        if (q.At(f, r) == (kKing | colour)) kf = f;
    bool ownPawnOnFile = false;
    for (int r = 0; r < 8; ++r) ownPawnOnFile |= q.At(kf, r) == (kPawn | colour);
    const int enemy = Opponent(colour);
    // An own pawn anywhere on the king's file, even behind the king, prevents this penalty, and so
    // does an enemy without queens and rooks.
    if (!ownPawnOnFile && q.Count(kQueen | enemy) + q.Count(kRook | enemy) > 0)
      p = {p.mg - sign * q.W(kParamKingOpen), p.eg - sign * q.W(kParamKingOpenEG)};
    const int deficit = Deficit(q, colour);
    p = {p.mg + sign * deficit * q.W(kParamPawnCov), p.eg + sign * deficit * q.W(kParamPawnCovEG)};
  }
  return p;
}

Reference Evaluate(const CPosition& b, const CEvalWeights& weights) {
  const Squares q{b, weights};
  Reference ref;
  ref.endGame = q.Pieces(kWhite) <= 2 || q.Pieces(kBlack) <= 2;
  // The full set of pieces gives 20 + 20 + 24 = 64; the cap matters once promotions add more.
  ref.phase = std::min(64, 10 * (q.Count(kWhiteQueen) + q.Count(kBlackQueen)) +
                               5 * (q.Count(kWhiteRook) + q.Count(kBlackRook)) +
                               3 * (q.Count(kWhiteKnight) + q.Count(kWhiteBishop) + q.Count(kBlackKnight) +
                                    q.Count(kBlackBishop)));
  ref.material = Material(q, ref);
  ref.pawns = Pawns(q, ref);
  ref.development = Development(q, ref);
  if (q.Count(kWhiteBishop) + q.Count(kBlackBishop) > 0) {
    const int mob = Mobility(q, kWhiteBishop, kDiagonals, 4, false) - Mobility(q, kBlackBishop, kDiagonals, 4, false);
    ref.bishopMobility = {q.W(kParamBishopMobility) * mob, q.W(kParamBishopMobilityEG) * mob};
  }
  ref.rooks = Rooks(q, ref);
  const int queens = Mobility(q, kWhiteQueen, kAll, 8, true) - Mobility(q, kBlackQueen, kAll, 8, true);
  ref.queenMobility = {q.W(kParamQueenMob) * queens, q.W(kParamQueenMobEG) * queens};
  ref.kingSafety = KingSafety(q, ref);
  const ScorePair terms[] = {ref.material, ref.pawns, ref.development, ref.bishopMobility,
                             ref.rooks, ref.queenMobility, ref.kingSafety};
  // The piece-square totals come from the position itself, so this reference does not check them
  // independently.
  int mg = b.MgTotal(), eg = b.EgTotal();
  for (const ScorePair& t : terms) mg += t.mg, eg += t.eg;
  // Phase 64 takes the middlegame sum alone and phase 0 the endgame sum alone. The division
  // truncates, so it must be done once on the full sum, not per term.
  ref.score = (mg * ref.phase + eg * (64 - ref.phase)) / 64;
  return ref;
}

class ReferenceEvaluation : public DefaultEvalTest {
 protected:
  void ExpectSame(const std::vector<std::string>& fens) {
    // One board serves the whole list, so whatever the evaluator keeps from one position is still
    // there for the next.
    auto board = std::make_unique<EvalBoard>(weights_);
    for (const std::string& fen : fens) {
      SCOPED_TRACE(fen);
      board->position.SetupFromFen(fen.c_str());
      const int score = board->evaluator.EvaluateTapered(board->position);
      const Reference ref = Evaluate(board->position, weights_);
      const struct {
        const char* name;
        ScorePair engine, expected;
      } terms[] = {{"material", board->evaluator.terms[kMaterialTerm], ref.material},
                   {"pawns", board->evaluator.terms[kPawnTerm], ref.pawns},
                   {"development", board->evaluator.terms[kDevelopmentTerm], ref.development},
                   {"bishop mobility", board->evaluator.terms[kBishopMobilityTerm], ref.bishopMobility},
                   {"rooks", board->evaluator.terms[kRookTerm], ref.rooks},
                   {"queen mobility", board->evaluator.terms[kQueenMobilityTerm], ref.queenMobility},
                   {"king safety", board->evaluator.terms[kKingSafetyTerm], ref.kingSafety}};
      // Terms are compared before the score, so a mismatch is reported under the name of its term.
      // ASSERT_EQ leaves this helper at the first difference.
      for (const auto& term : terms) {
        ASSERT_EQ(term.engine.mg, term.expected.mg) << term.name;
        ASSERT_EQ(term.engine.eg, term.expected.eg) << term.name;
      }
      ASSERT_EQ(board->evaluator.phase, ref.phase);
      ASSERT_EQ(board->evaluator.endGame, ref.endGame);
      for (int kind = 0; kind < 3; ++kind)
        for (int f = 0; f < 8; ++f) ASSERT_EQ(board->evaluator.filePawnFlags[kind][f], ref.flags[kind][f]);
      ASSERT_EQ(score, ref.score);
    }
  }
  // Weights that make every rule show, including those at 0 by default.
  void UseNonZeroWeights() {
    // Spreads the weights over -11 to 12 with mixed signs: i = 20 gives 2 - 11 + 1 = -8. Weights
    // below kParamBishopPair and from kParamPsqBase on are left alone.
    for (int i = kParamBishopPair; i < kParamPsqBase; ++i)
      weights_.Set(i, static_cast<int16_t>((i * 7) % 23 - 11 + (i % 2 ? 0 : 1)));
    // Opposite signs make the two phases react differently: as h falls, the middlegame factor
    // shrinks and the endgame factor grows.
    weights_.Set(kParamDevelopAdvance, 1);
    weights_.Set(kParamDevelopAdvanceEG, -1);
    // The engine takes the passed-pawn bonus from a built table while the reference reads the
    // weights directly, so the table must be rebuilt after the last Set.
    weights_.SelectLevel(1);
  }
};

TEST_F(ReferenceEvaluation, DefaultWeights) {
  ExpectSame(eval_test::SuiteFens());
  ExpectSame(eval_test::PlayoutFens(300, 515));
}

TEST_F(ReferenceEvaluation, NonZeroWeights) {
  // This has to run before ExpectSame, which builds its board from weights_ on each call.
  UseNonZeroWeights();
  ExpectSame(eval_test::SuiteFens());
  ExpectSame(eval_test::PlayoutFens(300, 616));
}

}  // namespace
