// The input reader: a thread that reads standard input line by line while the
// command loop runs commands, so that a search or a long debug command can be
// told to stop. Lines wait in a queue and run in order. `stop` and `ponderhit`
// go to the search (or long debug command) that runs when they are read, or,
// when none runs yet, to the first one still waiting in the queue; while a
// search runs, `isready` is answered at once. `quit` stops whatever runs or
// waits, lets every line read before it run, and then ends the process.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "search/search_control.h"

// What a job (a command the reader can stop) is: a `go`, which answers
// `isready` while it runs, or a long debug command (perft, an EPD run), after
// which a waiting `isready` is answered in its turn.
enum class JobKind { kSearch, kDebug };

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

  // A line from another source than standard input (the live view): read as
  // the reader reads a line. False once the input has ended (`quit`, or
  // CloseInput), when the line is dropped.
  bool Push(std::string line);
  // The input has ended, as at the end of standard input: the lines queued
  // still run, an analysis search is told nobody can stop it any more.
  void CloseInput();

  // The next line to run; false once the input has ended and every line has
  // been handed out.
  bool NextLine(std::string& line);

  // A job of the line last handed out begins (a search of `mode`, or a debug
  // command). The stop and ponderhit meant for it, and a quit, act on it now;
  // a search also answers every waiting isready now.
  void BeginJob(JobKind kind, SearchMode mode);
  // The job is over: stop and ponderhit wait for the next one again.
  void EndJob();

  // True for a line the reader counts as a job: `go`, or `debug` with one of
  // the subcommands that can run for long.
  static bool StartsJob(const std::string& line);

 private:
  enum class Urgent { kNone, kStop, kPonderHit, kIsReady, kQuit };

  // A line waiting to run, with what was meant for its job before it began.
  struct Entry {
    std::string text;
    bool job = false;
    bool stop = false;
    bool ponderHit = false;
  };

  void ReadInput();
  static Urgent Classify(const std::string& line);
  // Runs `stop`, `ponderhit`, `isready` or `quit` as it is read; the lock is
  // held. Returns true when the line is used up (false: it waits in the queue).
  bool ActOn(Urgent command);
  // The job a stop or ponderhit read now is meant for: the line being run when
  // its job has not begun, else the first job waiting; null for none.
  Entry* WaitingJob();

  CSearchControl& control_;
  std::mutex lock_;
  std::condition_variable lineArrived_;
  std::deque<Entry> lines_;
  // The line the command loop runs now, as far as its job is concerned.
  Entry current_;
  bool inputEnded_ = false;
  // `quit` was read: every job still to come is stopped as it begins.
  bool quitting_ = false;
  bool running_ = false;
  JobKind runningKind_ = JobKind::kSearch;
  std::thread reader_;
};
