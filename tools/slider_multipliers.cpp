// Run by the build: searches a multiplier for every bishop and rook square
// from a fixed seed and writes them as C++ initialisers to the file named on
// the command line, for the board's slider attack tables.
#include <cstdio>

#include "board/slider_multiplier_search.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  slider_search::MultiplierSource source;
  std::fprintf(out, "// Written by tools/slider_multipliers.cpp at build time.\n");
  const struct {
    const char* name;
    const slider_search::SliderLines& lines;
  } kinds[2] = {{"kBishopMultipliers", slider_search::kBishopLines}, {"kRookMultipliers", slider_search::kRookLines}};
  for (const auto& kind : kinds) {
    std::fprintf(out, "constexpr uint64_t %s[64] = {\n", kind.name);
    for (int square = 0; square < 64; ++square) {
      const uint64_t multiplier = slider_search::FindMultiplier(square, kind.lines, source);
      if (multiplier == 0) return 1;
      std::fprintf(out, "    0x%016llXULL,\n", static_cast<unsigned long long>(multiplier));
    }
    std::fprintf(out, "};\n");
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
