// `debug drawtree`: its files and info string lines, with and without
// Graphviz's dot on the path, on trees grown by both drivers.
#include "harness/draw_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness_support.h"
#include "tree/engine.h"
#include "uci/uci.h"

namespace {

constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
constexpr char kRenderHint[] = "render it with dot -Tsvg tree.dot -o tree.svg";

// True when an executable named dot lies in one of the path's folders.
bool DotOnPath() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::istringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((folder + "/dot").c_str(), X_OK) == 0) return true;
  }
  return false;
}

// PATH replaced for as long as the object lives.
class ScopedPath {
 public:
  explicit ScopedPath(const char* path) {
    if (const char* old = std::getenv("PATH")) saved_ = old;
    setenv("PATH", path, 1);
  }
  ~ScopedPath() { setenv("PATH", saved_.c_str(), 1); }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::string saved_;
};

int NodeStatements(const std::string& dot) {
  const std::regex statement("\n  n[0-9]+ \\[label=");
  const std::sregex_iterator first(dot.begin(), dot.end(), statement);
  return static_cast<int>(std::distance(first, std::sregex_iterator()));
}

class DrawCommandTest : public InTempDirectory {
 protected:
  // A depth-2 search of the start position by one of the drivers.
  void Search(bool boundDriver) {
    StdoutCapture quiet;
    SearchRequest request;
    request.rootFen = kStartFen;
    request.driver = boundDriver ? TreeDriverKind::kBound : TreeDriverKind::kDefault;
    request.depthLimit = 2;
    engine_->SearchTree(request);
  }
  std::string Draw(const char* countToken, bool boundDriver) {
    StdoutCapture out;
    DebugDrawTree(engine_->NodePool(), countToken, boundDriver);
    return out.Finish();
  }

  std::unique_ptr<CEngine> engine_ = std::make_unique<CEngine>();
};

TEST_F(DrawCommandTest, NoTreeGetsTheAnswerOfTheTreeDump) {
  EXPECT_EQ(Draw(nullptr, false), "info string no search tree\n");
  // A root without children is no tree either.
  engine_->NodePool().SetRoot(engine_->NodePool().Acquire(), kStartFen);
  EXPECT_EQ(Draw("10", true), "info string no search tree\n");
  EXPECT_FALSE(std::filesystem::exists("tree.dot"));
}

TEST_F(DrawCommandTest, UnwritableFileIsReported) {
  Search(false);
  std::filesystem::create_directory("tree.dot");
  EXPECT_EQ(Draw(nullptr, false), "info string cannot open tree.dot\n");
}

// Without dot the file is still written, the line says how to render it, and
// no picture of an earlier tree is left beside it.
TEST_F(DrawCommandTest, WithoutDotTheLineSaysHowToRender) {
  Search(false);
  WriteTextFile("tree.svg", "an earlier picture");
  const struct {
    const char* token;
    int nodes;
  } rows[] = {{nullptr, 61}, {"5", 6}, {"none", 1}, {"-4", 1}};
  const ScopedPath emptyPath("/nonexistent-quillmare-path");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.token == nullptr ? "no count" : row.token);
    const std::string line = Draw(row.token, false);
    EXPECT_EQ(line, "info string tree.dot written, " + std::to_string(row.nodes) +
                        " nodes; Graphviz's dot is not on the path: " + kRenderHint + "\n");
    EXPECT_EQ(NodeStatements(ReadTextFile("tree.dot")), row.nodes);
    EXPECT_FALSE(std::filesystem::exists("tree.svg"));
  }
}

// dot accepts the file of a real search under both drivers.
TEST_F(DrawCommandTest, DotRendersTheTreesOfBothDrivers) {
  if (!DotOnPath()) GTEST_SKIP() << "Graphviz's dot is not on the path";
  for (const bool boundDriver : {false, true}) {
    SCOPED_TRACE(boundDriver);
    Search(boundDriver);
    EXPECT_EQ(Draw(nullptr, boundDriver), "info string tree.dot and tree.svg written, 61 nodes\n");
    const std::string svg = ReadTextFile("tree.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_EQ(CountOccurrences(svg, "class=\"node\""), 61);
    EXPECT_NE(svg.find(boundDriver ? "based driver:" : "default driver:"), std::string::npos);
    EXPECT_EQ(CountOccurrences(svg, "prob "), boundDriver ? 61 : 0);
  }
}

// Over the command loop: the name ignores case, the count is its argument,
// and the drawing names the driver that grew the tree, whatever mcts_ab says now.
TEST_F(DrawCommandTest, CommandLoopPassesCountAndTheDriverOfTheLastSearch) {
  const ScopedPath emptyPath("/nonexistent-quillmare-path");
  auto uci = std::make_unique<CUci>();
  StdoutCapture out;
  uci->ProcessLine("setoption name mcts_ab value false");
  uci->ProcessLine("go depth 1");
  uci->ProcessLine("setoption name mcts_ab value true");
  uci->ProcessLine("debug DrawTree 3 isready");
  const std::string printed = out.Finish();
  EXPECT_NE(printed.find("info string tree.dot written, 4 nodes;"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("readyok"), std::string::npos);
  EXPECT_NE(ReadTextFile("tree.dot").find("bound-based driver: 4 of"), std::string::npos);
}

}  // namespace
