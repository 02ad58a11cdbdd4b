// Reading the `--name value` arguments of the command-line tools (datagen,
// tune): every value is checked against its range, and the first fault ends
// the reading with a message for the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCommandLine {
 public:
  explicit CCommandLine(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // Moves to the next argument name; false at the end or after a fault.
  bool Next();
  // When the current name is `name`, reads its value into `value` (a fault
  // when it is missing, not a whole decimal number, or outside [low, high])
  // and returns true; otherwise returns false and reads nothing.
  bool Number(const char* name, int32_t& value, int32_t low, int32_t high);
  bool Number64(const char* name, uint64_t& value);
  bool Decimal(const char* name, double& value, double low, double high);
  bool Text(const char* name, std::string& value);
  // The current name is none of the known ones.
  void Unknown();
  void Fail(const std::string& message);

  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }

 private:
  // The value after the current name, or null (a fault) when there is none.
  const std::string* Value();

  const std::vector<std::string>& arguments_;
  size_t next_ = 0;
  std::string current_;
  bool failed_ = false;
  std::string error_;
};
