// Fuzz target: the parameter file loader. Any file content must load without a
// fault; the weights are put back to their defaults after every run.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "eval/params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ParamEntry defaults[kParamCount];
  static bool saved = false;
  if (!saved) {
    std::memcpy(defaults, ParamTable, sizeof defaults);
    std::freopen("/dev/null", "w", stdout);  // the loader's console lines are not of interest here
    saved = true;
  }
  const char* path = "fuzz-params.txt";
  FILE* file = std::fopen(path, "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  LoadParamFile(path);
  std::memcpy(ParamTable, defaults, sizeof defaults);
  return 0;
}
