// Small text helpers every layer uses: the one decimal reader, comparisons and
// a bounded copy.
#pragma once

#include <cstdint>
#include <cstring>

// Decimal integer as the protocol and the files are read: leading blanks and
// one sign allowed, digits until the first non-digit, no digits give 0. Values
// beyond 64 bits saturate at the ends of the 64-bit range.
int64_t ParseDecimal64(const char* text);

// The same reading held to 32 bits: values beyond the range saturate.
int32_t ParseDecimal(const char* text);

// Exact comparison of two NUL-terminated texts.
inline bool Equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// ASCII comparison ignoring case (option names, "name"/"value", some debug
// subcommands).
bool EqualsIgnoreCase(const char* a, const char* b);

// Copies a NUL-terminated text, cut to fit `size` characters with its NUL.
void CopyText(char* destination, const char* source, int size);
