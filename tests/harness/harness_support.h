// Helpers for the tests of the test harness: capture of standard output and a
// fresh working directory for the commands that read and write files there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Everything printed to standard output between construction and Finish().
class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    saved_ = dup(fileno(stdout));
    sink_ = std::tmpfile();
    dup2(fileno(sink_), fileno(stdout));
  }
  ~StdoutCapture() { Finish(); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  const std::string& Finish() {
    if (sink_ != nullptr) {
      std::fflush(stdout);
      dup2(saved_, fileno(stdout));
      close(saved_);
      std::rewind(sink_);
      char chunk[4096];
      size_t got;
      while ((got = std::fread(chunk, 1, sizeof chunk, sink_)) > 0) text_.append(chunk, got);
      std::fclose(sink_);
      sink_ = nullptr;
    }
    return text_;
  }

 private:
  int saved_ = -1;
  FILE* sink_ = nullptr;
  std::string text_;
};

inline std::string ReadTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline int CountOccurrences(const std::string& text, const std::string& word) {
  int count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

// A fresh temporary working directory for as long as the object lives.
class TempWorkingDirectory {
 public:
  TempWorkingDirectory() : home_(std::filesystem::current_path()) {
    char pattern[] = "/tmp/quillmare-harness-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~TempWorkingDirectory() {
    std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempWorkingDirectory(const TempWorkingDirectory&) = delete;
  TempWorkingDirectory& operator=(const TempWorkingDirectory&) = delete;

 private:
  std::filesystem::path home_;
  std::filesystem::path path_;
};

// Runs each test in a fresh temporary working directory.
class InTempDirectory : public ::testing::Test {
 private:
  TempWorkingDirectory directory_;
};
