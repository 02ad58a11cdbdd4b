// Opening the files the engine reads on command.
#pragma once

#include <cstdio>

// Opens `path` for reading when it names a regular file; null otherwise (also
// for a directory, a FIFO or a device, which could block or never end). The
// test and the open are one step on the same descriptor, and a FIFO is never
// waited on.
FILE* OpenRegularFile(const char* path);
