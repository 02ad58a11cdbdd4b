// Position construction, emptying the board and rebuilding the piece lists.
#include "board/position.h"

#include <cstring>

#include "board/geometry.h"
#include "board/piece_index.h"

int32_t PieceSquareTable[12][64][2];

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
  InitAttackTables();
}

void Position::ClearBoard() {
  for (int& cell : cells) cell = kOffBoard;
  for (int s = 0; s < 64; ++s) cells[CellOfSquare(s)] = kEmpty;
  for (int& slot : listSlots) slot = -1;
  std::memset(pieceLists, 0, sizeof pieceLists);
  std::memset(listCounts, 0, sizeof listCounts);
  mgTotal = 0;
  egTotal = 0;
  positionKey = 0;
}

// Lists come out in square order, a1 first; a piece beyond its list's capacity
// is left off the lists (such a position is not searchable).
void Position::RebuildPieceLists() {
  for (int s = 0; s < 64; ++s) {
    const int cell = CellOfSquare(s);
    const int code = cells[cell];
    if (code == kEmpty) continue;
    if (KindOf(code) == kKing) {
      listSlots[cell] = 0;
      KingCell(ColourOf(code)) = cell;
      continue;
    }
    if (!IsPieceCode(code)) continue;
    int32_t& count = listCounts[kPieceIndex.countIndex[code]];
    if (count >= kPieceIndex.capacity[code]) continue;
    listSlots[cell] = count;
    pieceLists[kPieceIndex.listBlock[code]][kPieceIndex.listBase[code] + count] = cell;
    ++count;
  }
}
