/*
 * Reads lines in bounded pieces, character by character, so zero bytes count towards the returned
 * length.
 */
#include "harness/file_lines.h"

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
