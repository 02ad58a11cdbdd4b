// Captures what the engine prints to standard output while a test runs.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class CStdoutCapture {
 public:
  CStdoutCapture() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = dup(STDOUT_FILENO);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~CStdoutCapture() { Finish(); }

  // What has reached the file so far, without flushing standard output.
  std::string WrittenSoFar() const {
    std::string written;
    char buffer[4096];
    ssize_t read = 0;
    for (off_t offset = 0; (read = pread(fileno(file_), buffer, sizeof buffer, offset)) > 0; offset += read) {
      written.append(buffer, static_cast<size_t>(read));
    }
    return written;
  }

  // Restores standard output and returns everything printed since the start.
  std::string Finish() {
    if (file_ == nullptr) return text_;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::rewind(file_);
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, read);
    std::fclose(file_);
    file_ = nullptr;
    return text_;
  }

 private:
  FILE* file_ = nullptr;
  int saved_ = -1;
  std::string text_;
};

// Splits captured output into lines (without their newlines).
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The number that follows `field` (e.g. " time ") in a progress line, or -1.
inline long FieldValue(const std::string& line, const std::string& field) {
  const size_t at = line.find(field);
  if (at == std::string::npos) return -1;
  return std::strtol(line.c_str() + at + field.size(), nullptr, 10);
}

// Replaces the figures that depend on the clock (time and nps) with '#'.
inline std::string MaskClock(const std::string& text) {
  std::string masked;
  size_t at = 0;
  while (at < text.size()) {
    const size_t time = text.find(" time ", at);
    const size_t nps = text.find(" nps ", at);
    const size_t field = time < nps ? time : nps;
    if (field == std::string::npos) break;
    const size_t start = field + (field == time ? 6 : 5);
    size_t end = start;
    if (end < text.size() && text[end] == '-') ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    masked.append(text, at, start - at);
    masked.push_back('#');
    at = end;
  }
  masked.append(text, at, std::string::npos);
  return masked;
}
