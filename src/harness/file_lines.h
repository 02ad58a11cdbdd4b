// Reading the position files of the test commands.
#pragma once

#include <cstdio>

// Reads one line, or the next piece of a line longer than `size` - 1
// characters, into `buffer`, keeping its line feed. Returns the number of
// characters read, or -1 at the end of the file when nothing was read.
int ReadLinePiece(FILE* file, char* buffer, int size);
