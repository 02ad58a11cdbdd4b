// Shared helpers for the board tests: the hook for breaking a board on purpose,
// the perft suite file, a full snapshot of a position's state, and arbitrary
// piece-square values for the running totals.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/keys.h"

// The one way into a position's fields that bypasses its own code, for tests
// that need a deliberately broken board; every other test sets positions up
// through FEN, make and unmake.
struct PositionTestHook {
  static int32_t& CellAt(CPosition& p, Cell cell) { return p.cells_[cell]; }
  static int32_t& SlotAt(CPosition& p, Cell cell) { return p.listSlots_[cell]; }
  static int32_t* PieceList(CPosition& p, Colour colour, int listKind) {
    return &p.pieceLists_[(colour & 1) * kListBlockSize + kListOffset[listKind]];
  }
  static int32_t& ListCount(CPosition& p, Colour colour, int listKind) {
    return p.listCounts_[(colour & 1) * kListKinds + listKind];
  }
  static void SetKingCell(CPosition& p, Colour colour, Cell cell) { p.SetKingCell(colour, cell); }
  static uint64_t& Key(CPosition& p) { return p.positionKey_; }
  static int32_t& MgTotal(CPosition& p) { return p.mgTotal_; }
  static int32_t& EgTotal(CPosition& p) { return p.egTotal_; }
};

namespace board_test {

struct PerftDepth {
  int depth;
  int64_t leaves;
};

struct PerftLine {
  std::string fen;
  std::vector<PerftDepth> depths;
};

// Lines of the shared perft suite: "fen ;D1 n ;D2 n ...".
// The lines of a perft file of tests/data/suites ("#" starts a comment line).
inline std::vector<PerftLine> LoadPerftSuite(const char* fileName = "perftsuite.epd") {
  std::vector<PerftLine> lines;
  std::ifstream in(std::string(QUILLMARE_SUITE_DIR) + "/" + fileName);
  std::string text;
  while (std::getline(in, text)) {
    const size_t semi = text.find(';');
    if (semi == std::string::npos || text[0] == '#') continue;
    PerftLine line;
    line.fen = text.substr(0, semi);
    for (size_t at = text.find(";D", semi); at != std::string::npos; at = text.find(";D", at + 2)) {
      const int depth = std::stoi(text.substr(at + 2));
      const int64_t leaves = std::stoll(text.substr(text.find(' ', at) + 1));
      line.depths.push_back({depth, leaves});
    }
    lines.push_back(line);
  }
  return lines;
}

// Everything a move must restore. Piece lists are compared as sets per kind,
// since an unmade capture may reorder them.
struct Snapshot {
  int32_t cells[kCellCount];
  int32_t side, rights, enPassant, mg, eg;
  uint64_t key;
  uint64_t listMembers[10];  // bit per square of the listed pieces, per list
  int32_t kingCells[2];

  bool operator==(const Snapshot& o) const {
    return std::memcmp(cells, o.cells, sizeof cells) == 0 && side == o.side && rights == o.rights &&
           enPassant == o.enPassant && mg == o.mg && eg == o.eg && key == o.key &&
           std::memcmp(listMembers, o.listMembers, sizeof listMembers) == 0 && kingCells[0] == o.kingCells[0] &&
           kingCells[1] == o.kingCells[1];
  }
};

inline Snapshot TakeSnapshot(const CPosition& b) {
  Snapshot s;
  std::memset(&s, 0, sizeof s);
  std::memcpy(s.cells, b.Cells(), sizeof s.cells);
  s.side = b.SideToMove();
  s.rights = b.CastlingRights();
  s.enPassant = b.EnPassantCell();
  s.mg = b.MgTotal();
  s.eg = b.EgTotal();
  s.key = b.Key();
  for (Colour colour = kWhite; colour <= kBlack; ++colour) {
    for (int kind = 0; kind < kListKinds; ++kind) {
      const int index = (colour & 1) * kListKinds + kind;
      for (int i = 0; i < b.ListCount(colour, kind); ++i)
        s.listMembers[index] |= 1ULL << SquareOfCell(static_cast<Cell>(b.PieceList(colour, kind)[i]));
    }
    s.kingCells[colour & 1] = b.KingCell(colour);
  }
  return s;
}

// The key and totals computed from scratch over the cells.
inline uint64_t KeyFromScratch(const CPosition& b) {
  uint64_t key = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s)
    if (const int code = b.Cells()[CellOfSquare(s)]) key ^= PieceKey(code, s);
  return key;
}

inline void TotalsFromScratch(const CPosition& b, int& mg, int& eg) {
  mg = eg = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    if (const int code = b.Cells()[CellOfSquare(s)]) {
      mg += b.PieceSquareValues()->values[PieceOrdinal(code)][s][0];
      eg += b.PieceSquareValues()->values[PieceOrdinal(code)][s][1];
    }
  }
}

// The square sets kept with the cells: what stands where, and the listed pawns.
inline bool SetsMatchCells(const CPosition& b) {
  SquareSet occupied = 0, white = 0, black = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    const int code = b.Cells()[CellOfSquare(s)];
    if (code == kEmpty) continue;
    occupied |= SquareBit(s);
    if (ColourOf(code) == kWhite) white |= SquareBit(s);
    if (ColourOf(code) == kBlack) black |= SquareBit(s);
  }
  const OccupancySets read = ReadOccupancy(b.Cells());
  if (read.occupied != occupied || read.white != white || read.black != black) return false;
  if (b.Occupied() != occupied || b.ColourSquares(kWhite) != white || b.ColourSquares(kBlack) != black)
    return false;
  for (Colour colour = kWhite; colour <= kBlack; ++colour) {
    SquareSet pawns = 0;
    for (int i = 0; i < b.ListCount(colour, kListPawn); ++i) pawns |= SquareBit(SquareOfCell(static_cast<Cell>(b.PieceList(colour, kListPawn)[i])));
    if (b.PawnSquares(colour) != pawns) return false;
  }
  return true;
}

// Every listed piece sits on its cell at its slot, every piece is listed,
// entries past the counts are 0.
inline bool ListsMatchCells(const CPosition& b) {
  int listed = 0;
  for (Colour colour = kWhite; colour <= kBlack; ++colour) {
    const int kinds[kListKinds] = {kPawn, kKnight, kBishop, kRook, kQueen};
    for (int kind = 0; kind < kListKinds; ++kind) {
      const int32_t* list = b.PieceList(colour, kind);
      const int count = b.ListCount(colour, kind);
      if (count < 0 || count > kListCapacity[kind]) return false;
      for (int i = 0; i < count; ++i) {
        if (b.Cells()[list[i]] != (kinds[kind] | colour) || b.ListSlots()[list[i]] != i) return false;
      }
      for (int i = count; i < kListCapacity[kind]; ++i)
        if (list[i] != 0) return false;
      listed += count;
    }
    if (b.Cells()[b.KingCell(colour)] != (kKing | colour)) return false;
    listed += 1;
  }
  int pieces = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) pieces += b.Cells()[CellOfSquare(s)] != kEmpty;
  return pieces == listed;
}

// A piece-square table of arbitrary non-zero values, for positions whose
// totals a test compares (a position's own table is all zero).
struct RandomPieceSquareValues {
  explicit RandomPieceSquareValues(uint32_t seed = 12345) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-300, 300);
    for (auto& piece : table.values)
      for (auto& square : piece)
        for (auto& half : square) half = value(random);
  }
  PieceSquareTable table;
};

// Coordinate texts of a move list, in list order.
inline std::vector<std::string> MoveTexts(const CPosition& b, const MoveList& list) {
  std::vector<std::string> texts;
  char text[6];
  for (int i = 0; i < list.count; ++i) {
    b.MoveToText(list.moves[i], text);
    texts.push_back(text);
  }
  return texts;
}

// The FEN text a board writes, as a string.
inline std::string FenOf(const CPosition& b) {
  char text[kFenBufferSize];
  b.WriteFen(text);
  return text;
}

}  // namespace board_test
