#include <gtest/gtest.h>

#include "board/types.h"

TEST(Types, CellAndSquareConvert) {
  for (int s = 0; s < 64; ++s) EXPECT_EQ(SquareOfCell(CellOfSquare(s)), s);
  EXPECT_EQ(CellOfSquare(0), 36);
  EXPECT_EQ(CellOfSquare(63), 155);
}
