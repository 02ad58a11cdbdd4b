// The moves of an in-check quiescence node, found without writing out, scoring
// and sorting the whole pseudo-legal list.
//
// The full way generates every pseudo-legal move, scores them (ScoreCaptures),
// sorts them (SortMoves) and walks the sorted list, skipping the moves that
// certainly leave the king in check (board_update::RuleOutFailedEvasion). Of
// those skipped, most change nothing; a skipped capture or promotion puts a
// man back at the end of its piece list, which later generators read. The plan
// keeps every move that is tried or changes the lists, in the same order, and
// only counts the others.
//
// The order: SortMoves first gathers the scored moves to the front in their
// own order and then sorts them; this plan sorts the scored moves alone with
// the same function. The gather leaves the unscored moves permuted: scanning
// the list, the unscored moves behind the front form a queue; each unscored
// move joins its end, and each scored move met moves the queue's head to its
// end. On a tape that the queue slides along, an unscored move first lands at
// (unscored moves before it) + (rotations before it), and rotation r moves the
// man on tape square r to the tape's end, which then lies at (unscored moves
// before the rotation) + r. Following each kept move along that chain gives
// its final place without writing the others.
#include "board/geometry.h"
#include "board/slider_reach.h"
#include "board/square_sets.h"
#include "search/search_internal.h"

namespace {

constexpr const std::array<uint8_t, kCellCount>& kSquareOf = kSquareOfCellTable;

class CEvasionPlanner {
 public:
  CEvasionPlanner(const CPosition& board, const CheckState& check, SquareSet answers, search::EvasionPlan& plan)
      : board_(board), check_(check), answers_(answers), plan_(plan) {
    scored_.count = 0;
  }

  // Every move of the full generator, in its order.
  void WalkMoves(const SliderReach& reach);
  // The plan: scored moves sorted, then the kept unscored moves in their final places.
  void Finish();

 private:
  // A capture, scored as ScoreCaptures scores it.
  void Capture(int from, int to, int kind) {
    const Move move = MakeMove(from, to, kind);
    const int value = CaptureOrderValue(board_.Cells()[CellOfSquare(AsSquare(to))],
                                                board_.Cells()[CellOfSquare(AsSquare(from))]);
    if (value > 0)
      Scored(move, value);
    else
      KeptUnscored(move);
  }
  void Scored(Move move, int value) {
    scored_.moves[scored_.count] = move;
    scored_.scores[scored_.count++] = value;
    if (unscored_ > 0) unscoredBeforeRotation_[rotations_++] = static_cast<int16_t>(unscored_);
  }
  void KeptUnscored(Move move) {
    kept_[keptCount_] = move;
    tape_[keptCount_++] = static_cast<int16_t>(unscored_ + rotations_);
    ++unscored_;
  }
  // A quiet move that is not a promotion: kept only when it may answer the check.
  void Quiet(int from, int to, int kind) {
    if ((answers_ & SquareBit(AsSquare(to))) != 0)
      KeptUnscored(MakeMove(from, to, kind));
    else
      ++unscored_;
  }
  static Move MakeMove(int from, int to, int kind) { return static_cast<Move>((from << 6) | to | kind); }

  // A man's moves to `targets` in square order (knights, the king).
  void StepperMoves(int from, SquareSet targets, bool king);
  // A slider's moves, direction by direction in the given order, the quiet
  // moves nearest first and then the capture that ends the ray.
  template <int... Directions>
  void SliderMoves(int from, SquareSet targets) {
    if ((targets & special_) == 0) {
      unscored_ += CountSquares(targets);
      return;
    }
    (RayMoves<Directions>(from, targets & kRays.beyond[Directions][from]), ...);
  }
  template <int Direction>
  void RayMoves(int from, SquareSet ray) {
    if ((ray & special_) == 0) {
      unscored_ += CountSquares(ray);
      return;
    }
    while (ray != 0) {
      const int to = Direction < kRaySouthWest ? __builtin_ctzll(ray) : 63 - __builtin_clzll(ray);
      ray ^= SquareBit(AsSquare(to));
      if ((enemy_ & SquareBit(AsSquare(to))) != 0)
        Capture(from, to, 0);
      else
        Quiet(from, to, 0);
    }
  }
  void PawnMoves();
  void PawnMove(int from, int toCell, bool capture);

  const CPosition& board_;
  const CheckState& check_;
  const SquareSet answers_;  // squares where a man other than the king may answer the check
  search::EvasionPlan& plan_;
  SquareSet enemy_ = 0, special_ = 0;  // enemy men; squares whose moves are kept or scored

  MoveList scored_;
  int unscored_ = 0;   // unscored moves so far, kept or not
  int rotations_ = 0;  // scored moves met behind the first unscored one
  int16_t unscoredBeforeRotation_[kMoveListCapacity];
  int keptCount_ = 0;
  Move kept_[kMoveListCapacity];
  int16_t tape_[kMoveListCapacity];
};

void CEvasionPlanner::StepperMoves(int from, SquareSet targets, bool king) {
  if (!king && (targets & special_) == 0) {
    unscored_ += CountSquares(targets);
    return;
  }
  for (int n = CountSquares(targets); n > 0; --n, targets &= targets - 1) {
    const int to = __builtin_ctzll(targets);
    if ((enemy_ & SquareBit(AsSquare(to))) != 0)
      Capture(from, to, 0);
    else if (king)
      KeptUnscored(MakeMove(from, to, 0));  // every king move is made and tested
    else
      Quiet(from, to, 0);
  }
}

// As the generator: captures to the left, to the right, then the pushes, pawn by pawn.
void CEvasionPlanner::PawnMove(int from, int toCell, bool capture) {
  const int to = kSquareOf[toCell];
  const int row = RowOfCell(AsCell(toCell));
  if (row != 0 && row != 7) {
    if (capture)
      Capture(from, to, 0);
    else
      Quiet(from, to, 0);
    return;
  }
  // Promotions: a queen's is scored; a ruled-out under-promotion still puts its pawn back at the end of the list.
  for (int kind : {kPromoteQueen, kPromoteKnight, kPromoteRook, kPromoteBishop}) {
    if (capture)
      Capture(from, to, kind);
    else if (kind == kPromoteQueen)
      Scored(MakeMove(from, to, kind), kQueenPromotionValue);
    else
      KeptUnscored(MakeMove(from, to, kind));
  }
}

void CEvasionPlanner::PawnMoves() {
  const Colour side = board_.SideToMove(), enemy = Opponent(side);
  const int32_t* cells = board_.Cells();
  const int left = kPawnCaptureLeft[side], right = kPawnCaptureRight[side], push = kPawnPush[side];
  const int homeRow = side == kWhite ? 1 : 6;
  const int32_t* p = board_.PieceList(side, kListPawn);
  for (const int32_t* end = p + board_.ListCount(side, kListPawn); p != end; ++p) {
    const int cell = *p, from = kSquareOf[cell];
    if (ColourOf(cells[cell + left]) == enemy) PawnMove(from, cell + left, true);
    if (ColourOf(cells[cell + right]) == enemy) PawnMove(from, cell + right, true);
    if (cells[cell + push] != kEmpty) continue;
    PawnMove(from, cell + push, false);
    if (RowOfCell(AsCell(cell)) == homeRow && cells[cell + 2 * push] == kEmpty)
      Quiet(from, kSquareOf[cell + 2 * push], kMoveDoubleStep);
  }
}

void CEvasionPlanner::WalkMoves(const SliderReach& reach) {
  const Colour side = board_.SideToMove();
  enemy_ = board_.ColourSquares(Opponent(side));
  special_ = enemy_ | answers_;
  // Empty squares and enemy men, as the generator's targets.
  const SquareSet open = ~board_.Occupied() | enemy_;

  const int32_t* knights = board_.PieceList(side, kListKnight);
  for (int i = 0, n = board_.ListCount(side, kListKnight); i < n; ++i) {
    const int from = kSquareOf[knights[i]];
    StepperMoves(from, kSteps.knight[from] & open, false);
  }
  auto sliders = [&](int listKind, auto walk) {
    const int32_t* list = board_.PieceList(side, listKind);
    const SquareSet* sets = reach.Of(side, listKind);
    for (int i = 0, n = board_.ListCount(side, listKind); i < n; ++i) walk(kSquareOf[list[i]], sets[i] & open);
  };
  // Step lists: bishop -17 -15 15 17, rook -16 -1 1 16, queen -17 -16 -15 -1 1 15 16 17.
  sliders(kListBishop, [&](int from, SquareSet targets) {
    SliderMoves<kRaySouthWest, kRaySouthEast, kRayNorthWest, kRayNorthEast>(from, targets);
  });
  sliders(kListRook,
          [&](int from, SquareSet targets) { SliderMoves<kRaySouth, kRayWest, kRayEast, kRayNorth>(from, targets); });
  sliders(kListQueen, [&](int from, SquareSet targets) {
    SliderMoves<kRaySouthWest, kRaySouth, kRaySouthEast, kRayWest, kRayEast, kRayNorthWest, kRayNorth,
                kRayNorthEast>(from, targets);
  });
  const int king = kSquareOf[board_.KingCell(side)];
  StepperMoves(king, kSteps.king[king] & open, true);
  PawnMoves();

  // En passant: unscored, and always made and tested.
  MoveList enPassant;
  enPassant.count = 0;
  board_.GenerateEnPassant(enPassant);
  for (int i = 0; i < enPassant.count; ++i) KeptUnscored(enPassant.moves[i]);
  // A king in check cannot castle: no castling move is generated.
}

void CEvasionPlanner::Finish() {
  const int32_t* cells = board_.Cells();
  auto tried = [&](Move move) {
    return KindOf(cells[FromCell(move)]) == kKing || IsEnPassant(move) ||
           (check_.checkers == 1 && (answers_ & SquareBit(ToSquare(move))) != 0);
  };
  auto add = [&](Move move) {
    plan_.moves[plan_.count] = move;
    plan_.tried[plan_.count++] = tried(move);
  };
  plan_.count = 0;
  if (scored_.count > 1) CSearchContext::SortMoves(scored_);
  for (int i = 0; i < scored_.count; ++i) add(scored_.moves[i]);

  // Final tape places of the kept unscored moves, then those moves in that order.
  int order[kMoveListCapacity];
  for (int k = 0; k < keptCount_; ++k) {
    int place = tape_[k];
    while (place < rotations_) place += unscoredBeforeRotation_[place];
    tape_[k] = static_cast<int16_t>(place);
    int at = k;
    for (; at > 0 && tape_[order[at - 1]] > place; --at) order[at] = order[at - 1];
    order[at] = k;
  }
  for (int k = 0; k < keptCount_; ++k) add(kept_[order[k]]);
}

// True when the side to move attacks the enemy king on `cell`: its sliders
// by their attack sets, its pawns, knights and king by their steps.
bool AttacksEnemyKing(const CPosition& board, const SliderReach& reach, Cell cell) {
  const Colour side = board.SideToMove();
  const int square = kSquareOf[cell];
  if ((reach.reachedBy[side & 1] & SquareBit(AsSquare(square))) != 0) return true;
  const int32_t* cells = board.Cells();
  const int pawn = kPawn | side;
  if (cells[cell - kPawnCaptureLeft[side]] == pawn || cells[cell - kPawnCaptureRight[side]] == pawn) return true;
  if ((kSteps.king[square] & SquareBit(AsSquare(kSquareOf[board.KingCell(side)]))) != 0) return true;
  const int32_t* knights = board.PieceList(side, kListKnight);
  for (int i = 0, n = board.ListCount(side, kListKnight); i < n; ++i)
    if ((kSteps.knight[square] & SquareBit(AsSquare(kSquareOf[knights[i]]))) != 0) return true;
  return false;
}

}  // namespace

bool search::PlanEvasions(const CPosition& board, const SliderReach& reach, const CheckState& check,
                          EvasionPlan& plan) {
  const Colour side = board.SideToMove(), enemy = Opponent(board.SideToMove());
  const Cell king = board.KingCell(side);
  if (check.checkers == 0 || king == 0) return false;
  // A king left en prise is taken at once by the full way, whatever comes before it.
  const Cell enemyKing = board.KingCell(enemy);
  if (enemyKing != 0 && AttacksEnemyKing(board, reach, enemyKing)) return false;

  // The squares where a man other than the king may answer one check: the
  // checker's, and those between it and the king when it slides.
  SquareSet answers = 0;
  if (check.checkers == 1) {
    const Cell checker = AsCell(check.checkerCell);
    const int kind = KindOf(board.Cells()[checker]);
    if (kind == kKing) return false;  // the full way makes every move
    const int checkerSquare = kSquareOfCellTable[checker];
    answers = SquareBit(AsSquare(checkerSquare));
    if (kind == kBishop || kind == kRook || kind == kQueen) {
      const int direction =
          kStepDirections[kGeometry.direction[kDiffOffset + checker - king] + kStepDirectionOffset];
      answers |= SquaresBetween(kSquareOfCellTable[king], checkerSquare, direction);
    }
  }
  CEvasionPlanner planner(board, check, answers, plan);
  planner.WalkMoves(reach);
  planner.Finish();
  return true;
}
