// Sends standard output to /dev/null for as long as the object lives, so that
// searches run for their counts (the bench signature, the bench program) do
// not print their progress lines.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class CSilencedStdout {
 public:
  CSilencedStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      dup2(devNull, STDOUT_FILENO);
      close(devNull);
    }
  }
  ~CSilencedStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
  }
  CSilencedStdout(const CSilencedStdout&) = delete;
  CSilencedStdout& operator=(const CSilencedStdout&) = delete;

 private:
  int saved_;
};
