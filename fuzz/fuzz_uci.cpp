// Fuzz target: the UCI command loop as a whole. Each input is a script of
// lines fed to one engine front end. So that a run stays short, the harness
// reshapes what would search for long or leave the process: `go` becomes a
// depth-limited search of a few expansions (a few per input), perft depths,
// tree drawings, worker counts and probe depths are capped, `quit` is dropped, and file paths
// cannot leave the scratch directory.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval_weights.h"
#include "tree/worker.h"
#include "uci/uci.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  std::string current;
  for (char c : line) {
    if (IsSeparator(c)) {
      tokens.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  tokens.push_back(current);
  return tokens;
}

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Searches one input may start; later `go` lines are dropped.
constexpr int kSearchesPerInput = 3;
int searchesLeft = 0;

// The line as the harness lets it reach the engine, or "" to drop it.
std::string Tame(const std::string& rawLine, bool defaultDriver) {
  // The engine reads a line only up to its first NUL byte; so does the harness.
  const std::string line = rawLine.substr(0, rawLine.find('\0'));
  if (Contains(line, "quit") || Contains(line, "/")) return "";
  std::vector<std::string> tokens = Tokens(line);
  std::string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "go") {
      if (searchesLeft == 0) return "";
      --searchesLeft;
      // The default driver stops after one expansion at depth 3, the
      // bound-based one after 18 at depth 1.
      out += defaultDriver ? "go depth 3" : "go depth 1";
      return out;
    }
    if (t == "perft" || t == "testepd" || t == "sts" || t == "t" || t == "T" || t == "testperft") {
      out += t + " " + std::to_string(line.size() % 3 + 1);
      return out;
    }
    // A drawing stays small, so that Graphviz, when present, lays it out at once.
    std::string name = t;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "drawtree") {
      out += t + " " + std::to_string(line.size() % 3 + 1);
      return out;
    }
    out += t;
    if (i + 1 < tokens.size()) out += ' ';
  }
  // Keep option values that cost time or threads small (option names ignore case).
  std::string lower = out;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (Contains(lower, "cpus") || Contains(lower, "threads"))
    return "setoption name threads value " + std::to_string(line.size() % 3);
  // Probe depth 3 with two workers made units of 10 to 30 s under the
  // sanitizers; depth 2 runs the same fixed-depth code at a tenth of the cost.
  if (Contains(lower, "probedepth"))
    return "setoption name probedepth value " + std::to_string(static_cast<int>(line.size() % 4) - 1);
  return out;
}

// Puts back everything that outlives one input, so that every input runs on
// the state of a freshly started engine: the weights and the evaluation level,
// the options (driver, probe depth, workers), the search tree, the game
// history, the position and its refusal, and the files the debug commands write.
void ResetEngineState(CUci& uci) {
  CEngine& engine = uci.engine;
  engine.Workers().Start(1);
  engine.Workers().probeDepth = ProbeDepth::FromOption(1);
  engine.SetTreeDriver(true);
  engine.NodePool().ForgetTree();
  engine.History().Clear();
  engine.Weights() = CEvalWeights();
  uci.frontEndBoard.SetupFromFen(kStartPositionFen);
  uci.positionRefused = false;
  for (const char* file : {"tree.txt", "tree.dot", "tree.svg", "testepd.txt", "si.txt", "no.txt"}) std::remove(file);
  searchesLeft = kSearchesPerInput;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    std::freopen("/dev/null", "w", stdout);  // the engine's answers are not of interest here
    started = true;
  }
  // One command loop for every input, so that its engine's node block is set
  // up once; everything it keeps between commands is put back first.
  static CUci* uci = new CUci;
  ResetEngineState(*uci);
  std::string script(reinterpret_cast<const char*>(data), size);
  size_t begin = 0;
  while (begin <= script.size()) {
    size_t end = script.find('\n', begin);
    if (end == std::string::npos) end = script.size();
    const std::string line = Tame(script.substr(begin, end - begin), uci->engine.SelectedDriver() == TreeDriverKind::kDefault);
    if (!line.empty()) uci->ProcessLine(line);
    begin = end + 1;
  }
  uci->engine.Workers().Stop();  // no threads are left running between inputs
  return 0;
}
