// Static evaluation: the three levels and the terms of the tapered levels,
// every score White minus Black in centipawns.
#include "board/board.h"
#include "eval/eval_internal.h"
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

constexpr int kRowStep = 16;  // one row towards rank 8

constexpr int Cell(int column, int row) { return CellAt(row, column); }
constexpr int kFileD = 3, kFileE = 4, kFileH = 7;

inline int Pieces(const CBoard& b, int colour) {
  return b.ListCount(colour, kListKnight) + b.ListCount(colour, kListBishop) + b.ListCount(colour, kListRook) +
         b.ListCount(colour, kListQueen);
}

inline int CountDifference(const CBoard& b, int listKind) {
  return b.ListCount(kWhite, listKind) - b.ListCount(kBlack, listKind);
}

inline bool IsEndGame(const CBoard& b) {
  return Pieces(b, kWhite) <= kEndGamePieces || Pieces(b, kBlack) <= kEndGamePieces;
}

// White pawns on d- and e-file cells of ranks 2-7 blocked by a black pawn.
int LockedCentrePawns(const CBoard& b) {
  int locked = 0;
  for (int file : {kFileD, kFileE})
    for (int row = 1; row <= 6; ++row) {
      const int cell = Cell(file, row);
      locked += b.cells[cell] == kWhitePawn && b.cells[cell + kRowStep] == kBlackPawn;
    }
  return locked;
}

// Cells a bishop passes over: the empty part of its diagonal reach.
inline int BishopMobility(int cell, const OccupancySets& sets) {
  return CountSquares(DiagonalReach(SquareOfCell(cell), sets.occupied) & ~sets.occupied);
}

// Reachable cells of a rook or queen: the empty run of each line plus the
// cell at its end when an enemy piece stands there.
inline int SliderMobility(SquareSet reach, const OccupancySets& sets, SquareSet enemy) {
  return CountSquares(reach & (~sets.occupied | enemy));
}

// A side's development score: negative for pieces still to bring out.
int DevelopmentScore(const CBoard& b, int colour) {
  const bool white = colour == kWhite;
  const int back = white ? 0 : 7, second = white ? 1 : 6, third = white ? 2 : 5;
  const int pawn = kPawn | colour, knight = kKnight | colour, bishop = kBishop | colour;
  const int* cells = b.cells;

  int score = 1 + (b.sideToMove == colour) - Pieces(b, colour);
  score -= (cells[Cell(1, back)] == knight) + (cells[Cell(6, back)] == knight);
  score -= (cells[Cell(2, back)] == bishop) + (cells[Cell(5, back)] == bishop);

  // A castled king with its pawn shelter still in place.
  const int king = b.KingCell(colour);
  if (king == Cell(6, back) || king == Cell(7, back)) {
    score += cells[Cell(6, second)] == pawn && (cells[Cell(7, second)] == pawn || cells[Cell(7, third)] == pawn);
  } else if (king == Cell(0, back) || king == Cell(1, back)) {
    score += cells[Cell(1, second)] == pawn && (cells[Cell(0, second)] == pawn || cells[Cell(0, third)] == pawn);
  }

  // Centre pawns: moved ones count, unmoved ones shut in by a piece in front cost.
  for (int file : {kFileE, kFileD}) {
    const bool home = cells[Cell(file, second)] == pawn;
    score += !home;
    score -= home && cells[Cell(file, third)] != kEmpty;
  }
  return score;
}

// The shelter deficit of a king (never positive): pawn points in front of it
// against a full shield of 10, or -10 when the king has left its home rows.
int ShieldDeficit(const CBoard& b, int colour) {
  constexpr int kFullShield = 10;
  const int king = b.KingCell(colour);
  const int row = RowOfCell(king);
  const bool white = colour == kWhite;
  if (white ? row > 2 : row < 5) return -kFullShield;

  const int pawn = kPawn | colour;
  const int forward = white ? 1 : -1;
  const int* cells = b.cells;
  auto pawnAt = [&](int rows, int columns) { return cells[king + forward * rows * kRowStep + columns] == pawn; };

  int points;
  const int column = ColumnOfCell(king);
  if (column == 0) {
    points = 4 * pawnAt(1, 0) + 4 * pawnAt(1, 1) + 2 * pawnAt(2, 0) + 2 * pawnAt(2, 1);
  } else if (column == kFileH) {
    points = 4 * pawnAt(1, 0) + 4 * pawnAt(1, -1) + 2 * pawnAt(2, 0) + 2 * pawnAt(2, -1);
  } else {
    points = 4 * pawnAt(1, 0) + 2 * pawnAt(1, -1) + 2 * pawnAt(1, 1) + 2 * pawnAt(2, 0) + pawnAt(2, -1) +
             pawnAt(2, 1);
  }
  return points - kFullShield < 0 ? points - kFullShield : 0;
}

}  // namespace

int CBoard::Evaluate() {
  switch (currentEvalLevel) {
    case 0:
      return EvaluateLevel0();
    case 1:
      return EvaluateLevel1();
    default:
      return EvaluateLevel2();
  }
}

int CBoard::EvaluateLevel0() {
  endGame = IsEndGame(*this);
  int score = endGame ? egTotal : mgTotal;
  for (int kind = kListPawn; kind <= kListQueen; ++kind) score += kLevel0Values[kind] * CountDifference(*this, kind);
  return score;
}

int CBoard::EvaluateLevel1() {
  evalOccupancy = {occupiedSquares, colourSquares[kWhite & 1], colourSquares[kBlack & 1]};
  EvalMaterial();
  EvalPawns();
  EvalDevelopment();
  EvalBishopMobility();
  EvalRooks();
  EvalQueenMobility();
  EvalKingSafety();
  const int mg = mgTotal + material.mg + pawns.mg + development.mg + bishopMobility.mg + rooks.mg + queenMobility.mg +
                 kingSafety.mg;
  const int eg = egTotal + material.eg + pawns.eg + development.eg + bishopMobility.eg + rooks.eg + queenMobility.eg +
                 kingSafety.eg;
  // Integer division truncates toward zero, so equal and opposite sums stay opposite.
  return (mg * phase + eg * (kFullPhase - phase)) / kFullPhase;
}

int CBoard::EvaluateLevel2() { return EvaluateLevel1(); }

void CBoard::EvalMaterial() {
  endGame = IsEndGame(*this);

  const int queens = ListCount(kWhite, kListQueen) + ListCount(kBlack, kListQueen);
  const int rooksOnBoard = ListCount(kWhite, kListRook) + ListCount(kBlack, kListRook);
  const int minors = ListCount(kWhite, kListKnight) + ListCount(kWhite, kListBishop) +
                     ListCount(kBlack, kListKnight) + ListCount(kBlack, kListBishop);
  phase = kPhaseQueen * queens + kPhaseRook * rooksOnBoard + kPhaseMinor * minors;
  if (phase > kFullPhase) phase = kFullPhase;

  const int whitePawns = ListCount(kWhite, kListPawn), blackPawns = ListCount(kBlack, kListPawn);
  const bool open =
      !endGame && whitePawns <= kOpenPawnLimit && blackPawns <= kOpenPawnLimit && LockedCentrePawns(*this) == 0;

  const int dP = CountDifference(*this, kListPawn), dN = CountDifference(*this, kListKnight);
  const int dB = CountDifference(*this, kListBishop), dR = CountDifference(*this, kListRook);
  const int dQ = CountDifference(*this, kListQueen);
  const int bishopPairs = ListCount(kWhite, kListBishop) / 2 - ListCount(kBlack, kListBishop) / 2;

  const int32_t* mgValue = &MaterialWeights[0];
  const int32_t* egValue = &MaterialWeights[5];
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
  material = {mg, eg};
}

void CBoard::EvalDevelopment() {
  development = {0, 0};
  if (endGame) return;
  int white = DevelopmentScore(*this, kWhite);
  int black = DevelopmentScore(*this, kBlack);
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

void CBoard::EvalBishopMobility() {
  bishopMobility = {0, 0};
  const int whiteCount = ListCount(kWhite, kListBishop), blackCount = ListCount(kBlack, kListBishop);
  if (whiteCount == 0 && blackCount == 0) return;

  int reach[2] = {0, 0};  // [0] White, [1] Black
  for (int side = 0; side < 2; ++side) {
    const int colour = side == 0 ? kWhite : kBlack;
    const int32_t* list = PieceList(colour, kListBishop);
    const int count = side == 0 ? whiteCount : blackCount;
    for (int i = 0; i < count; ++i) reach[side] += BishopMobility(list[i], evalOccupancy);
  }
  const int difference = reach[0] - reach[1];
  bishopMobility = {Weight(kParamBishopMobility) * difference, Weight(kParamBishopMobilityEG) * difference};
}

void CBoard::EvalRooks() {
  rooks = {0, 0};
  const int whiteCount = ListCount(kWhite, kListRook), blackCount = ListCount(kBlack, kListRook);
  if (whiteCount == 0 && blackCount == 0) return;

  int mg = 0, eg = 0, mobility = 0;
  const int32_t* white = PieceList(kWhite, kListRook);
  const int whiteKing = KingCell(kWhite);
  for (int i = 0; i < whiteCount; ++i) {
    const int cell = white[i];
    const int file = ColumnOfCell(cell);
    if (filePawnFlags[0][file]) {
      mg += Weight(kParamOpenFile);
      eg += Weight(kParamOpenFileEG);
    } else if (filePawnFlags[2][file]) {
      mg += Weight(kParamSemiOpenFile);
      eg += Weight(kParamSemiOpenFileEG);
    } else if ((cell == kCellH1 && (whiteKing == kCellG1 || whiteKing == kCellF1)) ||
               (cell == kCellA1 && (whiteKing == kCellB1 || whiteKing == kCellC1))) {
      // Shut in its corner by its own uncastled king.
      mg -= Weight(kParamRookTrap);
      eg -= Weight(kParamRookTrapEG);
    }
    if (RowOfCell(cell) == 6) {
      mg += Weight(kParamSevenRank);
      eg += Weight(kParamSevenRankEG);
    }
    mobility += SliderMobility(OrthogonalReach(SquareOfCell(cell), evalOccupancy.occupied), evalOccupancy,
                               evalOccupancy.black);
  }

  const int32_t* black = PieceList(kBlack, kListRook);
  const int blackKing = KingCell(kBlack);
  for (int i = 0; i < blackCount; ++i) {
    const int cell = black[i];
    const int file = ColumnOfCell(cell);
    if (filePawnFlags[0][file]) {
      mg -= Weight(kParamOpenFile);
      eg -= Weight(kParamOpenFileEG);
    } else if (filePawnFlags[1][file]) {
      mg -= Weight(kParamSemiOpenFile);
      eg -= Weight(kParamSemiOpenFileEG);
    } else if ((cell == kCellH8 && (blackKing == kCellG8 || blackKing == kCellF8)) ||
               (cell == kCellA8 && (blackKing == kCellB8 || blackKing == kCellC8))) {
      mg += Weight(kParamRookTrap);
      eg += Weight(kParamRookTrapEG);
    }
    if (RowOfCell(cell) == 1) {
      mg -= Weight(kParamSevenRank);
      eg -= Weight(kParamSevenRankEG);
    }
    mobility -= SliderMobility(OrthogonalReach(SquareOfCell(cell), evalOccupancy.occupied), evalOccupancy,
                               evalOccupancy.white);
  }

  rooks = {mg + Weight(kParamRookMob) * mobility, eg + Weight(kParamRookMobEG) * mobility};
}

void CBoard::EvalQueenMobility() {
  int mobility = 0;
  const SquareSet occupied = evalOccupancy.occupied;
  auto reach = [occupied](int cell) {
    const int square = SquareOfCell(cell);
    return DiagonalReach(square, occupied) | OrthogonalReach(square, occupied);
  };
  const int32_t* white = PieceList(kWhite, kListQueen);
  for (int i = 0, n = ListCount(kWhite, kListQueen); i < n; ++i)
    mobility += SliderMobility(reach(white[i]), evalOccupancy, evalOccupancy.black);
  const int32_t* black = PieceList(kBlack, kListQueen);
  for (int i = 0, n = ListCount(kBlack, kListQueen); i < n; ++i)
    mobility -= SliderMobility(reach(black[i]), evalOccupancy, evalOccupancy.white);
  queenMobility = {Weight(kParamQueenMob) * mobility, Weight(kParamQueenMobEG) * mobility};
}

void CBoard::EvalKingSafety() {
  kingSafety = {0, 0};
  if (endGame) return;

  int mg = 0, eg = 0;
  // A king on a file without an own pawn, facing heavy pieces.
  const int whiteFile = ColumnOfCell(KingCell(kWhite));
  if ((filePawnFlags[0][whiteFile] || filePawnFlags[2][whiteFile]) &&
      ListCount(kBlack, kListQueen) + ListCount(kBlack, kListRook) > 0) {
    mg -= Weight(kParamKingOpen);
    eg -= Weight(kParamKingOpenEG);
  }
  const int blackFile = ColumnOfCell(KingCell(kBlack));
  if ((filePawnFlags[0][blackFile] || filePawnFlags[1][blackFile]) &&
      ListCount(kWhite, kListQueen) + ListCount(kWhite, kListRook) > 0) {
    mg += Weight(kParamKingOpen);
    eg += Weight(kParamKingOpenEG);
  }

  const int deficit = ShieldDeficit(*this, kWhite) - ShieldDeficit(*this, kBlack);
  mg += deficit * Weight(kParamPawnCov);
  eg += deficit * Weight(kParamPawnCovEG);
  kingSafety = {mg, eg};
}
