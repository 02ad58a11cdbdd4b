// Attack detection and the pseudo-legal move generator. The order in which
// moves are emitted is the move order of every unsorted search.
#include <array>

#include "board/position.h"
#include "board/geometry.h"
#include "board/slider_reach.h"

namespace {

constexpr int kWhiteDoubleStepFirst = CellAt(1, 0), kWhiteDoubleStepLast = CellAt(1, 7);
constexpr int kBlackDoubleStepFirst = CellAt(6, 0), kBlackDoubleStepLast = CellAt(6, 7);

// Square numbers by cell, so a move is built with lookups.
constexpr const std::array<uint8_t, kCellCount>& kSquareOfCell = kSquareOfCellTable;

// Appends to a move list through a local count, written back when done; with
// `Scored` false the scores are left unwritten (perft reads none).
template <bool Scored>
class CMoveWriter {
 public:
  explicit CMoveWriter(MoveList& list) : list_(list), count_(list.count) {}
  ~CMoveWriter() { list_.count = count_; }
  CMoveWriter(const CMoveWriter&) = delete;
  CMoveWriter& operator=(const CMoveWriter&) = delete;

  // `origin` is the origin square already shifted into place (see OriginBits).
  void Add(int origin, int toCell, int kind) { AddToSquare(origin, kSquareOfCell[toCell], kind); }
  void AddToSquare(int origin, int toSquare, int kind) {
    list_.moves[count_] = static_cast<Move>(origin | toSquare | kind);
    if constexpr (Scored) list_.scores[count_] = 0;
    ++count_;
  }
  // One quiet move or capture to every square of a set, in square order.
  // The squares are counted first: a loop that ran until the set was empty
  // would have the compiler take its final count from a population count,
  // which the portable build calls out of line.
  void AddToEach(int origin, SquareSet targets) {
    for (int n = CountSquares(targets); n > 0; --n, targets &= targets - 1)
      AddToSquare(origin, __builtin_ctzll(targets), 0);
  }
  // One pawn move, or the four promotions in the order queen, knight, rook, bishop.
  void AddPawn(int origin, int toCell) {
    const int row = RowOfCell(toCell);
    if (row == 0 || row == 7) {
      Add(origin, toCell, kPromoteQueen);
      Add(origin, toCell, kPromoteKnight);
      Add(origin, toCell, kPromoteRook);
      Add(origin, toCell, kPromoteBishop);
    } else {
      Add(origin, toCell, 0);
    }
  }

 private:
  MoveList& list_;
  int count_;
};

inline int OriginBits(int cell) { return kSquareOfCell[cell] << 6; }

// Pawn pushes, double steps and captures, promotions included, pawn by pawn
// in list order: captures to the left, to the right, then the pushes.
template <bool Scored>
inline void GeneratePawnMoves(const CPosition& b, CMoveWriter<Scored>& out) {
  const Colour side = b.SideToMove();
  const Colour enemy = Opponent(side);
  const int32_t* lists = b.ListBlock(side);
  const int32_t* counts = &b.ListCounts()[(side & 1) * kListKinds];
  const int32_t* cells = b.Cells();
  const int left = kPawnCaptureLeft[side], right = kPawnCaptureRight[side], push = kPawnPush[side];
  const int firstHome = side == kWhite ? kWhiteDoubleStepFirst : kBlackDoubleStepFirst;
  const int lastHome = side == kWhite ? kWhiteDoubleStepLast : kBlackDoubleStepLast;
  for (const int32_t *p = lists + kListOffset[kListPawn], *end = p + counts[kListPawn]; p != end; ++p) {
    const int from = *p, origin = OriginBits(from);
    if (ColourOf(cells[from + left]) == enemy) out.AddPawn(origin, from + left);
    if (ColourOf(cells[from + right]) == enemy) out.AddPawn(origin, from + right);
    if (cells[from + push] != kEmpty) continue;
    out.AddPawn(origin, from + push);
    if (from >= firstHome && from <= lastHome && cells[from + 2 * push] == kEmpty)
      out.Add(origin, from + 2 * push, kMoveDoubleStep);
  }
}

// The same pawn moves from the square sets, a whole row's worth at a time:
// pushes, double steps and the two captures, each set then split into the
// moves that promote (four each, queen, knight, rook, bishop) and the rest.
template <bool Scored>
inline void GeneratePawnMovesBySets(const CPosition& b, CMoveWriter<Scored>& out) {
  constexpr SquareSet kFileA = 0x0101010101010101ULL, kFileH = kFileA << 7;
  constexpr SquareSet kRow3 = 0xFFULL << 16, kRow6 = 0xFFULL << 40, kLastRows = 0xFF000000000000FFULL;
  const bool white = b.SideToMove() == kWhite;
  const SquareSet pawns = b.PawnSquares(b.SideToMove());
  const SquareSet enemy = b.ColourSquares(Opponent(b.SideToMove())), empty = ~b.Occupied();
  // Arrival sets and the square step from origin to arrival of each.
  SquareSet one, two, towardsA, towardsH;
  int push, stepA, stepH;
  if (white) {
    one = (pawns << 8) & empty;
    two = ((one & kRow3) << 8) & empty;
    towardsA = ((pawns & ~kFileA) << 7) & enemy;
    towardsH = ((pawns & ~kFileH) << 9) & enemy;
    push = 8, stepA = 7, stepH = 9;
  } else {
    one = (pawns >> 8) & empty;
    two = ((one & kRow6) >> 8) & empty;
    towardsA = ((pawns & ~kFileA) >> 9) & enemy;
    towardsH = ((pawns & ~kFileH) >> 7) & enemy;
    push = -8, stepA = -9, stepH = -7;
  }
  auto each = [&out](SquareSet arrivals, int step, int kind) {
    for (; arrivals != 0; arrivals &= arrivals - 1) {
      const int to = __builtin_ctzll(arrivals);
      out.AddToSquare((to - step) << 6, to, kind);
    }
  };
  auto promotions = [&out](SquareSet arrivals, int step) {
    for (; arrivals != 0; arrivals &= arrivals - 1) {
      const int to = __builtin_ctzll(arrivals), origin = (to - step) << 6;
      out.AddToSquare(origin, to, kPromoteQueen);
      out.AddToSquare(origin, to, kPromoteKnight);
      out.AddToSquare(origin, to, kPromoteRook);
      out.AddToSquare(origin, to, kPromoteBishop);
    }
  };
  each(one & ~kLastRows, push, 0);
  each(two, 2 * push, kMoveDoubleStep);
  each(towardsA & ~kLastRows, stepA, 0);
  each(towardsH & ~kLastRows, stepH, 0);
  if (((one | towardsA | towardsH) & kLastRows) != 0) {
    promotions(one & kLastRows, push);
    promotions(towardsA & kLastRows, stepA);
    promotions(towardsH & kLastRows, stepH);
  }
}

// One direction of a slider's moves, nearest first: its targets along that
// ray are the empty squares and, farthest, the enemy man that ends it.
template <int Direction, bool Scored>
inline void AddRayMoves(CMoveWriter<Scored>& out, int origin, int square, SquareSet targets) {
  SquareSet ray = targets & kRays.beyond[Direction][square];
  if constexpr (Direction < kRaySouthWest) {
    out.AddToEach(origin, ray);
  } else {
    for (; ray != 0; ray ^= SquareBit(63 - __builtin_clzll(ray))) out.AddToSquare(origin, 63 - __builtin_clzll(ray), 0);
  }
}

// A slider on `cell` to its targets, direction by direction in the given order.
template <int... Directions, bool Scored>
inline void AddSliderMoves(CMoveWriter<Scored>& out, int cell, SquareSet targets) {
  const int origin = OriginBits(cell), square = kSquareOfCell[cell];
  (AddRayMoves<Directions>(out, origin, square, targets), ...);
}

}  // namespace

bool CPosition::IsAttacked(Cell cell, Colour side) const {
  if (side == kWhite) {
    if (cells_[cell - 17] == kWhitePawn || cells_[cell - 15] == kWhitePawn) return true;
  } else {
    if (cells_[cell + 15] == kBlackPawn || cells_[cell + 17] == kBlackPawn) return true;
  }
  const int32_t* lists = ListBlock(side);
  const int32_t* counts = &listCounts_[(side & 1) * kListKinds];
  // table[cell - origin] is what the geometry lets reach cell from origin.
  const int32_t* table = kGeometry.attack.data() + kDiffOffset;
  if (table[cell - lists[kKingListIndex]] & kAttackKing) return true;

  for (const int32_t *p = lists + kListOffset[kListKnight], *end = p + counts[kListKnight]; p != end; ++p)
    if (table[cell - *p] & kAttackKnight) return true;

  // Sliders: one lookup rejects an unaligned piece; for an aligned one the
  // squares between must be empty.
  const int square = kSquareOfCell[cell];
  auto clearRay = [&](int origin) {
    const int direction = kStepDirections[kGeometry.direction[kDiffOffset + cell - origin] + kStepDirectionOffset];
    return (SquaresBetween(kSquareOfCell[origin], square, direction) & occupiedSquares_) == 0;
  };
  for (const int32_t *p = lists + kListOffset[kListBishop], *end = p + counts[kListBishop]; p != end; ++p)
    if ((table[cell - *p] & kAttackBishop) && clearRay(*p)) return true;
  for (const int32_t *p = lists + kListOffset[kListRook], *end = p + counts[kListRook]; p != end; ++p)
    if ((table[cell - *p] & kAttackRook) && clearRay(*p)) return true;
  for (const int32_t *p = lists + kListOffset[kListQueen], *end = p + counts[kListQueen]; p != end; ++p)
    if ((table[cell - *p] & kAttackQueen) && clearRay(*p)) return true;
  return false;
}

// The enemy pawns, king and knights that give check to the side to move's
// king on `cell`, counted into `state`.
void CPosition::AddLeaperChecks(Cell cell, CheckState& state) const {
  const Colour enemy = Opponent(sideToMove_);
  if (enemy == kWhite) {
    if (cells_[cell - 17] == kWhitePawn) state.Add(cell - 17);
    if (cells_[cell - 15] == kWhitePawn) state.Add(cell - 15);
  } else {
    if (cells_[cell + 15] == kBlackPawn) state.Add(cell + 15);
    if (cells_[cell + 17] == kBlackPawn) state.Add(cell + 17);
  }
  const int32_t* lists = ListBlock(enemy);
  const int32_t* counts = &listCounts_[(enemy & 1) * kListKinds];
  const int32_t* table = kGeometry.attack.data() + kDiffOffset;
  if (table[cell - lists[kKingListIndex]] & kAttackKing) state.Add(lists[kKingListIndex]);
  for (const int32_t *p = lists + kListOffset[kListKnight], *end = p + counts[kListKnight]; p != end; ++p)
    if (table[cell - *p] & kAttackKnight) state.Add(*p);
}

// A slider checks when it stands on the king's reach along its own lines
// (a line is clear from either end), so two lookups from the king serve all.
CheckState CPosition::Checks() const {
  CheckState state;
  const Cell cell = KingCell(sideToMove_);
  AddLeaperChecks(cell, state);
  if (cell == 0) return state;  // no king set up: no line to it
  const int square = kSquareOfCell[cell];
  const SquareSet diagonal = BishopAttacks(square, occupiedSquares_), straight = RookAttacks(square, occupiedSquares_);
  const Colour enemy = Opponent(sideToMove_);
  auto addOn = [&](int listKind, SquareSet lines) {
    const int32_t* list = PieceList(enemy, listKind);
    for (int i = 0, n = ListCount(enemy, listKind); i < n; ++i)
      if (lines & SquareBit(kSquareOfCell[list[i]])) state.Add(list[i]);
  };
  addOn(kListBishop, diagonal);
  addOn(kListRook, straight);
  addOn(kListQueen, diagonal | straight);
  return state;
}

CheckState CPosition::Checks(const SliderReach& reach) const {
  CheckState state;
  const Cell cell = KingCell(sideToMove_);
  AddLeaperChecks(cell, state);
  const SquareSet king = cell == 0 ? 0 : SquareBit(kSquareOfCell[cell]);
  const Colour enemy = Opponent(sideToMove_);
  // Most of the time no enemy slider reaches the king at all.
  if ((reach.reachedBy[enemy & 1] & king) == 0) return state;
  for (int listKind : {kListBishop, kListRook, kListQueen}) {
    const int32_t* list = PieceList(enemy, listKind);
    const SquareSet* sets = reach.Of(enemy, listKind);
    for (int i = 0, n = ListCount(enemy, listKind); i < n; ++i)
      if (sets[i] & king) state.Add(list[i]);
  }
  return state;
}

namespace {

// Walks the lines from the king on `cell` to every enemy slider aimed at it:
// one with nothing between checks (`onChecker(slider)`), and the man between,
// when it is the only one and the king's own, is pinned. Returns the pinned.
template <typename OnChecker>
SquareSet ScanKingLines(const CPosition& b, Cell cell, OnChecker&& onChecker) {
  const int square = kSquareOfCell[cell];
  const SquareSet own = b.ColourSquares(b.SideToMove()), occupied = b.Occupied();
  SquareSet pinned = 0;
  b.ForEachSliderAimedAt(cell, [&](int slider) {
    const int direction = kStepDirections[kGeometry.direction[kDiffOffset + slider - cell] + kStepDirectionOffset];
    const SquareSet between = SquaresBetween(square, kSquareOfCell[slider], direction) & occupied;
    if (between == 0)
      onChecker(slider);
    else if ((between & (between - 1)) == 0 && (between & own) != 0)
      pinned |= between;
  });
  return pinned;
}

}  // namespace

PinnedCheckState CPosition::ChecksAndPins() const {
  PinnedCheckState state;
  const Cell cell = KingCell(sideToMove_);
  if (cell == 0) {
    // No king: every move takes the full test, as it does after Checks().
    state.checkers = 2;
    return state;
  }
  AddLeaperChecks(cell, state);
  state.pinned = ScanKingLines(*this, cell, [&](int slider) { state.Add(slider); });
  return state;
}

SquareSet CPosition::PinnedMen() const {
  const Cell cell = KingCell(sideToMove_);
  if (cell == 0) return 0;
  return ScanKingLines(*this, cell, [](int) {});
}

bool CPosition::LastMoveWasLegal(Move move, const CheckState& before) const {
  const Colour mover = Opponent(sideToMove_);
  const Cell king = KingCell(mover);
  const int from = FromCell(move), to = ToCell(move);
  if (before.checkers > 1 || IsEnPassant(move) || KindOf(cells_[to]) == kKing || king == 0) return LastMoveWasLegal();
  if (before.checkers == 1) {
    // The one checker must be taken, or stepped in front of when it slides.
    const int checker = before.checkerCell;
    if (to != checker) {
      const int kind = KindOf(cells_[checker]);
      if (kind == kKing) return LastMoveWasLegal();
      if (kind != kBishop && kind != kRook && kind != kQueen) return false;
      const int step = kGeometry.direction[kDiffOffset + checker - king];
      int at = king + step;
      while (at != checker && at != to) at += step;
      if (at != to) return false;
    }
  }
  // Nothing else attacked the king before; afterwards only the origin has
  // emptied, so only a slider behind it on the king's line can attack now.
  const int difference = kDiffOffset + from - king;
  const int lines = kGeometry.attack[difference] & (kAttackBishop | kAttackRook);
  if (lines == 0) return true;
  const int step = kGeometry.direction[difference];
  int at = king + step;
  while (cells_[at] == kEmpty) at += step;
  const int piece = cells_[at];
  if (ColourOf(piece) != sideToMove_) return true;
  // A bishop or queen on a diagonal, a rook or queen on a file or rank.
  if ((KindOf(piece) & (lines | kAttackQueen)) == 0) return true;
  return LastMoveWasLegal();
}

void CPosition::AddPawnMove(MoveList& list, Cell fromCell, Cell toCell) const {
  CMoveWriter<true>(list).AddPawn(OriginBits(fromCell), toCell);
}

void CPosition::GenerateMoves(MoveList& list) const {
  CMoveWriter<true> out(list);
  const Colour side = sideToMove_;
  const int32_t* lists = ListBlock(side);
  const int32_t* counts = &listCounts_[(side & 1) * kListKinds];
  // Empty squares and enemy men: a man of neither colour stops a ray without being taken.
  const SquareSet occupied = occupiedSquares_, open = ~occupied | colourSquares_[Opponent(side) & 1];

  for (const int32_t *p = lists + kListOffset[kListKnight], *end = p + counts[kListKnight]; p != end; ++p)
    out.AddToEach(OriginBits(*p), kSteps.knight[kSquareOfCell[*p]] & open);

  // Sliders: each direction in step-list order, the quiet moves nearest first, then the capture.
  for (const int32_t *p = lists + kListOffset[kListBishop], *end = p + counts[kListBishop]; p != end; ++p)
    AddSliderMoves<kRaySouthWest, kRaySouthEast, kRayNorthWest, kRayNorthEast>(
        out, *p, BishopAttacks(kSquareOfCell[*p], occupied) & open);
  for (const int32_t *p = lists + kListOffset[kListRook], *end = p + counts[kListRook]; p != end; ++p)
    AddSliderMoves<kRaySouth, kRayWest, kRayEast, kRayNorth>(out, *p, RookAttacks(kSquareOfCell[*p], occupied) & open);
  for (const int32_t *p = lists + kListOffset[kListQueen], *end = p + counts[kListQueen]; p != end; ++p)
    AddSliderMoves<kRaySouthWest, kRaySouth, kRaySouthEast, kRayWest, kRayEast, kRayNorthWest, kRayNorth,
                   kRayNorthEast>(out, *p, QueenAttacks(kSquareOfCell[*p], occupied) & open);

  const int king = lists[kKingListIndex];
  if (king != 0) out.AddToEach(OriginBits(king), kSteps.king[kSquareOfCell[king]] & open);

  GeneratePawnMoves(*this, out);
}

void CPosition::GenerateEnPassant(MoveList& list) const {
  const int target = enPassantCell_;
  if (target == 0) return;
  CMoveWriter<true> out(list);
  if (sideToMove_ == kWhite) {
    if (cells_[target - 17] == kWhitePawn) out.Add(OriginBits(target - 17), target, kMoveEnPassant);
    if (cells_[target - 15] == kWhitePawn) out.Add(OriginBits(target - 15), target, kMoveEnPassant);
  } else {
    if (cells_[target + 15] == kBlackPawn) out.Add(OriginBits(target + 15), target, kMoveEnPassant);
    if (cells_[target + 17] == kBlackPawn) out.Add(OriginBits(target + 17), target, kMoveEnPassant);
  }
}

void CPosition::GenerateCastling(MoveList& list) const {
  const Colour side = sideToMove_;
  const int first = CastlingRightIndex(side, true);  // the king side; the queen side is next
  const int rights = (castlingRights_ >> first) & 3;
  if (rights == 0) return;
  const Cell kingCell = AsCell(castlingKingCell_[side & 1]);
  if (cells_[kingCell] != (kKing | side)) return;
  // The board is read before any attack test: most of the time no path is clear.
  const int rook = kRook | side;
  auto pathClear = [&](int wing) {
    const int right = first + wing;
    const int rookCell = castlingRookCell_[right];
    return (rights & (1 << wing)) && cells_[rookCell] == rook && listSlots_[rookCell] >= 0 &&
           (occupiedSquares_ & castlingEmptySquares_[right]) == 0;
  };
  const bool shortPath = pathClear(0), longPath = pathClear(1);
  if (!shortPath && !longPath) return;
  const Colour enemy = Opponent(side);
  if (IsAttacked(KingCell(side), enemy)) return;
  auto crossesUnattacked = [&](int right) {
    for (SquareSet crossed = castlingCrossedSquares_[right]; crossed != 0; crossed &= crossed - 1)
      if (IsAttacked(CellOfSquare(AsSquare(__builtin_ctzll(crossed))), enemy)) return false;
    return true;
  };
  CMoveWriter<true> out(list);
  const int row = BackRow(side);
  if (shortPath && crossesUnattacked(first))
    out.Add(OriginBits(kingCell), CellAt(row, kKingSideKingColumn), kMoveCastle);
  if (longPath && crossesUnattacked(first + 1))
    out.Add(OriginBits(kingCell), CellAt(row, kQueenSideKingColumn), kMoveCastle);
}

void CPosition::GenerateAllMoves(MoveList& list) const {
  list.count = 0;
  GenerateMoves(list);
  GenerateEnPassant(list);
  GenerateCastling(list);
}

void CPosition::GenerateAllMovesUnscored(MoveList& list) const {
  const Colour side = sideToMove_;
  const int32_t* lists = ListBlock(side);
  const int32_t* counts = &listCounts_[(side & 1) * kListKinds];
  if (lists[kKingListIndex] == 0) {
    GenerateAllMoves(list);  // no king to step from: the mailbox walk as it is
    return;
  }
  list.count = 0;
  {
    CMoveWriter<false> out(list);
    const SquareSet open = ~colourSquares_[side & 1], occupied = occupiedSquares_;
    auto squareOf = [](int cell) { return static_cast<int>(kSquareOfCell[cell]); };
    for (const int32_t *p = lists + kListOffset[kListKnight], *end = p + counts[kListKnight]; p != end; ++p)
      out.AddToEach(OriginBits(*p), kSteps.knight[squareOf(*p)] & open);
    for (const int32_t *p = lists + kListOffset[kListBishop], *end = p + counts[kListBishop]; p != end; ++p)
      out.AddToEach(OriginBits(*p), BishopAttacks(squareOf(*p), occupied) & open);
    for (const int32_t *p = lists + kListOffset[kListRook], *end = p + counts[kListRook]; p != end; ++p)
      out.AddToEach(OriginBits(*p), RookAttacks(squareOf(*p), occupied) & open);
    for (const int32_t *p = lists + kListOffset[kListQueen], *end = p + counts[kListQueen]; p != end; ++p)
      out.AddToEach(OriginBits(*p), QueenAttacks(squareOf(*p), occupied) & open);
    const int king = lists[kKingListIndex];
    out.AddToEach(OriginBits(king), kSteps.king[squareOf(king)] & open);
    GeneratePawnMovesBySets(*this, out);
  }
  GenerateEnPassant(list);
  GenerateCastling(list);
}
