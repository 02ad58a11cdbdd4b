// Fuzz target: the parameter file loader. Any file content must load without a
// fault into weights of its own.
#include <cstdint>
#include <cstdio>

#include "eval/eval_weights.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    std::freopen("/dev/null", "w", stdout);  // the loader's console lines are not of interest here
    started = true;
  }
  const char* path = "fuzz-params.txt";
  FILE* file = std::fopen(path, "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  CEvalWeights weights;
  weights.LoadFile(path);
  return 0;
}
