// The board's small types: a cell, a square and a colour are told apart by the
// compiler, so a mix-up at a call fails to build instead of reading the wrong
// array entry. These checks run at compile time; the cases below pin the
// operators that keep the mailbox arithmetic typed.
#include <gtest/gtest.h>

#include <concepts>
#include <type_traits>
#include <utility>

#include "board/keys.h"
#include "board/position.h"
#include "board/types.h"

namespace {

// No implicit conversion between the kinds, nor from a bare int to any of
// them; each still reads as an int for array indices and arithmetic.
static_assert(!std::is_convertible_v<Cell, Square>);
static_assert(!std::is_convertible_v<Square, Cell>);
static_assert(!std::is_convertible_v<int, Cell>);
static_assert(!std::is_convertible_v<int, Square>);
static_assert(!std::is_convertible_v<int, Colour>);
static_assert(!std::is_convertible_v<Cell, Colour>);
static_assert(!std::is_convertible_v<Square, Colour>);
static_assert(std::is_convertible_v<Cell, int> && std::is_convertible_v<Square, int>);
static_assert(std::is_convertible_v<Colour, int>);

// No run-time cost: each is a 32-bit integer underneath.
static_assert(sizeof(Cell) == sizeof(int32_t) && sizeof(Square) == sizeof(int32_t));
static_assert(sizeof(Colour) == sizeof(int32_t));
static_assert(std::is_trivially_copyable_v<Cell> && std::is_trivially_copyable_v<Square>);

// The move encoding hands out squares and cells, and takes squares.
static_assert(std::is_same_v<decltype(ToSquare(Move{})), Square>);
static_assert(std::is_same_v<decltype(FromSquare(Move{})), Square>);
static_assert(std::is_same_v<decltype(ToCell(Move{})), Cell>);
static_assert(std::is_same_v<decltype(FromCell(Move{})), Cell>);
static_assert(std::is_same_v<decltype(std::declval<const CPosition&>().KingCell(kWhite)), Cell>);
static_assert(std::is_same_v<decltype(Opponent(kWhite)), Colour>);
static_assert(std::is_same_v<decltype(ColourOf(kWhitePawn)), Colour>);

template <typename S>
concept MakesMoveFrom = requires(S s) { MakeMoveValue(s, s, 0); };
static_assert(MakesMoveFrom<Square> && !MakesMoveFrom<Cell> && !MakesMoveFrom<int>);

template <typename C>
concept ConvertsToSquare = requires(C c) { SquareOfCell(c); };
static_assert(ConvertsToSquare<Cell> && !ConvertsToSquare<Square> && !ConvertsToSquare<int>);

template <typename S>
concept ConvertsToCell = requires(S s) { CellOfSquare(s); };
static_assert(ConvertsToCell<Square> && !ConvertsToCell<Cell> && !ConvertsToCell<int>);

template <typename S>
concept KeysPieceOn = requires(S s) { PieceKey(kWhitePawn, s); };
static_assert(KeysPieceOn<Square> && !KeysPieceOn<Cell> && !KeysPieceOn<int>);

// The attack test takes a cell and a colour, in that order; a square, a piece
// code or swapped arguments do not build.
template <typename C, typename S>
concept TestsAttackOn = requires(const CPosition& p, C c, S s) { p.IsAttacked(c, s); };
static_assert(TestsAttackOn<Cell, Colour>);
static_assert(!TestsAttackOn<Square, Colour> && !TestsAttackOn<int, Colour>);
static_assert(!TestsAttackOn<Cell, int> && !TestsAttackOn<Colour, Cell>);

template <typename C>
concept PlacesOn = requires(CPosition& p, C c) { p.PlacePiece(c, kWhitePawn); };
static_assert(PlacesOn<Cell> && !PlacesOn<Square> && !PlacesOn<int>);

template <typename C>
concept MovesBetween = requires(CPosition& p, C c) { p.MovePiece(c, c, kWhitePawn); };
static_assert(MovesBetween<Cell> && !MovesBetween<Square>);

// A piece code is no colour: king lookups and the opponent want a Colour.
template <typename C>
concept NamesKingOf = requires(const CPosition& p, C c) { p.KingCell(c); };
static_assert(NamesKingOf<Colour> && !NamesKingOf<int> && !NamesKingOf<Cell>);

template <typename C>
concept HasOpponent = requires(C c) { Opponent(c); };
static_assert(HasOpponent<Colour> && !HasOpponent<int>);

// A step along the mailbox stays a cell; two cells differ by an int.
static_assert(std::is_same_v<decltype(kCellE1 + 16), Cell>);
static_assert(std::is_same_v<decltype(kCellE1 - 1), Cell>);
static_assert(std::is_same_v<decltype(kCellE8 - kCellE1), int>);

}  // namespace

TEST(BoardTypes, StepsAndLoopsKeepTheirValues) {
  EXPECT_EQ(kCellE1 + 16, CellAt(1, 4));
  EXPECT_EQ(kCellE8 - kCellE1, 112);
  EXPECT_EQ(SquareOfCell(kCellH8), kSquareH8);
  EXPECT_EQ(SquareAt(3, 4), AsSquare(28));
  int visited = 0;
  for (Square s = kSquareA1; s <= kSquareH8; ++s) {
    EXPECT_EQ(SquareOfCell(CellOfSquare(s)), s);
    ++visited;
  }
  EXPECT_EQ(visited, 64);
  Colour colour = kWhite;
  EXPECT_EQ(++colour, kBlack);
  EXPECT_EQ(Opponent(kBlack), kWhite);
  // A move names its squares, and its cells through them.
  const Move move = MakeMoveValue(SquareAt(1, 4), SquareAt(3, 4), kMoveDoubleStep);
  EXPECT_EQ(FromSquare(move), AsSquare(12));
  EXPECT_EQ(ToCell(move), CellAt(3, 4));
}
