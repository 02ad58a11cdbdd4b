// Position construction, emptying the board and rebuilding the piece lists.
#include "board/position.h"

#include <cstdlib>
#include <cstring>

#include "board/geometry.h"
#include "board/keys.h"
#include "board/piece_index.h"

namespace {
constexpr int kAllRights = 15;
}  // namespace

Position::Position() {
  // The castling of standard chess until a set-up says otherwise.
  SetCastling(kCastlingRookStartColumn, kStandardKingCells);
  // No position yet, but every position field holds a defined value.
  ClearBoard();
}

namespace {

// The squares from `a` to `b` along their row, both included.
SquareSet RowSpan(int row, int columnA, int columnB) {
  SquareSet span = 0;
  const int low = columnA < columnB ? columnA : columnB, high = columnA < columnB ? columnB : columnA;
  for (int column = low; column <= high; ++column) span |= SquareBit(SquareAt(row, column));
  return span;
}

}  // namespace

void Position::SetCastling(const int rookColumns[kCastlingRights], const Cell kingCells[2]) {
  for (int& mask : CastleMask) mask = kAllRights;
  castlingKingCell[0] = kingCells[0];
  castlingKingCell[1] = kingCells[1];
  for (int right = 0; right < kCastlingRights; ++right) {
    const Colour side = ColourOfRight(right);
    const bool kingSide = IsKingSideRight(right);
    const int row = BackRow(side);
    const Cell king = kingCells[side & 1];
    const int kingColumn = ColumnOfCell(king), rookColumn = rookColumns[right] & 7;
    const int kingTo = kingSide ? kKingSideKingColumn : kQueenSideKingColumn;
    const int rookTo = kingSide ? kKingSideRookColumn : kQueenSideRookColumn;
    const Cell rook = CellAt(row, rookColumn);
    castlingRookCell[right] = rook;
    // Everything king and rook pass over or land on, themselves aside.
    const SquareSet own = SquareBit(SquareOfCell(king)) | SquareBit(SquareOfCell(rook));
    castlingEmptySquares[right] = (RowSpan(row, kingColumn, kingTo) | RowSpan(row, rookColumn, rookTo)) & ~own;
    // The squares between the king's cell and its arrival; the arrival
    // itself is tested after the move, as for any king move.
    castlingCrossedSquares[right] =
        RowSpan(row, kingColumn, kingTo) & ~SquareBit(SquareOfCell(king)) & ~SquareBit(SquareAt(row, kingTo));
    CastleMask[king] &= ~(side == kWhite ? kWhiteKingSideRight | kWhiteQueenSideRight
                                         : kBlackKingSideRight | kBlackQueenSideRight);
    CastleMask[rook] &= ~(1 << right);
  }
  for (int rights = 0; rights < kCastlingRightSets; ++rights) {
    uint64_t key = KeyTable[kCastlingKeyBase + rights];
    for (int right = 0; right < kCastlingRights; ++right) {
      const int column = ColumnOfCell(castlingRookCell[right]);
      if ((rights & (1 << right)) && column != kCastlingRookStartColumn[right])
        key ^= KeyTable[kCastlingFileKeyBase + 8 * right + column];
    }
    castlingKeys[rights] = key;
  }
}

CastlingRookJourney Position::CastlingRookOf(Cell kingTo) const {
  const int row = RowOfCell(kingTo);
  const bool kingSide = ColumnOfCell(kingTo) == kKingSideKingColumn;
  const int right = CastlingRightIndex(row == 0 ? kWhite : kBlack, kingSide);
  return {AsCell(castlingRookCell[right]), CellAt(row, kingSide ? kKingSideRookColumn : kQueenSideRookColumn)};
}

void Position::ClearBoard() {
  for (int& cell : cells) cell = kOffBoard;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) cells[CellOfSquare(s)] = kEmpty;
  for (int& slot : listSlots) slot = -1;
  std::memset(pieceLists, 0, sizeof pieceLists);
  std::memset(listCounts, 0, sizeof listCounts);
  mgTotal = 0;
  egTotal = 0;
  positionKey = 0;
  keyBias = 0;
  occupiedSquares = 0;
  colourSquares[0] = colourSquares[1] = 0;
  pawnSquares[0] = pawnSquares[1] = 0;
}

void Position::SeedKeyOfNothing() {
  positionKey = KeyTable[kEmptyPositionKeyBase + sideToMove];
  keyBias ^= positionKey;
}

namespace {

// Every man on the lists stands on a cell holding it, at its slot, with the
// list entries past the count cleared.
bool ListedMenStandOnTheirCells(const Position& p) {
  constexpr int kinds[kListKinds] = {kPawn, kKnight, kBishop, kRook, kQueen};
  for (Colour colour : {kWhite, kBlack}) {
    for (int kind = kListPawn; kind <= kListQueen; ++kind) {
      const int code = kinds[kind] | colour;
      const int count = p.ListCount(colour, kind);
      if (count < 0 || count > kListCapacity[kind]) return false;
      const int32_t* list = p.PieceList(colour, kind);
      for (int i = 0; i < count; ++i)
        if (p.Cells()[list[i]] != code || p.ListSlots()[list[i]] != i) return false;
      for (int i = count; i < kListCapacity[kind]; ++i)
        if (list[i] != 0) return false;
    }
  }
  return true;
}

}  // namespace

bool Position::IsConsistent() const {
  if (!ListedMenStandOnTheirCells(*this)) return false;
  uint64_t key = 0;
  int32_t mg = 0, eg = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    const Cell cell = CellOfSquare(s);
    const int code = cells[cell];
    if (code == kEmpty) continue;
    if (!IsPieceCode(code)) return false;
    key ^= PieceKey(code, s);
    mg += pieceSquareTable->values[PieceOrdinal(code)][s][0];
    eg += pieceSquareTable->values[PieceOrdinal(code)][s][1];
    if (KindOf(code) == kKing) {
      if (cells[KingCell(ColourOf(code))] != code) return false;  // some king of this colour is listed
      continue;
    }
    const int slot = listSlots[cell];
    const int count = listCounts[kPieceIndex.countIndex[code]];
    const bool listed =
        slot >= 0 && slot < count && pieceLists[kPieceIndex.listStart[code] + slot] == cell;
    if (!listed && count < kPieceIndex.capacity[code]) return false;
  }
  if (key != (positionKey ^ keyBias) || mg != mgTotal || eg != egTotal) return false;
  // The square sets say what the cells and the pawn lists say.
  const OccupancySets sets = ReadOccupancy(cells);
  if (sets.occupied != occupiedSquares || sets.white != colourSquares[kWhite & 1] ||
      sets.black != colourSquares[kBlack & 1])
    return false;
  for (Colour colour : {kWhite, kBlack}) {
    SquareSet pawns = 0;
    const int32_t* list = PieceList(colour, kListPawn);
    for (int i = 0; i < ListCount(colour, kListPawn); ++i) pawns |= SquareBit(SquareOfCell(static_cast<Cell>(list[i])));
    if (pawns != pawnSquares[colour & 1]) return false;
  }
  return true;
}

void Position::UsePieceSquareTable(const PieceSquareTable& table) {
  pieceSquareTable = &table;
  mgTotal = egTotal = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    const int code = cells[CellOfSquare(s)];
    if (!IsPieceCode(code)) continue;
    mgTotal += table.values[PieceOrdinal(code)][s][0];
    egTotal += table.values[PieceOrdinal(code)][s][1];
  }
}

#ifdef QUILLMARE_CHECK_INVARIANTS
void AbortOnInconsistency(const Position& position) {
  if (!position.IsConsistent()) std::abort();
}
#endif

// Lists come out in square order, a1 first; a piece beyond its list's capacity
// is left off the lists (such a position is not searchable).
void Position::RebuildPieceLists() {
  const OccupancySets sets = ReadOccupancy(cells);
  occupiedSquares = sets.occupied;
  colourSquares[kWhite & 1] = sets.white;
  colourSquares[kBlack & 1] = sets.black;
  pawnSquares[0] = pawnSquares[1] = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    const Cell cell = CellOfSquare(s);
    const int code = cells[cell];
    if (code == kEmpty) continue;
    if (KindOf(code) == kKing) {
      listSlots[cell] = 0;
      SetKingCell(ColourOf(code), cell);
      continue;
    }
    if (!IsPieceCode(code)) continue;
    int32_t& count = listCounts[kPieceIndex.countIndex[code]];
    if (count >= kPieceIndex.capacity[code]) continue;
    listSlots[cell] = count;
    pieceLists[kPieceIndex.listStart[code] + count] = cell;
    ++count;
    if (KindOf(code) == kPawn) pawnSquares[code & 1] |= SquareBit(s);
  }
}
