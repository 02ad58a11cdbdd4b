// Drives the built engine as a GUI would: a child process fed through a pipe
// on its standard input, read through a pipe on its standard output. Every
// read has a deadline, so a hung engine fails a test instead of hanging it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class EngineProcess {
 public:
  EngineProcess() = default;
  ~EngineProcess();
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Starts the engine at `path` with the command-line `arguments`; false when
  // it cannot be started.
  bool Start(const std::string& path, const std::vector<std::string>& arguments = {});
  // Writes `line` and a newline.
  bool Send(const std::string& line);
  // Writes the bytes as they are.
  bool SendRaw(const std::string& bytes);
  // Ends the engine's input (as a GUI closing the pipe).
  void CloseInput();

  // One output line without its newline; false at end of output or when
  // nothing arrives within `timeoutMs`.
  bool ReadLine(std::string& line, int timeoutMs);
  // Reads lines until one starts with `prefix` (that line included); each
  // line read is appended to `lines` when it is given.
  bool ReadUntil(const std::string& prefix, std::vector<std::string>* lines, int timeoutMs);
  // Everything until the engine closes its output.
  bool ReadToEnd(std::string& output, int timeoutMs);

  // The exit status once the process has ended, -1 after a signal or when it
  // is still running after `timeoutMs` (it is then killed).
  int WaitExit(int timeoutMs);
  // Ends the process if it still runs.
  void Kill();
  // The engine's process id (-1 before Start).
  pid_t Pid() const { return pid_; }

  // True when the last read stopped on its deadline rather than on data or
  // end of output.
  bool timedOut = false;

 private:
  // Reads what is available within the deadline into `pending_`; false at end
  // of output or on the deadline.
  bool Fill(long long deadlineMs);

  pid_t pid_ = -1;
  int toEngine_ = -1;
  int fromEngine_ = -1;
  bool outputEnded_ = false;
  std::string pending_;
};

// Result of a whole script fed to a fresh engine whose input then ends.
struct ScriptResult {
  std::string output;
  int exitStatus = -1;
  bool timedOut = false;
};

// How long a whole script may take before the engine counts as hung. The
// sanitizer builds check the board after every move and run several times
// slower, so a depth-2 bound-driver search alone can take most of a minute
// there on a busy machine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kScriptTimeoutMs = 300000;
#else
constexpr int kScriptTimeoutMs = 60000;
#endif

// Starts the built engine, writes `script` (lines separated by '\n'), closes
// its input and collects everything it prints.
ScriptResult RunEngineScript(const std::string& script, int timeoutMs = kScriptTimeoutMs);

// The output with the figures that vary from run to run replaced by "#": the
// values after " time " and " nps ".
std::string MaskTimes(const std::string& output);

// The output split into lines (without their newlines).
std::vector<std::string> SplitLines(const std::string& output);
