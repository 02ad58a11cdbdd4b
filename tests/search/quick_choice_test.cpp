// The quickest legal choice: one ply, the quiet evaluation, no search.
#include "search/quick_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string TextOf(const CPosition& position, Move move) {
  char text[8];
  position.MoveToText(move, text);
  return text;
}

// Which move the quick choice takes, among all or among the allowed ones.
TEST(QuickOnePlyChoice, MatesTakesAndKeepsToTheAllowedMoves) {
  const struct {
    const char* name;
    const char* fen;
    std::vector<std::string> allowed;
    const char* move;  // "" for no move
    int value;         // checked when not 1
  } kCases[] = {
      // A mate outranks everything; a stalemate (f1f7, f1c4) counts as a draw.
      {"mate in one", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", {}, "f1f8", kMateScore},
      // Equal values: the earliest in the generator's order.
      {"only stalemates allowed", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", {"f1f7", "f1c4"}, "f1c4", 0},
      // The exchanges count: the hanging queen is taken, not left.
      {"takes the queen", "4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", {}, "d2d5", 1},
      {"no legal move", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", {}, "", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CPosition root;
    ASSERT_TRUE(root.SetupFromFen(c.fen));
    std::vector<Move> allowed;
    for (const std::string& text : c.allowed) allowed.push_back(root.LegalMoveOfText(text.c_str()));
    CSearchContext context;
    const QuickChoice choice = QuickOnePlyChoice(context, root, allowed);
    if (c.move[0] == '\0') {
      EXPECT_EQ(choice.move, kNoMove);
      continue;
    }
    ASSERT_NE(choice.move, kNoMove);
    EXPECT_EQ(TextOf(root, choice.move), c.move);
    if (c.value != 1) {
      EXPECT_EQ(choice.value, c.value);
    }
    EXPECT_EQ(choice.positions, c.allowed.empty() ? choice.positions : static_cast<int64_t>(c.allowed.size()));
  }
}

}  // namespace
