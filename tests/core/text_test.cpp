// The one decimal reader and the comparisons every layer uses.
#include "core/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {

// Texts at the edges of the reading: signs, blanks, stray characters, and the
// ends of the 32- and 64-bit ranges.
const char* const kTexts[] = {
    "0", "60000", "-5", "+7", "12abc", "abc", "", "-", "--3", "+-3", "- 5", "3.9", "007", " \t\n42", "0x10",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999", "-99999999999",
    "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
    "123456789012345678901234567890", "-123456789012345678901234567890", "70000", "-70000",
};

TEST(ParseDecimal, ReadsLikeStringToInteger) {
  for (const char* text : kTexts) {
    SCOPED_TRACE(text);
    // strtoll serves as the reference: it skips leading blanks, takes one sign, stops at the first
    // non-digit and gives 0 without digits, so "12abc" is 12 and "0x10" in base 10 is 0.
    const long long wide = std::strtoll(text, nullptr, 10);
    EXPECT_EQ(ParseDecimal64(text), wide);
    // The int reader must match the 64-bit value clamped to int, not its low bits: "2147483648"
    // becomes 2147483647.
    const long long held = wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : wide;
    EXPECT_EQ(ParseDecimal(text), held);
  }
}

TEST(ParseDecimal, SaturatesAtTheRangeEnds) {
  EXPECT_EQ(ParseDecimal("99999999999"), INT_MAX);
  EXPECT_EQ(ParseDecimal("-99999999999"), INT_MIN);
  EXPECT_EQ(ParseDecimal64("99999999999999999999"), LLONG_MAX);
  EXPECT_EQ(ParseDecimal64("-99999999999999999999"), LLONG_MIN);
  // This is the exact minimum, not a clamped value; its magnitude is one more than LLONG_MAX can
  // hold.
  EXPECT_EQ(ParseDecimal64("-9223372036854775808"), LLONG_MIN);
}

TEST(EqualsIgnoreCase, WholeTextAnyCase) {
  EXPECT_TRUE(EqualsIgnoreCase("MCTS_AB", "mcts_ab"));
  EXPECT_TRUE(EqualsIgnoreCase("VaLuE", "value"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  // A shared prefix is not enough, whichever argument is the shorter.
  EXPECT_FALSE(EqualsIgnoreCase("value", "values"));
  EXPECT_FALSE(EqualsIgnoreCase("val", "value"));
  EXPECT_FALSE(EqualsIgnoreCase("name", ""));
  EXPECT_TRUE(Equals("go", "go"));
  EXPECT_FALSE(Equals("go", "Go"));
}

TEST(CopyText, CutsToTheRoomGiven) {
  char room[5];
  // The size includes the terminator, so five bytes keep four characters.
  CopyText(room, "abcdefgh", sizeof room);
  EXPECT_STREQ(room, "abcd");
  // Without a new terminator after "ab", the leftover "cd" would still show.
  CopyText(room, "ab", sizeof room);
  EXPECT_STREQ(room, "ab");
}

}  // namespace
