// Static evaluation: the three levels and the terms of the tapered levels,
// every score White minus Black in centipawns.
#include <array>
#include <cstdlib>

#include "board/slider_reach.h"
#include "board/square_sets.h"
#include "eval/evaluator.h"
#include "eval/params.h"

namespace {

// Level-0 piece values: pawn, knight, bishop, rook, queen.
constexpr int kLevel0Values[kListKinds] = {100, 320, 330, 500, 900};
// At most this many pieces (knights to queens) left to a side means an end game.
constexpr int kEndGamePieces = 2;
constexpr int kFullPhase = 64;
constexpr int kPhaseQueen = 10, kPhaseRook = 5, kPhaseMinor = 3;
// A side with at most this many pawns can open the position.
constexpr int kOpenPawnLimit = 6;

constexpr Cell CellOn(int column, int row) { return CellAt(row, column); }
constexpr int kFileD = 3, kFileE = 4;

inline int Pieces(const CPosition& b, Colour colour) {
  return b.ListCount(colour, kListKnight) + b.ListCount(colour, kListBishop) + b.ListCount(colour, kListRook) +
         b.ListCount(colour, kListQueen);
}

inline int CountDifference(const CPosition& b, int listKind) {
  return b.ListCount(kWhite, listKind) - b.ListCount(kBlack, listKind);
}

inline bool IsEndGame(const CPosition& b) {
  return Pieces(b, kWhite) <= kEndGamePieces || Pieces(b, kBlack) <= kEndGamePieces;
}

// White pawns on d- and e-file cells of ranks 2-7 blocked by a black pawn.
int LockedCentrePawns(const CPosition& b) {
  constexpr SquareSet kCentreFilesRanks2To7 = 0x0018181818181800ULL;
  return CountSquares(b.PawnSquares(kWhite) & (b.PawnSquares(kBlack) >> 8) & kCentreFilesRanks2To7);
}

// Cells a bishop passes over: the empty part of its diagonal reach.
inline int BishopMobility(const CPosition& b, SquareSet reach) { return CountSquares(reach & ~b.Occupied()); }

// Reachable cells of a rook or queen: the empty run of each line plus the
// cell at its end when an enemy piece stands there.
inline int SliderMobility(const CPosition& b, SquareSet reach, Colour enemy) {
  return CountSquares(reach & (~b.Occupied() | b.ColourSquares(enemy)));
}

// A side's development score: negative for pieces still to bring out.
int DevelopmentScore(const CPosition& b, Colour colour) {
  const bool white = colour == kWhite;
  const int back = white ? 0 : 7, second = white ? 1 : 6, third = white ? 2 : 5;
  const int pawn = kPawn | colour, knight = kKnight | colour, bishop = kBishop | colour;
  const int* cells = b.Cells();

  int score = 1 + (b.SideToMove() == colour) - Pieces(b, colour);
  score -= (cells[CellOn(1, back)] == knight) + (cells[CellOn(6, back)] == knight);
  score -= (cells[CellOn(2, back)] == bishop) + (cells[CellOn(5, back)] == bishop);

  // A castled king with its pawn shelter still in place.
  const Cell king = b.KingCell(colour);
  if (king == CellOn(6, back) || king == CellOn(7, back)) {
    score += cells[CellOn(6, second)] == pawn && (cells[CellOn(7, second)] == pawn || cells[CellOn(7, third)] == pawn);
  } else if (king == CellOn(0, back) || king == CellOn(1, back)) {
    score += cells[CellOn(1, second)] == pawn && (cells[CellOn(0, second)] == pawn || cells[CellOn(0, third)] == pawn);
  }

  // Centre pawns: moved ones count, unmoved ones shut in by a piece in front cost.
  for (int file : {kFileE, kFileD}) {
    const bool home = cells[CellOn(file, second)] == pawn;
    score += !home;
    score -= home && cells[CellOn(file, third)] != kEmpty;
  }
  return score;
}

// The squares of a king's pawn shield, by the points a pawn there is worth:
// four straight in front, two beside that and two rows ahead, one on the
// diagonals two rows ahead; on an edge file the two files present count four
// on the first row and two on the second. By [colour & 1][king's square].
struct ShieldSquares {
  SquareSet four = 0, two = 0, one = 0;
};
constexpr std::array<std::array<ShieldSquares, 64>, 2> BuildShieldSquares() {
  std::array<std::array<ShieldSquares, 64>, 2> t{};
  for (int block = 0; block < 2; ++block) {
    const int forward = block == (kWhite & 1) ? 1 : -1;
    for (int square = 0; square < 64; ++square) {
      const int row = square / 8, column = square % 8;
      auto at = [&](int rows, int columns) -> SquareSet {
        const int r = row + forward * rows, c = column + columns;
        return r < 0 || r > 7 || c < 0 || c > 7 ? 0 : SquareSet{1} << (r * 8 + c);
      };
      ShieldSquares& shield = t[block][square];
      if (column == 0) {
        shield = {at(1, 0) | at(1, 1), at(2, 0) | at(2, 1), 0};
      } else if (column == 7) {
        shield = {at(1, 0) | at(1, -1), at(2, 0) | at(2, -1), 0};
      } else {
        shield = {at(1, 0), at(1, -1) | at(1, 1) | at(2, 0), at(2, -1) | at(2, 1)};
      }
    }
  }
  return t;
}
inline constexpr std::array<std::array<ShieldSquares, 64>, 2> kShieldSquares = BuildShieldSquares();

// The shelter deficit of a king (never positive): pawn points in front of it
// against a full shield of 10, or -10 when the king has left its home rows.
int ShieldDeficit(const CPosition& b, Colour colour) {
  constexpr int kFullShield = 10;
  const Cell king = b.KingCell(colour);
  const int row = RowOfCell(king);
  // A side set up without a king has no shelter either.
  if (king == 0 || (colour == kWhite ? row > 2 : row < 5)) return -kFullShield;
  const ShieldSquares& shield = kShieldSquares[colour & 1][SquareOfCell(king)];
  const SquareSet pawns = b.PawnSquares(colour);
  const int points =
      4 * CountSquares(pawns & shield.four) + 2 * CountSquares(pawns & shield.two) + CountSquares(pawns & shield.one);
  return points - kFullShield < 0 ? points - kFullShield : 0;
}

// One colour's rooks, scored for that colour: open and half-open files, a
// rook shut in its corner by its own uncastled king, the seventh rank, and the
// cells the rooks reach.
struct SideRooks {
  int mg = 0, eg = 0, mobility = 0;
};

// One body for both colours; the colour is a template argument so that its
// cells and flags are constants in the code as they were written out by hand.
template <Colour colour>
SideRooks ScoreRooks(const CPosition& b, const SliderReach& reach, const int32_t (&flags)[3][8],
                     const CEvalWeights& w) {
  constexpr bool white = colour == kWhite;
  constexpr int back = white ? 0 : 7, seventh = white ? 6 : 1;
  constexpr int halfOpenFlag = white ? kBlackOnlyFlag : kWhiteOnlyFlag;
  constexpr int kingCorner = CellOn(7, back), queenCorner = CellOn(0, back);
  const Cell king = b.KingCell(colour);
  SideRooks side;
  const int32_t* list = b.PieceList(colour, kListRook);
  const SquareSet* sets = reach.Of(colour, kListRook);
  for (int i = 0, n = b.ListCount(colour, kListRook); i < n; ++i) {
    const int cell = list[i];
    const int file = ColumnOfCell(cell);
    if (flags[kNoPawnFlag][file]) {
      side.mg += w.Value(kParamOpenFile);
      side.eg += w.Value(kParamOpenFileEG);
    } else if (flags[halfOpenFlag][file]) {
      side.mg += w.Value(kParamSemiOpenFile);
      side.eg += w.Value(kParamSemiOpenFileEG);
    } else if ((cell == kingCorner && (king == CellOn(6, back) || king == CellOn(5, back))) ||
               (cell == queenCorner && (king == CellOn(1, back) || king == CellOn(2, back)))) {
      side.mg -= w.Value(kParamRookTrap);
      side.eg -= w.Value(kParamRookTrapEG);
    }
    if (RowOfCell(cell) == seventh) {
      side.mg += w.Value(kParamSevenRank);
      side.eg += w.Value(kParamSevenRankEG);
    }
    side.mobility += SliderMobility(b, sets[i], Opponent(colour));
  }
  return side;
}

// 1 when `colour`'s king stands on a file without a pawn of its own while the
// opponent still has a queen or a rook, else 0.
template <Colour colour>
int KingFileExposed(const CPosition& b, const int32_t (&flags)[3][8]) {
  const int file = ColumnOfCell(b.KingCell(colour));
  constexpr int enemyOnlyFlag = colour == kWhite ? kBlackOnlyFlag : kWhiteOnlyFlag;
  constexpr Colour enemy = Opponent(colour);
  return (flags[kNoPawnFlag][file] || flags[enemyOnlyFlag][file]) &&
         b.ListCount(enemy, kListQueen) + b.ListCount(enemy, kListRook) > 0;
}

// The running totals are part of the score only when they were summed from
// these weights' table; the checked builds stop at any other.
inline void CheckTotalsTable(const CPosition& position, const CEvalWeights& weights) {
#ifdef QUILLMARE_CHECK_INVARIANTS
  if (position.PieceSquareValues() != &weights.PieceSquare()) std::abort();
#else
  (void)position;
  (void)weights;
#endif
}

// What a term holds before it is computed, in the checked builds: a term that
// is never computed then stops the evaluation instead of counting as 0.
constexpr ScorePair kUncomputedTerm = {INT32_MIN, INT32_MIN};

}  // namespace

void CEvaluator::UseWeights(const CEvalWeights& weights) {
  weights_ = &weights;
  // The cached pawn terms were scored under the other weights' count.
  lastPawnGeneration = 0;
  pawnCache.Forget();
}

int CEvaluator::Evaluate(const CPosition& position) {
  if (!weights_->Tapered()) return EvaluateLevel0(position);
  return EvaluateTapered(position, SliderReach(position));
}

int CEvaluator::Evaluate(const CPosition& position, const SliderReach& reach) {
  if (!weights_->Tapered()) return EvaluateLevel0(position);
  return EvaluateTapered(position, reach);
}

int CEvaluator::EvaluateLevel0(const CPosition& position) {
  CheckTotalsTable(position, *weights_);
  endGame = IsEndGame(position);
  int score = endGame ? position.EgTotal() : position.MgTotal();
  for (int kind = kListPawn; kind <= kListQueen; ++kind) score += kLevel0Values[kind] * CountDifference(position, kind);
  return score;
}

int CEvaluator::EvaluateTapered(const CPosition& position) { return EvaluateTapered(position, SliderReach(position)); }

int CEvaluator::EvaluateTapered(const CPosition& position, const SliderReach& reach) {
  CheckTotalsTable(position, *weights_);
#ifdef QUILLMARE_CHECK_INVARIANTS
  for (ScorePair& term : terms) term = kUncomputedTerm;
#endif
  EvalMaterial(position);
  EvalPawns(position);
  EvalDevelopment(position);
  EvalBishopMobility(position, reach);
  EvalRooks(position, reach);
  EvalQueenMobility(position, reach);
  EvalKingSafety(position);
  int mg = position.MgTotal(), eg = position.EgTotal();
  for (const ScorePair& term : terms) {
#ifdef QUILLMARE_CHECK_INVARIANTS
    if (term.mg == kUncomputedTerm.mg && term.eg == kUncomputedTerm.eg) std::abort();
#endif
    mg += term.mg;
    eg += term.eg;
  }
  // Integer division truncates toward zero, so equal and opposite sums stay opposite.
  return (mg * phase + eg * (kFullPhase - phase)) / kFullPhase;
}

void CEvaluator::EvalMaterial(const CPosition& position) {
  endGame = IsEndGame(position);

  const int queens = position.ListCount(kWhite, kListQueen) + position.ListCount(kBlack, kListQueen);
  const int rooksOnBoard = position.ListCount(kWhite, kListRook) + position.ListCount(kBlack, kListRook);
  const int minors = position.ListCount(kWhite, kListKnight) + position.ListCount(kWhite, kListBishop) +
                     position.ListCount(kBlack, kListKnight) + position.ListCount(kBlack, kListBishop);
  phase = kPhaseQueen * queens + kPhaseRook * rooksOnBoard + kPhaseMinor * minors;
  if (phase > kFullPhase) phase = kFullPhase;

  const int whitePawns = position.ListCount(kWhite, kListPawn), blackPawns = position.ListCount(kBlack, kListPawn);
  const bool open =
      !endGame && whitePawns <= kOpenPawnLimit && blackPawns <= kOpenPawnLimit && LockedCentrePawns(position) == 0;

  const int dP = CountDifference(position, kListPawn), dN = CountDifference(position, kListKnight);
  const int dB = CountDifference(position, kListBishop), dR = CountDifference(position, kListRook);
  const int dQ = CountDifference(position, kListQueen);
  const int bishopPairs = position.ListCount(kWhite, kListBishop) / 2 - position.ListCount(kBlack, kListBishop) / 2;

  const int32_t* mgValue = weights_->MaterialValues();
  const int32_t* egValue = mgValue + 5;
  int mg = mgValue[0] * dP + mgValue[1] * dN + mgValue[2] * dB + mgValue[3] * dR + mgValue[4] * dQ +
           Weight(kParamBishopPair) * bishopPairs;
  int eg = egValue[0] * dP + egValue[1] * dN + egValue[2] * dB + egValue[3] * dR + egValue[4] * dQ +
           Weight(kParamBishopPairEG) * bishopPairs;

  // Unbalanced material: queen against rooks, rook against minor pieces.
  if (dQ * dR < 0) {
    mg += Weight(kParamQRR) * dQ;
    eg += Weight(kParamQRREG) * dQ;
  }
  if ((dB + dN) * dR < 0) {
    mg += Weight(kParamRM) * dR;
    eg += Weight(kParamRMEG) * dR;
  }
  if (open) {
    mg += Weight(kParamBishopWO) * dB;
    eg += Weight(kParamBishopWOEG) * dB;
  }

  // A lone minor piece without pawns cannot win.
  if (phase == kPhaseMinor && whitePawns == 0 && blackPawns == 0) mg = eg = 0;
  terms[kMaterialTerm] = {mg, eg};
}

void CEvaluator::EvalDevelopment(const CPosition& position) {
  ScorePair& development = terms[kDevelopmentTerm];
  development = {0, 0};
  if (endGame) return;
  int white = DevelopmentScore(position, kWhite);
  int black = DevelopmentScore(position, kBlack);
  if (white > 0) white = 0;
  if (black > 0) black = 0;
  if (white == black) return;

  const int better = white > black ? white : black;
  const int difference = white - black;
  const int mgFactor = Weight(kParamDevelopAdvance) * better + Weight(kParamDevelopFactor);
  const int egFactor = Weight(kParamDevelopAdvanceEG) * better + Weight(kParamDevelopFactorEG);
  development.mg = mgFactor > 0 ? difference * mgFactor : 0;
  development.eg = egFactor > 0 ? difference * egFactor : 0;
}

void CEvaluator::EvalBishopMobility(const CPosition& position) { EvalBishopMobility(position, SliderReach(position)); }

void CEvaluator::EvalBishopMobility(const CPosition& position, const SliderReach& reach) {
  ScorePair& bishopMobility = terms[kBishopMobilityTerm];
  bishopMobility = {0, 0};
  const int whiteCount = position.ListCount(kWhite, kListBishop), blackCount = position.ListCount(kBlack, kListBishop);
  if (whiteCount == 0 && blackCount == 0) return;

  int passed[2] = {0, 0};  // [0] White, [1] Black
  for (int side = 0; side < 2; ++side) {
    const Colour colour = side == 0 ? kWhite : kBlack;
    const SquareSet* sets = reach.Of(colour, kListBishop);
    const int count = side == 0 ? whiteCount : blackCount;
    for (int i = 0; i < count; ++i) passed[side] += BishopMobility(position, sets[i]);
  }
  const int difference = passed[0] - passed[1];
  bishopMobility = {Weight(kParamBishopMobility) * difference, Weight(kParamBishopMobilityEG) * difference};
}

void CEvaluator::EvalRooks(const CPosition& position) { EvalRooks(position, SliderReach(position)); }

void CEvaluator::EvalRooks(const CPosition& position, const SliderReach& reach) {
  ScorePair& rooks = terms[kRookTerm];
  rooks = {0, 0};
  if (position.ListCount(kWhite, kListRook) == 0 && position.ListCount(kBlack, kListRook) == 0) return;
  const SideRooks white = ScoreRooks<kWhite>(position, reach, filePawnFlags, *weights_);
  const SideRooks black = ScoreRooks<kBlack>(position, reach, filePawnFlags, *weights_);
  const int mobility = white.mobility - black.mobility;
  rooks = {white.mg - black.mg + Weight(kParamRookMob) * mobility,
           white.eg - black.eg + Weight(kParamRookMobEG) * mobility};
}

void CEvaluator::EvalQueenMobility(const CPosition& position) { EvalQueenMobility(position, SliderReach(position)); }

void CEvaluator::EvalQueenMobility(const CPosition& position, const SliderReach& reach) {
  int mobility = 0;
  const SquareSet* white = reach.Of(kWhite, kListQueen);
  for (int i = 0, n = position.ListCount(kWhite, kListQueen); i < n; ++i)
    mobility += SliderMobility(position, white[i], kBlack);
  const SquareSet* black = reach.Of(kBlack, kListQueen);
  for (int i = 0, n = position.ListCount(kBlack, kListQueen); i < n; ++i)
    mobility -= SliderMobility(position, black[i], kWhite);
  terms[kQueenMobilityTerm] = {Weight(kParamQueenMob) * mobility, Weight(kParamQueenMobEG) * mobility};
}

void CEvaluator::EvalKingSafety(const CPosition& position) {
  ScorePair& kingSafety = terms[kKingSafetyTerm];
  kingSafety = {0, 0};
  if (endGame) return;

  int mg = 0, eg = 0;
  const int exposed =
      KingFileExposed<kBlack>(position, filePawnFlags) - KingFileExposed<kWhite>(position, filePawnFlags);
  mg += exposed * Weight(kParamKingOpen);
  eg += exposed * Weight(kParamKingOpenEG);

  const int deficit = ShieldDeficit(position, kWhite) - ShieldDeficit(position, kBlack);
  mg += deficit * Weight(kParamPawnCov);
  eg += deficit * Weight(kParamPawnCovEG);
  kingSafety = {mg, eg};
}
