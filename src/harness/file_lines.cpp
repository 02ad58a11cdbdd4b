#include "harness/file_lines.h"

#if __has_include("board/validate.h")
#include "board/validate.h"
#endif

int ReadLinePiece(FILE* file, char* buffer, int size) {
  int count = 0;
  while (count < size - 1) {
    const int c = std::getc(file);
    if (c == EOF) break;
    buffer[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[count] = '\0';
  return count == 0 ? -1 : count;
}

#if __has_include("board/validate.h")
bool IsSearchableLine(const char* line) { return IsSearchablePosition(line); }
#else
bool IsSearchableLine(const char*) { return true; }
#endif
