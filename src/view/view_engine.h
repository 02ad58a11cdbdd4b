// The live view's hold on the engine: the one place of the view that touches
// it. The engine is driven exactly as the UCI loop drives it: command lines
// go through a command queue to a CUci object whose loop runs on a thread of
// its own, and what the engine prints is read through the output module's
// sink. Snapshots of the tree come from the running search through the
// engine's mailbox, or, while no search runs, are taken here.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tree/snapshot.h"

class CUci;
class CCommandQueue;

// What a command line left behind: whether it ran in time, and the engine's
// "info string" messages it printed.
struct ViewCommandResult {
  bool ran = false;
  std::vector<std::string> messages;
};

// The options the page sets, as the view last set them.
struct ViewOptions {
  bool strong = false;
  int32_t threads = 1;
  int32_t probeDepth = 1;
  int32_t multiPv = 1;
  int32_t hashMegabytes = 0;
};

// A Mode strong search's progress, read from its progress lines.
struct ViewStrongLine {
  int32_t depth = 0;
  int32_t selDepth = 0;
  std::string score;  // "cp N" or "mate N"
  std::string line;
};

class CViewEngine {
 public:
  // `hashMegabytes` caps the tree and the probe tables as option Hash does.
  explicit CViewEngine(int32_t hashMegabytes);
  ~CViewEngine();
  CViewEngine(const CViewEngine&) = delete;
  CViewEngine& operator=(const CViewEngine&) = delete;

  // Runs a command line (not `go`) and waits at most `waitMs` for it to have
  // run; a search that runs is stopped first, since every command waits for it.
  ViewCommandResult Run(const std::string& line, int64_t waitMs);
  // Starts `go` with the line's parameters; the search runs until Stop.
  void StartSearch(const std::string& goLine);
  // Stops the running search and waits at most `waitMs` for it to answer;
  // true when no search runs any more.
  bool Stop(int64_t waitMs);
  bool Searching();
  // The last "bestmove" line's move; empty before the first.
  std::string LastBestMove();

  // The snapshot of the tree (Mode exact) as JSON: from the running search
  // between its expansions, or taken here while none runs; false when the
  // search did not answer within `waitMs`.
  bool TreeSnapshotJsonText(const SnapshotRequest& request, int64_t waitMs, std::string& json);
  // The lines and figures of the last or running Mode strong search as JSON.
  std::string StrongJsonText();

  ViewOptions Options();
  void SetOptions(const ViewOptions& options);
  // The last `position` line the engine accepted; empty before the first.
  std::string PositionLine();

  // Ends the search and the engine's thread; called once, by the destructor
  // if not before.
  void Shut();

 private:
  static void ReadLine(void* context, const char* text, int length);
  void Loop();
  void ReadEngineLine(const std::string& line);
  bool WaitIdle(std::unique_lock<std::mutex>& held, int64_t waitMs);

  std::unique_ptr<CUci> uci_;
  std::unique_ptr<CCommandQueue> commands_;
  std::thread loop_;
  // Commands from the server's threads, one at a time.
  std::mutex commandLock_;
  // Guards what follows; the engine's thread changes it between lines.
  std::mutex lock_;
  std::condition_variable lineDone_;
  bool busy_ = false;
  bool shut_ = false;
  int64_t linesQueued_ = 0;
  int64_t linesDone_ = 0;
  std::vector<std::string> messages_;
  std::string bestMove_;
  std::string positionLine_;
  ViewOptions options_;
  // What the last Mode strong search showed, and its figures.
  ViewStrongLine strongLine_;
  int64_t strongNodes_ = 0;
  int64_t strongNps_ = 0;
  int64_t strongTime_ = 0;
  int32_t strongHashfull_ = 0;
  std::string strongPositionLine_;
};
