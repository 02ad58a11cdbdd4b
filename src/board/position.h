// CPosition: a chess position and the operations on it: set-up and FEN, the
// diagram, move generation, make/unmake, notation and perft. It holds nothing
// of the evaluation or the searches; those keep their own state beside it.
#pragma once

#include <cstdint>
#include <string>

#include "board/geometry.h"
#include "board/keys.h"
#include "board/square_sets.h"
#include "board/types.h"

struct SliderReach;

// Piece-square values, [piece ordinal][square][0 middle game, 1 end game],
// from which a position keeps its two running totals. The evaluation owns the
// table it builds from its weights; a position reads the one it was given.
struct PieceSquareTable {
  int32_t values[12][64][2];
};
// The table of a position no evaluation has given one: every value 0.
inline constexpr PieceSquareTable kNoPieceSquareValues{};

// What a pass (MakeNullMove) changed, kept by the caller for UnmakeNullMove.
struct NullMoveUndo {
  int32_t enPassantCell;
};

class CPosition {
 public:
  CPosition();

  // --- what the position holds, for reading --------------------------------
  Colour SideToMove() const { return sideToMove_; }
  // The cell a pawn of the side to move may take en passant on, 0 for none.
  int32_t EnPassantCell() const { return enPassantCell_; }
  // A bit per castling right held (index as for CastlingRookCell).
  int32_t CastlingRights() const { return castlingRights_; }
  // The running key of the placement alone; FullKey adds the side, the
  // castling rights and the en-passant cell.
  uint64_t Key() const { return positionKey_; }
  // The key positions are looked up and repetitions found by, in every
  // search and in the tree: the placement, the castling rights, the
  // en-passant cell and the side to move.
  uint64_t FullKey() const {
    return positionKey_ ^ CastlingKey() ^ KeyTable[kEnPassantKeyBase + enPassantCell_] ^
           KeyTable[kSideKeyBase + sideToMove_];
  }
  // By cell: the piece code standing there (kEmpty, kOffBoard off the board),
  // and a listed man's index in its piece list (-1 for none).
  const auto& Cells() const { return cells_; }
  const auto& ListSlots() const { return listSlots_; }
  // The piece lists and their counts, each as one flat array (laid out as
  // described with the fields below).
  const auto& PieceLists() const { return pieceLists_; }
  const auto& ListCounts() const { return listCounts_; }
  // The running piece-square totals, White minus Black, and the table they
  // are summed from.
  int32_t MgTotal() const { return mgTotal_; }
  int32_t EgTotal() const { return egTotal_; }
  const PieceSquareTable* PieceSquareValues() const { return pieceSquareTable_; }
  // The placement as sets of squares: every man, one colour's men, one
  // colour's listed pawns.
  SquareSet Occupied() const { return occupiedSquares_; }
  SquareSet ColourSquares(Colour colour) const { return colourSquares_[colour & 1]; }
  SquareSet PawnSquares(Colour colour) const { return pawnSquares_[colour & 1]; }
  // The cell the rook of a castling right starts on (index 0 White king side,
  // 1 White queen side, 2 Black king side, 3 Black queen side).
  int32_t CastlingRookCell(int right) const { return castlingRookCell_[right]; }
  // The castling field is written as the rooks' files (HAha) instead of KQkq.
  bool ShredderCastling() const { return shredderCastling_; }

  // The part of the lookup key that the castling rights give.
  uint64_t CastlingKey() const { return castlingKeys_[castlingRights_ & (kCastlingRightSets - 1)]; }
  // Castling geometry for the rooks on the files given per right (a rook
  // file of a right not held is not read) and the kings on their cells;
  // fills the castling fields and the castle mask below.
  void SetCastling(const int rookColumns[kCastlingRights], const Cell kingCells[2]);
  // The rook's journey of the castling move whose king arrives on `kingTo`.
  CastlingRookJourney CastlingRookOf(Cell kingTo) const;

  // --- list access helpers -------------------------------------------------
  const int32_t* ListBlock(Colour colour) const { return &pieceLists_[(colour & 1) * kListBlockSize]; }
  const int32_t* PieceList(Colour colour, int listKind) const { return ListBlock(colour) + kListOffset[listKind]; }
  int32_t ListCount(Colour colour, int listKind) const { return listCounts_[(colour & 1) * kListKinds + listKind]; }
  Cell KingCell(Colour colour) const { return static_cast<Cell>(ListBlock(colour)[kKingListIndex]); }
  // A zero key (an empty or a mirrored placement) takes the side key of the
  // side to move before a table lookup, so that the key of nothing is not 0.
  void SeedEmptyKey() {
    if (positionKey_ == 0) SeedKeyOfNothing();
  }
  void SeedKeyOfNothing();
  // The running state agrees with the cells: every listed man stands on its
  // cell at its slot, every man is listed (unless its list was already full
  // at set-up), and the key and both totals recomputed from the cells equal
  // the running ones.
  bool IsConsistent() const;
  // Keeps the running totals from `table` from now on: they are summed
  // again over the men on the board, so the position is consistent with it
  // at once. A copy of the position reads the same table.
  void UsePieceSquareTable(const PieceSquareTable& table);

  // True when the side to move's king is attacked.
  bool InCheck() const { return IsAttacked(KingCell(sideToMove_), Opponent(sideToMove_)); }

  // --- board/fen.cpp -------------------------------------------------------
  void ClearBoard();
  // Loads a FEN text. Never reads past the text's end. Returns false when the
  // placement put a piece outside the 64 squares or twice on one square (the
  // board then holds only the well-placed pieces).
  bool SetupFromFen(const char* fen);
  bool SetupMirroredFromFen(const char* fen);
  void RebuildPieceLists();
  void WriteFen(char* buffer) const;  // buffer of at least 83 characters
  // The board as a diagram of ranks and files, then the side to move.
  std::string Diagram() const;

  // --- board/movegen.cpp ---------------------------------------------------
  bool IsAttacked(Cell cell, Colour side) const;
  void GenerateMoves(MoveList& list) const;
  void GenerateEnPassant(MoveList& list) const;
  void GenerateCastling(MoveList& list) const;
  void AddPawnMove(MoveList& list, Cell fromCell, Cell toCell) const;
  // The full pseudo-legal list in the fixed order: pieces and pawns, en
  // passant, castling. `list.count` is reset first.
  void GenerateAllMoves(MoveList& list) const;
  // The same moves in another order (pieces by square sets, each to its
  // targets in square order), with no scores written: for perft, which
  // neither orders nor scores.
  void GenerateAllMovesUnscored(MoveList& list) const;

  // --- board/makemove.cpp --------------------------------------------------
  void RemovePiece(Cell cell);
  void PlacePiece(Cell cell, int code);
  void MovePiece(Cell fromCell, Cell toCell, int code);
  void MakeMove(Move move, UndoInfo& undo);
  void UnmakeMove(Move move, const UndoInfo& undo);
  // The general make and unmake behind the two above, which keep the plain
  // moves and captures to themselves.
  void MakeAnyMove(Move move, UndoInfo& undo);
  void UnmakeAnyMove(Move move, const UndoInfo& undo);
  // The side to move passes: the turn goes over and the en-passant cell, which
  // only the passing side could have used, is cleared. The placement, its key
  // and the castling rights stay; the record keeps the en-passant cell, the
  // one thing a pass loses. Calls nest with MakeMove/UnmakeMove.
  void MakeNullMove(NullMoveUndo& undo) {
    undo.enPassantCell = enPassantCell_;
    sideToMove_ = Opponent(sideToMove_);
    enPassantCell_ = 0;
  }
  void UnmakeNullMove(const NullMoveUndo& undo) {
    sideToMove_ = Opponent(sideToMove_);
    enPassantCell_ = undo.enPassantCell;
  }
  // Legality test after MakeMove: the side that just moved is not in check.
  bool LastMoveWasLegal() const { return !IsAttacked(KingCell(Opponent(sideToMove_)), sideToMove_); }
  // The attackers of the side to move's king, for the test below.
  CheckState Checks() const;
  // The same, reading the sliders' attack sets already found for this position.
  CheckState Checks(const SliderReach& reach) const;
  // The enemy pawns, king and knights among those attackers, added to `state`.
  void AddLeaperChecks(Cell kingCell, CheckState& state) const;
  // Calls `visit(cell)` for every enemy bishop, rook and queen (in that order)
  // that could reach `kingCell` on an empty board; what stands between is the
  // caller's to look at.
  template <typename Visit>
  void ForEachSliderAimedAt(Cell kingCell, Visit&& visit) const {
    const Colour enemy = Opponent(sideToMove_);
    const int32_t* lists = ListBlock(enemy);
    const int32_t* counts = &listCounts_[(enemy & 1) * kListKinds];
    const int32_t* table = kGeometry.attack.data() + kDiffOffset;
    constexpr int kSliders[3] = {kListBishop, kListRook, kListQueen};
    constexpr int kBits[3] = {kAttackBishop, kAttackRook, kAttackQueen};
    for (int k = 0; k < 3; ++k)
      for (const int32_t *p = lists + kListOffset[kSliders[k]], *end = p + counts[kSliders[k]]; p != end; ++p)
        if (table[kingCell - *p] & kBits[k]) visit(*p);
  }
  // The same answer as LastMoveWasLegal() after MakeMove(move), given the
  // mover's Checks() before the move, cheaper when the mover moved neither
  // its king nor en passant: a single checker must have been taken or
  // blocked, and then only the line from the king through the vacated origin
  // can have opened; the full test runs only when that line ends on an enemy
  // slider, or in double check.
  bool LastMoveWasLegal(Move move, const CheckState& before) const;
  // Checks() and the pinned men of the side to move.
  PinnedCheckState ChecksAndPins() const;
  // The pinned men alone, for a caller that knows the checks already.
  SquareSet PinnedMen() const;
  // The same answer again, given the mover's ChecksAndPins() before the move:
  // a man that was not pinned uncovers nothing, and a pinned one only when it
  // leaves the line from its king. The check and the exceptions are handled
  // as by the test above.
  inline bool LastMoveWasLegal(Move move, const PinnedCheckState& before) const;
  // Its part for a mover that was not in check and did not take en passant,
  // given only its pinned men and the man that moved (on the move's arrival).
  inline bool LastMoveWasLegalOutOfCheck(Move move, SquareSet pinned, int moved) const;
  // The test of a man that was pinned: it stays legal on the ray from its
  // king through its origin (a step off the ray gives another direction from
  // the king, or none). Rare, so kept out of the loops that inline the test
  // above: inlined, its table lookups cost those loops a register.
  [[gnu::noinline]] bool PinnedManStaysOnItsLine(Move move) const {
    return StaysOnLineFromKing(move, KingCell(Opponent(sideToMove_)));
  }
  // The line test itself, for the king on `king`.
  static bool StaysOnLineFromKing(Move move, int king) {
    return kGeometry.direction[kDiffOffset + ToCell(move) - king] ==
           kGeometry.direction[kDiffOffset + FromCell(move) - king];
  }

  // --- board/notation.cpp --------------------------------------------------
  // How castling is written and read as coordinate text on this board: the
  // king taking its own rook (e1h1) when on, as Chess960 GUIs speak; the
  // king's two steps (e1g1) when off, as in standard chess. Set-up keeps it.
  void UseChess960Text(bool on) { chess960Text_ = on; }
  bool Chess960Text() const { return chess960Text_; }
  void MoveToText(Move move, char* buffer) const;  // buffer of at least 6 characters
  // The legal move named by coordinate text (a promotion letter in either
  // case), or kNoMove for text that names none; the board is left as it was.
  Move LegalMoveOfText(const char* text);
  // Plays the move named by coordinate text when it is legal here; false (and
  // the board unchanged) for text that names no legal move.
  bool ApplyMoveText(const char* text);
  Move ParseSan(const char* text);

  // --- board/perft.cpp -----------------------------------------------------
  // The leaves of the legal move tree `depth` plies deep (0 for depth <= 0).
  int64_t Perft(int depth);
  // The legal moves among the generated `list` of this position, whose
  // checks and pins are `before`: counted by the pins where that decides, or
  // each made, tested and unmade (MadeLeaves, which counts the same).
  int64_t LegalLeaves(const MoveList& list, const PinnedCheckState& before);
  int64_t MadeLeaves(const MoveList& list, const PinnedCheckState& before);

 private:
  // The board's writers beside the member functions: the inline make and
  // unmake the searches' loops take into themselves, and the FEN reader.
  friend struct board_update;
  friend struct FenText;
  // Tests that need a deliberately broken board (the consistency check, the
  // FEN writer's answer to a code that is no piece) reach the fields through
  // this; the engine itself never defines it.
  friend struct PositionTestHook;

  void SetKingCell(Colour colour, Cell cell) { pieceLists_[(colour & 1) * kListBlockSize + kKingListIndex] = cell; }

  // The side, the castling rights and the en-passant cell are kept apart:
  // copied next to each other into UndoInfo, adjacent fields here were read
  // by one wide load that waits on the two narrow stores of the last unmake.
  Colour sideToMove_ = kWhite;
  int32_t enPassantCell_ = 0;
  uint64_t positionKey_ = 0;
  int32_t cells_[kCellCount];
  int32_t listSlots_[kCellCount];
  int32_t castlingRights_ = 0;
  // Piece lists, one block of kListBlockSize per colour, Black's first and
  // White's second (block = colour & 1): pawns (8), knights (10), bishops
  // (10), rooks (10), queens (9), then the king cell. One flat array, so that
  // make/unmake reach any entry with one index (kPieceIndex.listStart).
  int32_t pieceLists_[2 * kListBlockSize];
  // List counts: Black pawns ... queens, then White pawns ... queens.
  int32_t listCounts_[10];
  // By cell: the castling rights a move from or to it keeps (those of a king
  // or rook starting there cleared).
  int32_t castleMask_[kCellCount];
  // Running piece-square totals of every man on the board, White minus Black,
  // summed from *pieceSquareTable_ (set-up, make and unmake read it there).
  int32_t mgTotal_ = 0;
  int32_t egTotal_ = 0;
  const PieceSquareTable* pieceSquareTable_ = &kNoPieceSquareValues;
  // The placement again as sets of squares, kept with the cells by set-up and
  // make/unmake: every non-empty cell, each colour's pieces and each colour's
  // listed pawns, [0] Black and [1] White as the piece lists.
  SquareSet occupiedSquares_ = 0;
  SquareSet colourSquares_[2] = {0, 0};
  SquareSet pawnSquares_[2] = {0, 0};
  // What the running key differs by from the key of the placement: the men a
  // mirrored set-up leaves out of the key, and the side key an empty key takes.
  uint64_t keyBias_ = 0;
  // Castling as the set-up found it, for each right (index 0 White king side,
  // 1 White queen side, 2 Black king side, 3 Black queen side): the cell its
  // rook starts on, the squares that must be empty (king and rook aside) and
  // the squares the king crosses, which must not be attacked; each side's
  // king cell (index colour & 1); the lookup-key part of every set of rights,
  // which names the rooks' files where they are not the corners.
  int32_t castlingRookCell_[kCastlingRights];
  SquareSet castlingEmptySquares_[kCastlingRights];
  SquareSet castlingCrossedSquares_[kCastlingRights];
  int32_t castlingKingCell_[2];
  uint64_t castlingKeys_[kCastlingRightSets];
  // The castling field is written as the rooks' files (HAha) instead of KQkq.
  bool shredderCastling_ = false;
  // Castling is written and preferred as the king taking its own rook; a
  // setting of the board that set-up keeps and copies carry.
  bool chess960Text_ = false;
};

inline bool CPosition::LastMoveWasLegal(Move move, const PinnedCheckState& before) const {
  if (before.checkers != 0 || IsEnPassant(move)) return LastMoveWasLegal(move, static_cast<const CheckState&>(before));
  return LastMoveWasLegalOutOfCheck(move, before.pinned, cells_[ToCell(move)]);
}

inline bool CPosition::LastMoveWasLegalOutOfCheck(Move move, SquareSet pinned, int moved) const {
  const Square fromSquare = FromSquare(move);
  if ((pinned & SquareBit(fromSquare)) == 0) {
    // Only the king's own step needs the attack test; a king is never pinned.
    return KindOf(moved) != kKing || LastMoveWasLegal();
  }
  return PinnedManStaysOnItsLine(move);
}

// Checked builds (sanitizers, fuzzing) stop at the first inconsistent
// position; elsewhere the check costs nothing.
#ifdef QUILLMARE_CHECK_INVARIANTS
void AbortOnInconsistency(const CPosition& position);
#define QUILLMARE_ASSERT_CONSISTENT(position) AbortOnInconsistency(position)
#else
#define QUILLMARE_ASSERT_CONSISTENT(position) ((void)0)
#endif

// True when the pseudo-legal `move` leaves the mover's king safe: made,
// tested and unmade, so the position is unchanged afterwards.
inline bool IsLegalMove(CPosition& position, Move move) {
  UndoInfo undo;
  position.MakeMove(move, undo);
  const bool legal = position.LastMoveWasLegal();
  position.UnmakeMove(move, undo);
  return legal;
}

// Walks the legal moves of `position` in the generator's order: each move is
// made, handed to `visit` on the position after it when it is legal, and
// unmade again, so the position is unchanged afterwards.
template <typename Visit>
void ForEachLegalMove(CPosition& position, Visit&& visit) {
  MoveList list;
  position.GenerateAllMoves(list);
  const CheckState check = position.Checks();
  for (int i = 0; i < list.count; ++i) {
    const Move move = list.moves[i];
    UndoInfo undo;
    position.MakeMove(move, undo);
    if (position.LastMoveWasLegal(move, check)) visit(move);
    position.UnmakeMove(move, undo);
  }
}

// True when the side to move has a legal move.
inline bool HasLegalMove(CPosition& position) {
  MoveList list;
  position.GenerateAllMoves(list);
  for (int i = 0; i < list.count; ++i) {
    if (IsLegalMove(position, list.moves[i])) return true;
  }
  return false;
}
