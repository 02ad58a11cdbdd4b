// Writes a C++ source that holds a file's bytes, for the build to compile a
// network into the engine: embed_file <input or -> <output.cpp> <header>
// <function>. The source includes <header> and defines <function>() (which
// returns an nnue::EmbeddedFile) over the bytes; "-" embeds nothing.
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBytesPerLine = 20;

bool ReadAll(const char* path, std::vector<unsigned char>& bytes) {
  FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return false;
  unsigned char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: embed_file <input or -> <output.cpp> <header> <function>\n");
    return 2;
  }
  const char* input = argv[1];
  std::vector<unsigned char> bytes;
  if (std::strcmp(input, "-") != 0 && !ReadAll(input, bytes)) {
    std::fprintf(stderr, "embed_file: cannot read %s\n", input);
    return 1;
  }
  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "embed_file: cannot write %s\n", argv[2]);
    return 1;
  }
  std::fprintf(out, "// Written by the build from %s; not to be edited.\n#include \"%s\"\n\n", input, argv[3]);
  if (bytes.empty()) {
    std::fprintf(out, "nnue::EmbeddedFile %s() { return {nullptr, 0}; }\n", argv[4]);
  } else {
    std::fprintf(out, "namespace {\nalignas(64) const unsigned char kEmbedded[%zu] = {\n", bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
      std::fprintf(out, "%u,%s", bytes[i], (i + 1) % kBytesPerLine == 0 || i + 1 == bytes.size() ? "\n" : "");
    std::fprintf(out, "};\n}  // namespace\n\n");
    std::fprintf(out, "nnue::EmbeddedFile %s() { return {kEmbedded, sizeof kEmbedded}; }\n", argv[4]);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
