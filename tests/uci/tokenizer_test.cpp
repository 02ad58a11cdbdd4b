#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "uci/uci.h"

namespace {

// Every token NextToken gives for `line`, in order.
std::vector<std::string> Tokens(CUci& uci, const std::string& line) {
  uci.SetLine(line);
  std::vector<std::string> tokens;
  while (const char* token = uci.NextToken()) tokens.emplace_back(token);
  return tokens;
}

class TokenizerTest : public ::testing::Test {
 protected:
  std::unique_ptr<CUci> uci = std::make_unique<CUci>();
};

TEST_F(TokenizerTest, EachSeparatorEndsAtMostOneToken) {
  using Strings = std::vector<std::string>;
  const struct {
    std::string line;
    Strings tokens;
  } kCases[] = {
      {"", {}},
      {"uci", {"uci"}},
      {"go depth 2", {"go", "depth", "2"}},
      // The separator after a token goes with it; a second one is a token of its own.
      {"a b", {"a", "b"}},
      {"a  b", {"a", "", "b"}},
      {"a   b", {"a", "", "", "b"}},
      {" a", {"", "a"}},
      {"a ", {"a"}},
      {"a  ", {"a", ""}},
      // Tab, carriage return and line feed separate exactly as a space does.
      {"a\tb\rc\nd", {"a", "b", "c", "d"}},
      {"isready\r", {"isready"}},
      {"\t \r", {"", "", ""}},
      // Other control and high bytes belong to the token.
      {"x\x01y \xff\xfe", {"x\x01y", "\xff\xfe"}},
      // A NUL byte ends the line.
      {std::string("uci\0isready", 11), {"uci"}},
      {std::string("a \0 b", 5), {"a"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    EXPECT_EQ(Tokens(*uci, c.line), c.tokens);
  }
}

TEST_F(TokenizerTest, EndOfLineStaysEndUntilTheNextLine) {
  uci->SetLine("stop");
  ASSERT_STREQ(uci->NextToken(), "stop");
  EXPECT_EQ(uci->NextToken(), nullptr);
  EXPECT_EQ(uci->NextToken(), nullptr);
  uci->SetLine("ponderhit");
  EXPECT_STREQ(uci->NextToken(), "ponderhit");
}

TEST_F(TokenizerTest, NewLineRestartsAtItsBeginning) {
  uci->SetLine("one two three");
  ASSERT_STREQ(uci->NextToken(), "one");
  // A shorter line after a partly read longer one must start from its own first character.
  EXPECT_EQ(Tokens(*uci, "x"), std::vector<std::string>{"x"});
}

TEST_F(TokenizerTest, TokensAndLinesOfAnyLength) {
  const std::string longToken(100000, 'q');
  EXPECT_EQ(Tokens(*uci, "a " + longToken + " b"), (std::vector<std::string>{"a", longToken, "b"}));
  const std::string separators(50000, ' ');
  EXPECT_EQ(Tokens(*uci, separators).size(), separators.size());
}

}  // namespace
