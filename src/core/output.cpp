// Protocol output, the clocks, and how mate scores are shown.
#include "core/output.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "core/score.h"

namespace {

// Scores beyond this carry a distance to mate.

}  // namespace

namespace {

// The command reader answers `isready` while the search prints its lines: one
// line at a time reaches the output, whole.
std::mutex outputLock;

}  // namespace

void LogMessage(const char* format, ...) {
  std::lock_guard<std::mutex> guard(outputLock);
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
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
