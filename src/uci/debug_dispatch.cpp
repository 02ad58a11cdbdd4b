// `debug`: the switches, the built-in test positions and the board diagram
// here; every other subcommand is handed to the test harness.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/output.h"
#include "core/text.h"
#include "harness/debug_commands.h"
#include "harness/draw_command.h"
#include "uci/uci.h"

namespace {

constexpr char kKiwipeteFen[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1 ";
constexpr char kPos3Fen[] = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -";
constexpr char kPos4Fen[] = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";

// An argument token kept past the next NextToken; `present` is false when the
// line ended before it.
struct Argument {
  bool present = false;
  std::string text;
  const char* Get() const { return present ? text.c_str() : nullptr; }
};

// Copies the token because NextToken reuses one buffer and the next call would overwrite it. Two
// separators in a row yield an empty token, which counts as present with an empty text; only the
// end of the line gives null from Get().
Argument ReadArgument(CUci& uci) {
  Argument argument;
  if (const char* token = uci.NextToken()) {
    argument.present = true;
    argument.text = token;
  }
  return argument;
}

// A long debug command, run as a job that stop and quit can end.
class CDebugJob {
 public:
  // Begins the job here and ends it in the destructor, so each way out of the branch ends it once.
  // A branch that uses this class needs its name in CCommandQueue::StartsJob too: otherwise a
  // `stop` read while the line still waits is not kept for it.
  explicit CDebugJob(CUci& uci) : uci_(uci) { uci_.BeginJob(JobKind::kDebug, SearchMode::kNormal); }
  ~CDebugJob() { uci_.EndJob(); }
  CDebugJob(const CDebugJob&) = delete;
  CDebugJob& operator=(const CDebugJob&) = delete;

 private:
  CUci& uci_;
};

}  // namespace

// Arguments a branch does not read are dropped by Dispatch, which discards the rest of the line
// after this call, so they are not run as commands.
void CUci::HandleDebug() {
  const char* token = NextToken();
  if (token == nullptr) return;
  // A copy, since the branches read further tokens into the buffer `token` points to.
  const std::string subcommand = token;
  const char* name = subcommand.c_str();

  if (Equals(name, "on")) {
    LogMessage("info string debug mode on\n");
  } else if (Equals(name, "off")) {
    LogMessage("info string debug mode off\n");
  } else if (Equals(name, "kiwipete")) {
    frontEndBoard.SetupFromFen(kKiwipeteFen);
    LogMessage("info string kiwipete position loaded\n");
  } else if (Equals(name, "pos3")) {
    frontEndBoard.SetupFromFen(kPos3Fen);
    LogMessage("info string pos3 position loaded\n");
  } else if (Equals(name, "pos4")) {
    frontEndBoard.SetupFromFen(kPos4Fen);
    LogMessage("info string pos4 position loaded\n");
  } else if (Equals(name, "display")) {
    // The diagram goes in as an argument, not as the format, so a percent sign in it would print
    // as it is.
    LogMessage("%s", frontEndBoard.Diagram().c_str());
  } else if (Equals(name, "perft")) {
    const Argument depth = ReadArgument(*this);
    const CDebugJob job(*this);
    DebugPerft(frontEndBoard, depth.Get(), engine.Control());
  } else if (Equals(name, "testperft")) {
    const CDebugJob job(*this);
    DebugTestPerft(frontEndBoard, engine.Control());
  } else if (Equals(name, "simetry")) {
    const Argument path = ReadArgument(*this);
    DebugSimetry(frontEndBoard, path.Get(), engine.Weights());
  } else if (EqualsIgnoreCase(name, "dumptree")) {
    DebugDumpTree(engine.NodePool());
  } else if (EqualsIgnoreCase(name, "savetree")) {
    const Argument path = ReadArgument(*this);
    char fen[kFenBufferSize];
    frontEndBoard.WriteFen(fen);
    DebugSaveTree(engine, path.Get(), fen);
  } else if (EqualsIgnoreCase(name, "drawtree")) {
    const Argument count = ReadArgument(*this);
    DebugDrawTree(engine.NodePool(), count.Get(), engine.TreeGrownBy() == TreeDriverKind::kBound);
  } else if (EqualsIgnoreCase(name, "sel")) {
    DebugSel(frontEndBoard, engine.Weights());
  } else if (EqualsIgnoreCase(name, "opt")) {
    DebugOpt(frontEndBoard, engine.Weights());
  } else if (EqualsIgnoreCase(name, "testepd")) {
    // Both values have to be held at once: for "debug testepd 5 a.epd" the first is "5" and the
    // second "a.epd".
    const Argument value = ReadArgument(*this);
    const Argument path = ReadArgument(*this);
    // Comes before the job begins, as in the other two branches that run a job on the engine. The
    // perft branches work on the board alone and do without it.
    engine.ApplyMemoryCap();
    const CDebugJob job(*this);
    DebugTestEpd(engine, value.Get(), path.Get());
  } else if (EqualsIgnoreCase(name, "t")) {
    engine.ApplyMemoryCap();
    const CDebugJob job(*this);
    DebugRunTodo(engine);
  } else if (EqualsIgnoreCase(name, "sts")) {
    const Argument value = ReadArgument(*this);
    engine.ApplyMemoryCap();
    const CDebugJob job(*this);
    DebugSts(engine, value.Get());
  } else if (Equals(name, "eval")) {
    DebugEval(frontEndBoard, engine.Weights());
  }
  // Any other subcommand does nothing.
}
