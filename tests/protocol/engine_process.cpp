/*
 * Runs an engine as a child process behind two pipes and gives the tests line-based,
 * deadline-bound access to it. Start makes the pipes and spawns the child; the send methods write
 * to one pipe, while the read methods all draw on Fill, which moves bytes from the other into a
 * shared buffer. WaitExit or Kill then reaps the child and resets the process id, so either may be
 * called again harmlessly. RunEngineScript strings these steps together for a one-shot script.
 */
#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <regex>
#include <thread>

extern char** environ;

namespace {

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Resetting the descriptor to -1 makes a second close a no-op, so CloseInput can be followed by
// the destructor without closing a reused number.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

EngineProcess::~EngineProcess() {
  Kill();
  CloseFd(toEngine_);
  CloseFd(fromEngine_);
}

bool EngineProcess::Start(const std::string& path, const std::vector<std::string>& arguments) {
  // A write to an engine that has already exited must fail, not kill the tests.
  signal(SIGPIPE, SIG_IGN);
  int input[2];
  int output[2];
  // Close-on-exec keeps these ends out of other spawned engines; an inherited write end would stop
  // an engine from seeing its input end. The copies made by dup2 lose the flag, so the child keeps
  // just its standard input and output.
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int status = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop the child's ends: while it held output[1] open, reading would never reach
  // end of output.
  close(input[0]);
  close(output[1]);
  toEngine_ = input[1];
  fromEngine_ = output[0];
  if (status != 0) {
    pid_ = -1;
    CloseFd(toEngine_);
    CloseFd(fromEngine_);
    return false;
  }
  return true;
}

bool EngineProcess::SendRaw(const std::string& bytes) {
  std::size_t written = 0;
  // A pipe may accept only part of the bytes, so writing resumes at the first unsent one.
  while (written < bytes.size()) {
    if (toEngine_ < 0) return false;
    const ssize_t n = write(toEngine_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

bool EngineProcess::Send(const std::string& line) { return SendRaw(line + "\n"); }

void EngineProcess::CloseInput() { CloseFd(toEngine_); }

bool EngineProcess::Fill(long long deadlineMs) {
  if (outputEnded_ || fromEngine_ < 0) return false;
  const long long remaining = deadlineMs - NowMs();
  if (remaining <= 0) {
    timedOut = true;
    return false;
  }
  pollfd descriptor{fromEngine_, POLLIN, 0};
  const int ready = poll(&descriptor, 1, static_cast<int>(remaining));
  // True without new data is fine here: callers loop, and the next call recomputes the time left.
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) {
    timedOut = ready == 0;
    return false;
  }
  char chunk[65536];
  const ssize_t n = read(fromEngine_, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) {
    outputEnded_ = true;
    return false;
  }
  pending_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// Buffered lines are served before the pipe is touched. After a timeout an incomplete line stays
// buffered for the next call.
bool EngineProcess::ReadLine(std::string& line, int timeoutMs) {
  timedOut = false;
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    if (!Fill(deadline)) break;
  }
  // A last line without its newline still counts once the output has ended.
  if (outputEnded_ && !pending_.empty()) {
    line.swap(pending_);
    pending_.clear();
    return true;
  }
  return false;
}

bool EngineProcess::ReadUntil(const std::string& prefix, std::vector<std::string>* lines, int timeoutMs) {
  // One deadline covers all the lines, so a steadily printing engine cannot extend it: with 1000
  // ms allowed and 700 used, the next line gets 300.
  const long long deadline = NowMs() + timeoutMs;
  std::string line;
  for (;;) {
    const long long remaining = deadline - NowMs();
    if (remaining <= 0 || !ReadLine(line, static_cast<int>(remaining))) {
      if (remaining <= 0) timedOut = true;
      return false;
    }
    if (lines != nullptr) lines->push_back(line);
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  }
}

bool EngineProcess::ReadToEnd(std::string& output, int timeoutMs) {
  timedOut = false;
  const long long deadline = NowMs() + timeoutMs;
  // Fill does the work; on a timeout the partial output is still handed over, with false returned.
  while (Fill(deadline)) {
  }
  output += pending_;
  pending_.clear();
  return outputEnded_;
}

int EngineProcess::WaitExit(int timeoutMs) {
  if (pid_ < 0) return -1;
  const long long deadline = NowMs() + timeoutMs;
  for (;;) {
    int status = 0;
    // Polled without blocking, and before the deadline check, so even a tiny timeout gets one look
    // at the process.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (done < 0 || NowMs() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Kill();
  return -1;
}

void EngineProcess::Kill() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

ScriptResult RunEngineScript(const std::string& script, int timeoutMs) {
  ScriptResult result;
  EngineProcess engine;
  if (!engine.Start(QUILLMARE_ENGINE_PATH)) return result;
  const long long deadline = NowMs() + timeoutMs;
  // Written from a second thread so that an engine printing a lot while the
  // script is long cannot block both sides on full pipes.
  std::thread writer([&engine, &script] {
    engine.SendRaw(script);
    engine.CloseInput();
  });
  engine.ReadToEnd(result.output, timeoutMs);
  result.timedOut = engine.timedOut;
  // Reading and waiting share one budget: 45000 ms of reading out of 60000 leaves 15000 for the
  // exit.
  const long long remaining = deadline - NowMs();
  result.exitStatus = engine.WaitExit(remaining > 0 ? static_cast<int>(remaining) : 1);
  // Killing the engine (on a timeout) breaks the pipe and frees the writer.
  writer.join();
  return result;
}

std::string MaskTimes(const std::string& output) {
  // For example, " time 12 nps 3400" becomes " time # nps #"; the first group keeps the word and
  // its spaces.
  static const std::regex kVaryingFigure(R"(( (time|nps) )-?[0-9]+)");
  return std::regex_replace(output, kVaryingFigure, "$1#");
}

// Empty lines inside are kept, but a final newline adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
