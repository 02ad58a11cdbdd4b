// Protocol output, the clocks, and how mate scores are shown.
#include "core/output.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "core/score.h"

namespace {

// Scores beyond this carry a distance to mate.

}  // namespace

namespace {

// The command reader answers `isready` while the search prints its lines: one
// line at a time reaches the output, whole.
std::mutex outputLock;
// Set while the lines go to a sink instead; guarded by outputLock.
OutputSink outputSink = nullptr;
void* outputSinkContext = nullptr;
// A line formatted for the sink; longer lines are formatted a second time on the heap.
constexpr int kSinkLineSize = 4096;

void SendToSink(const char* format, va_list arguments) {
  char line[kSinkLineSize];
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  if (length >= 0 && length < kSinkLineSize) {
    outputSink(outputSinkContext, line, length);
  } else if (length > 0) {
    std::string longLine(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(longLine.data(), longLine.size(), format, again);
    outputSink(outputSinkContext, longLine.data(), length);
  }
  va_end(again);
}

}  // namespace

void LogMessage(const char* format, ...) {
  std::lock_guard<std::mutex> guard(outputLock);
  va_list arguments;
  va_start(arguments, format);
  if (outputSink != nullptr) {
    SendToSink(format, arguments);
  } else {
    std::vprintf(format, arguments);
    std::fflush(stdout);
  }
  va_end(arguments);
}

void SetOutputSink(OutputSink sink, void* context) {
  std::lock_guard<std::mutex> guard(outputLock);
  outputSink = sink;
  outputSinkContext = context;
}

void FlushOutput() {
  std::lock_guard<std::mutex> guard(outputLock);
  std::fflush(stdout);
}

void ExitAtOnce() {
  // Holding the lock, no line can be cut short by the exit.
  outputLock.lock();
  std::fflush(stdout);
  std::_Exit(0);
}

int64_t CpuMillis() { return static_cast<int64_t>(static_cast<double>(std::clock()) / 1000000.0 * 1000.0); }

int64_t NowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int MateInMoves(int score) {
  // Plies from the root to the mated position, the root move included. The
  // mating side moves on odd plies; a probe of the main search counts one ply
  // more than the tree, which the rounding absorbs.
  const int plies = kMateScore - (score < 0 ? -score : score) + 1;
  return score > 0 ? (plies + 1) / 2 : -(plies / 2);
}
