/*
 * Checks the conversion between squares and cells.
 */
#include <gtest/gtest.h>

#include "board/types.h"

// A round trip alone would miss a shared offset; fixed corners catch it.
TEST(Types, CellAndSquareConvert) {
  for (Square s = kSquareA1; s <= kSquareH8; ++s) EXPECT_EQ(SquareOfCell(CellOfSquare(s)), s);
  EXPECT_EQ(CellOfSquare(AsSquare(0)), 36);
  EXPECT_EQ(CellOfSquare(AsSquare(63)), 155);
}
