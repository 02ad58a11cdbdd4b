/*
 * Walks the argument list with one cursor: Next takes a token as the current name, and the reader
 * whose name matches takes the token after it as the value. A reader returns true for its name
 * even when the value is bad, so a chain of readers joined by || stops there and the caller has to
 * ask Failed(). The target keeps its old content on a fault.
 */
#include "harness/cli_arguments.h"

#include <cerrno>
#include <cstdlib>

bool CCommandLine::Next() {
  if (failed_ || next_ >= arguments_.size()) return false;
  current_ = arguments_[next_++];
  return true;
}

const std::string* CCommandLine::Value() {
  if (next_ >= arguments_.size()) {
    Fail(current_ + " needs a value");
    return nullptr;
  }
  // Moving past the value keeps Next from taking it for a name.
  return &arguments_[next_++];
}

bool CCommandLine::Number(const char* name, int32_t& value, int32_t low, int32_t high) {
  if (current_ != name) return false;
  const std::string* text = Value();
  if (text == nullptr) return true;
  char* end = nullptr;
  errno = 0;
  const long long read = std::strtoll(text->c_str(), &end, 10);
  // Empty text also leaves end at a terminator, so it needs its own test. The range is compared
  // before narrowing: 4294967297 is refused, not cut to 1.
  if (text->empty() || *end != '\0' || errno != 0 || read < low || read > high) {
    Fail(current_ + " wants a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
         *text + "'");
    return true;
  }
  value = static_cast<int32_t>(read);
  return true;
}

bool CCommandLine::Number64(const char* name, uint64_t& value) {
  if (current_ != name) return false;
  const std::string* text = Value();
  if (text == nullptr) return true;
  char* end = nullptr;
  errno = 0;
  const unsigned long long read = std::strtoull(text->c_str(), &end, 10);
  // strtoull wraps a negative number without an error: "-1" would read as 18446744073709551615.
  if (text->empty() || *end != '\0' || errno != 0 || (*text)[0] == '-') {
    Fail(current_ + " wants a whole number of 0 or more, not '" + *text + "'");
    return true;
  }
  value = read;
  return true;
}

bool CCommandLine::Decimal(const char* name, double& value, double low, double high) {
  if (current_ != name) return false;
  const std::string* text = Value();
  if (text == nullptr) return true;
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text->c_str(), &end);
  // The negated range test also refuses "nan", for which both comparisons are false.
  if (text->empty() || *end != '\0' || errno != 0 || !(read >= low && read <= high)) {
    Fail(current_ + " wants a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + *text +
         "'");
    return true;
  }
  value = read;
  return true;
}

bool CCommandLine::Text(const char* name, std::string& value) {
  if (current_ != name) return false;
  const std::string* text = Value();
  if (text != nullptr) value = *text;
  return true;
}

void CCommandLine::Unknown() { Fail("unknown argument '" + current_ + "'"); }

void CCommandLine::Fail(const std::string& message) {
  // A later fault must not replace the first message.
  if (failed_) return;
  failed_ = true;
  error_ = message;
}
