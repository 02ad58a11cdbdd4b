// `debug savetree FILE`: the last search's snapshot as JSON, for either tree
// driver and for Mode strong, through the command loop as a GUI sends it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "harness_support.h"
#include "uci/uci.h"

namespace {

// Drives one in-process CUci with protocol lines, then checks what it prints and the JSON file it
// leaves. Options, position and the last search carry over from one Run call to the next within a
// test, but each test starts with a new CUci. A search must therefore come before the savetree
// command that is meant to succeed.
class SaveTreeTest : public InTempDirectory {
 protected:
  // Capture begins before the command and ends before the return, so the result holds the output
  // of this one line.
  std::string Run(const std::string& line) {
    StdoutCapture capture;
    uci_->ProcessLine(line);
    return capture.Finish();
  }

  std::unique_ptr<CUci> uci_ = std::make_unique<CUci>();
};

TEST_F(SaveTreeTest, WritesTheTreeOfEitherDriverAfterASearch) {
  struct Case {
    const char* driverOption;
    const char* driverName;
  };
  // Both passes use the same file name, so a stale file from the first would fail the second's
  // driver check.
  for (const Case c : {Case{"true", "\"driver\":\"default\""}, Case{"false", "\"driver\":\"bound\""}}) {
    SCOPED_TRACE(c.driverOption);
    Run(std::string("setoption name mcts_ab value ") + c.driverOption);
    Run("position startpos moves e2e4");
    Run("go nodes 150");
    EXPECT_NE(Run("debug savetree tree.json").find("info string tree saved to tree.json"), std::string::npos);
    const std::string json = ReadTextFile("tree.json");
    EXPECT_EQ(json.rfind("{\"kind\":\"tree\"", 0), 0u);
    EXPECT_NE(json.find(c.driverName), std::string::npos);
    // The en passant field is a dash even after e2e4, as no black pawn can capture there.
    EXPECT_NE(json.find("\"rootFen\":\"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - \""), std::string::npos);
    EXPECT_NE(json.find("\"running\":false"), std::string::npos);
    // The root and its 20 replies at least.
    EXPECT_GE(CountOccurrences(json, "\"expanded\"") + CountOccurrences(json, "\"leaf\""), 21);
  }
}

TEST_F(SaveTreeTest, ModeStrongWritesItsLinesAndFigures) {
  Run("setoption name Mode value strong");
  Run("position startpos");
  Run("go depth 5");
  Run("debug savetree strong.json");
  const std::string json = ReadTextFile("strong.json");
  EXPECT_EQ(json.rfind("{\"kind\":\"strong\"", 0), 0u);
  // The trailing comma keeps a depth such as 50 from matching.
  EXPECT_NE(json.find("\"depth\":5,"), std::string::npos);
  EXPECT_NE(json.find("\"line\":\""), std::string::npos);
  EXPECT_NE(json.find("\"nodesPerSecond\":"), std::string::npos);
}

TEST_F(SaveTreeTest, RefusesWithoutATreeAFileNameOrAWritablePath) {
  EXPECT_NE(Run("debug savetree tree.json").find("info string no search tree"), std::string::npos);
  // Gives the next two commands a tree, leaving only the name or path to refuse.
  Run("go nodes 20");
  EXPECT_NE(Run("debug savetree").find("info string savetree needs a file name"), std::string::npos);
  EXPECT_NE(Run("debug savetree no-such-dir/tree.json").find("info string cannot open no-such-dir/tree.json"),
            std::string::npos);
}

}  // namespace
