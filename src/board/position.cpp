// Position construction, emptying the board and rebuilding the piece lists.
#include "board/position.h"

#include <cstdlib>
#include <cstring>

#include "board/geometry.h"
#include "board/keys.h"
#include "board/piece_index.h"

namespace {
constexpr int kAllRights = 15;
// Rights kept when a move touches a corner or a king's home cell.
constexpr int kKeepOnA1 = 13, kKeepOnE1 = 12, kKeepOnH1 = 14;
constexpr int kKeepOnA8 = 7, kKeepOnE8 = 3, kKeepOnH8 = 11;
}  // namespace

Position::Position() {
  for (int& mask : CastleMask) mask = kAllRights;
  CastleMask[kCellA1] = kKeepOnA1;
  CastleMask[kCellE1] = kKeepOnE1;
  CastleMask[kCellH1] = kKeepOnH1;
  CastleMask[kCellA8] = kKeepOnA8;
  CastleMask[kCellE8] = kKeepOnE8;
  CastleMask[kCellH8] = kKeepOnH8;
  // No position yet, but every position field holds a defined value.
  ClearBoard();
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
        if (p.cells[list[i]] != code || p.listSlots[list[i]] != i) return false;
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
