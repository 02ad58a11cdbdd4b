// What the evaluation does not know of the endings: too little material to
// win, and how to mate a bare king.
#include "eval/endgame.h"

#include <algorithm>
#include <cstdlib>

#include "board/geometry.h"

namespace {

// What a mating force against a bare king is worth before its placement.
constexpr int kBareKingWin = 1000;

// Chebyshev distance between two cells and a cell's distance from the centre.
int Distance(int a, int b) {
  return std::max(std::abs(RowOfCell(a) - RowOfCell(b)), std::abs(ColumnOfCell(a) - ColumnOfCell(b)));
}
int Manhattan(int a, int b) { return std::abs(RowOfCell(a) - RowOfCell(b)) + std::abs(ColumnOfCell(a) - ColumnOfCell(b)); }
int CentreDistance(int cell) {
  const int row = RowOfCell(cell), column = ColumnOfCell(cell);
  return std::max(3 - row, row - 4) + std::max(3 - column, column - 4);
}

struct Material {
  int pawns, knights, bishops, rooks, queens;
  int Minors() const { return knights + bishops; }
  int Value() const { return 3 * (knights + bishops) + 5 * rooks + 9 * queens; }
  bool BareKing() const { return pawns + knights + bishops + rooks + queens == 0; }
  // Enough to mate a bare king by force.
  bool CanMate() const { return pawns > 0 || queens > 0 || rooks > 0 || bishops >= 2 || (bishops >= 1 && knights >= 1); }
};

Material MaterialOf(const CPosition& position, Colour side) {
  return {position.ListCount(side, kListPawn), position.ListCount(side, kListKnight),
          position.ListCount(side, kListBishop), position.ListCount(side, kListRook),
          position.ListCount(side, kListQueen)};
}

// The bonus that drives a bare king to the edge (to the bishop's corner with
// bishop and knight) and brings the stronger king to it.
int MatingBonus(const CPosition& position, Colour strong, const Material& material) {
  const int loser = position.KingCell(Opponent(strong)), winner = position.KingCell(strong);
  int edge = 20 * CentreDistance(loser);
  if (material.bishops == 1 && material.knights >= 1 && material.rooks + material.queens == 0) {
    const int bishop = position.PieceList(strong, kListBishop)[0];
    const bool lightBishop = ((RowOfCell(bishop) + ColumnOfCell(bishop)) & 1) != 0;
    // Light squares: a8 and h1; dark squares: a1 and h8.
    const int cornerA = lightBishop ? CellAt(7, 0) : CellAt(0, 0), cornerB = lightBishop ? CellAt(0, 7) : CellAt(7, 7);
    edge = 30 * (14 - std::min(Manhattan(loser, cornerA), Manhattan(loser, cornerB)));
  }
  // The fewer squares the bare king can step to, the nearer the mate.
  int freeSquares = 0;
  for (int step : kKingSteps) {
    if (step == 0) break;
    const Cell to = AsCell(loser) + step;
    if (position.Cells()[to] == kEmpty && !position.IsAttacked(to, strong)) ++freeSquares;
  }
  return kBareKingWin + 100 * material.Value() + edge + 15 * (7 - Distance(loser, winner)) - 12 * freeSquares;
}

}  // namespace

// Knowledge the evaluation lacks, applied to its White-minus-Black score:
// too little material to win, and the bare-king mates.
int AdjustForEndgame(const CPosition& position, int score) {
  const Material white = MaterialOf(position, kWhite), black = MaterialOf(position, kBlack);
  if (white.pawns + black.pawns == 0) {
    if (!white.CanMate() && !black.CanMate()) {
      // Neither side can force mate; two knights or a minor each at most.
      return score / 32;
    }
    // Against a bare king only the material and the mating pattern count: the
    // evaluation's placement terms would drown the drive to the edge.
    if (black.BareKing() && white.CanMate()) return MatingBonus(position, kWhite, white);
    if (white.BareKing() && black.CanMate()) return -MatingBonus(position, kBlack, black);
  }
  // A side ahead without pawns needs more than a minor's worth to win.
  const bool whiteAhead = score > 0;
  const Material& ahead = whiteAhead ? white : black;
  const Material& behind = whiteAhead ? black : white;
  if (ahead.pawns == 0 && ahead.Value() - behind.Value() <= 3) return score / 4;
  return score;
}

bool IsBareKing(const CPosition& position, Colour side) {
  return PieceCount(position, side) + position.ListCount(side, kListPawn) == 0;
}

bool BareKingOnBoard(const CPosition& position) { return IsBareKing(position, kWhite) || IsBareKing(position, kBlack); }
