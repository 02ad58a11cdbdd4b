// CPosition construction, emptying the board and rebuilding the piece lists.
#include "board/position.h"

#include <cstdlib>
#include <cstring>

#include "board/geometry.h"
#include "board/keys.h"
#include "board/piece_index.h"

namespace {
constexpr int kAllRights = 15;
}  // namespace

CPosition::CPosition() {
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

void CPosition::SetCastling(const int rookColumns[kCastlingRights], const Cell kingCells[2]) {
  for (int& mask : castleMask_) mask = kAllRights;
  castlingKingCell_[0] = kingCells[0];
  castlingKingCell_[1] = kingCells[1];
  for (int right = 0; right < kCastlingRights; ++right) {
    const Colour side = ColourOfRight(right);
    const bool kingSide = IsKingSideRight(right);
    const int row = BackRow(side);
    const Cell king = kingCells[side & 1];
    const int kingColumn = ColumnOfCell(king), rookColumn = rookColumns[right] & 7;
    const int kingTo = kingSide ? kKingSideKingColumn : kQueenSideKingColumn;
    const int rookTo = kingSide ? kKingSideRookColumn : kQueenSideRookColumn;
    const Cell rook = CellAt(row, rookColumn);
    castlingRookCell_[right] = rook;
    // Everything king and rook pass over or land on, themselves aside.
    const SquareSet own = SquareBit(SquareOfCell(king)) | SquareBit(SquareOfCell(rook));
    castlingEmptySquares_[right] = (RowSpan(row, kingColumn, kingTo) | RowSpan(row, rookColumn, rookTo)) & ~own;
    // The squares between the king's cell and its arrival; the arrival
    // itself is tested after the move, as for any king move.
    castlingCrossedSquares_[right] =
        RowSpan(row, kingColumn, kingTo) & ~SquareBit(SquareOfCell(king)) & ~SquareBit(SquareAt(row, kingTo));
    castleMask_[king] &= ~(side == kWhite ? kWhiteKingSideRight | kWhiteQueenSideRight
                                         : kBlackKingSideRight | kBlackQueenSideRight);
    castleMask_[rook] &= ~(1 << right);
  }
  for (int rights = 0; rights < kCastlingRightSets; ++rights) {
    uint64_t key = KeyTable[kCastlingKeyBase + rights];
    for (int right = 0; right < kCastlingRights; ++right) {
      const int column = ColumnOfCell(castlingRookCell_[right]);
      if ((rights & (1 << right)) && column != kCastlingRookStartColumn[right])
        key ^= KeyTable[kCastlingFileKeyBase + 8 * right + column];
    }
    castlingKeys_[rights] = key;
  }
}

CastlingRookJourney CPosition::CastlingRookOf(Cell kingTo) const {
  const int row = RowOfCell(kingTo);
  const bool kingSide = ColumnOfCell(kingTo) == kKingSideKingColumn;
  const int right = CastlingRightIndex(row == 0 ? kWhite : kBlack, kingSide);
  return {AsCell(castlingRookCell_[right]), CellAt(row, kingSide ? kKingSideRookColumn : kQueenSideRookColumn)};
}

void CPosition::ClearBoard() {
  for (int& cell : cells_) cell = kOffBoard;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) cells_[CellOfSquare(s)] = kEmpty;
  for (int& slot : listSlots_) slot = -1;
  std::memset(pieceLists_, 0, sizeof pieceLists_);
  std::memset(listCounts_, 0, sizeof listCounts_);
  mgTotal_ = 0;
  egTotal_ = 0;
  positionKey_ = 0;
  keyBias_ = 0;
  occupiedSquares_ = 0;
  colourSquares_[0] = colourSquares_[1] = 0;
  pawnSquares_[0] = pawnSquares_[1] = 0;
}

void CPosition::SeedKeyOfNothing() {
  positionKey_ = KeyTable[kEmptyPositionKeyBase + sideToMove_];
  keyBias_ ^= positionKey_;
}

namespace {

// Every man on the lists stands on a cell holding it, at its slot, with the
// list entries past the count cleared.
bool ListedMenStandOnTheirCells(const CPosition& p) {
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

bool CPosition::IsConsistent() const {
  if (!ListedMenStandOnTheirCells(*this)) return false;
  uint64_t key = 0;
  int32_t mg = 0, eg = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    const Cell cell = CellOfSquare(s);
    const int code = cells_[cell];
    if (code == kEmpty) continue;
    if (!IsPieceCode(code)) return false;
    key ^= PieceKey(code, s);
    mg += pieceSquareTable_->values[PieceOrdinal(code)][s][0];
    eg += pieceSquareTable_->values[PieceOrdinal(code)][s][1];
    if (KindOf(code) == kKing) {
      if (cells_[KingCell(ColourOf(code))] != code) return false;  // some king of this colour is listed
      continue;
    }
    const int slot = listSlots_[cell];
    const int count = listCounts_[kPieceIndex.countIndex[code]];
    const bool listed =
        slot >= 0 && slot < count && pieceLists_[kPieceIndex.listStart[code] + slot] == cell;
    if (!listed && count < kPieceIndex.capacity[code]) return false;
  }
  if (key != (positionKey_ ^ keyBias_) || mg != mgTotal_ || eg != egTotal_) return false;
  // The square sets say what the cells and the pawn lists say.
  const OccupancySets sets = ReadOccupancy(cells_);
  if (sets.occupied != occupiedSquares_ || sets.white != colourSquares_[kWhite & 1] ||
      sets.black != colourSquares_[kBlack & 1])
    return false;
  for (Colour colour : {kWhite, kBlack}) {
    SquareSet pawns = 0;
    const int32_t* list = PieceList(colour, kListPawn);
    for (int i = 0; i < ListCount(colour, kListPawn); ++i) pawns |= SquareBit(SquareOfCell(static_cast<Cell>(list[i])));
    if (pawns != pawnSquares_[colour & 1]) return false;
  }
  return true;
}

void CPosition::UsePieceSquareTable(const PieceSquareTable& table) {
  pieceSquareTable_ = &table;
  mgTotal_ = egTotal_ = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    const int code = cells_[CellOfSquare(s)];
    if (!IsPieceCode(code)) continue;
    mgTotal_ += table.values[PieceOrdinal(code)][s][0];
    egTotal_ += table.values[PieceOrdinal(code)][s][1];
  }
}

#ifdef QUILLMARE_CHECK_INVARIANTS
void AbortOnInconsistency(const CPosition& position) {
  if (!position.IsConsistent()) std::abort();
}
#endif

// Lists come out in square order, a1 first; a piece beyond its list's capacity
// is left off the lists (such a position is not searchable).
void CPosition::RebuildPieceLists() {
  const OccupancySets sets = ReadOccupancy(cells_);
  occupiedSquares_ = sets.occupied;
  colourSquares_[kWhite & 1] = sets.white;
  colourSquares_[kBlack & 1] = sets.black;
  pawnSquares_[0] = pawnSquares_[1] = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    const Cell cell = CellOfSquare(s);
    const int code = cells_[cell];
    if (code == kEmpty) continue;
    if (KindOf(code) == kKing) {
      listSlots_[cell] = 0;
      SetKingCell(ColourOf(code), cell);
      continue;
    }
    if (!IsPieceCode(code)) continue;
    int32_t& count = listCounts_[kPieceIndex.countIndex[code]];
    if (count >= kPieceIndex.capacity[code]) continue;
    listSlots_[cell] = count;
    pieceLists_[kPieceIndex.listStart[code] + count] = cell;
    ++count;
    if (KindOf(code) == kPawn) pawnSquares_[code & 1] |= SquareBit(s);
  }
}
