// Fuzz target: EPD line reading. The runner reads the fuzz input as its EPD
// file; the search of each position is replaced by a fixed answer so that only
// the reading, splitting and move conversion are exercised.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "harness/epd.h"

namespace {

class CReadingOnlyEpd final : public CEpd {
 public:
  explicit CReadingOnlyEpd(CEngine& engine) : CEpd(engine) {}
  bool TestPosition() override { return JudgeAnswer("e2e4"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    std::freopen("/dev/null", "w", stdout);
    started = true;
  }
  const char* path = "fuzz-suite.epd";
  FILE* file = std::fopen(path, "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  static CEngine engine;  // never searched on: the runner only reads
  // A fresh runner per input: nothing read for one input is seen by the next.
  auto epd = std::make_unique<CReadingOnlyEpd>(engine);
  epd->filePath = path;
  epd->value = 1;
  epd->RunTest();
  return 0;
}
