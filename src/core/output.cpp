// Protocol output and the processor-time clock every time figure uses.
#include "core/output.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "core/score.h"

namespace {

// Scores beyond this carry a distance to mate.
constexpr int kMateDisplayThreshold = 31949;

}  // namespace

void LogMessage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  std::fflush(stdout);
}

int64_t CpuMillis() { return static_cast<int64_t>(static_cast<double>(std::clock()) / 1000000.0 * 1000.0); }

int MateDisplay(int score) {
  int remaining = 0;
  if (score > kMateDisplayThreshold) {
    remaining = kMateScore - score;
  } else if (score < -kMateDisplayThreshold) {
    remaining = -score - kMateScore;
  }
  // Exactly +-32000 (and every ordinary score) is shown as it is.
  if (remaining == 0) return score;
  return remaining / 2;
}
