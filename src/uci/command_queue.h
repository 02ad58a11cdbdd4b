// The input reader: a thread that reads standard input line by line while the
// command loop runs commands, so that a search can be told to stop. Lines wait
// in a queue and run in order; while a search runs, `stop`, `ponderhit`,
// `isready` and `quit` act at once instead.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "tree/search_control.h"

class CCommandQueue {
 public:
  // `control` is the one the searches run under.
  explicit CCommandQueue(CSearchControl& control) : control_(control) {}
  CCommandQueue(const CCommandQueue&) = delete;
  CCommandQueue& operator=(const CCommandQueue&) = delete;

  // Starts the reader thread on standard input.
  void Start();
  // Waits for the reader thread (after the input has ended).
  void Join();

  // The next line to run; false once the input has ended and every line has
  // been handed out.
  bool NextLine(std::string& line);

  // A search of `mode` begins. The stop, ponderhit, isready and quit lines
  // that arrived since its `go` line (and before any later `go`) act on it now.
  void BeginSearch(SearchMode mode);
  // The search has printed its move: such lines queue up again.
  void EndSearch();

 private:
  enum class Urgent { kNone, kStop, kPonderHit, kIsReady, kQuit };

  void ReadInput();
  static Urgent Classify(const std::string& line);
  // Runs an urgent line against the running search; the queue's lock is held.
  void ActOn(Urgent command);

  CSearchControl& control_;
  std::mutex lock_;
  std::condition_variable lineArrived_;
  std::deque<std::string> lines_;
  bool inputEnded_ = false;
  bool searching_ = false;
  std::thread reader_;
};
