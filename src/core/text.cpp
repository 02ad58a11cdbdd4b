/*
 * Parses, compares and copies NUL-terminated text without allocating; the 32-bit reader clamps the
 * 64-bit reader's result, so one digit loop serves both.
 */
#include "core/text.h"

#include <cctype>
#include <limits>

int64_t ParseDecimal64(const char* text) {
  // The magnitude of the lowest value; anything larger is held at it.
  constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const uint64_t digit = static_cast<uint64_t>(*text - '0');
    // Tested before multiplying, so the product cannot wrap; once at kLimit, further digits leave
    // it there.
    magnitude = magnitude > (kLimit - digit) / 10 ? kLimit : magnitude * 10 + digit;
  }
  // kLimit has no positive int64_t counterpart, so the lowest value is returned here rather than
  // by negating.
  if (magnitude >= kLimit) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  const auto value = static_cast<int64_t>(magnitude);
  return negative ? -value : value;
}

int32_t ParseDecimal(const char* text) {
  const int64_t value = ParseDecimal64(text);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

bool EqualsIgnoreCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  // At least one text has ended here: "go" against "gob" compares NUL with 'b' and fails.
  return *a == *b;
}

void CopyText(char* destination, const char* source, int size) {
  int i = 0;
  // With size 4, "abcdef" becomes "abc"; size must be at least 1, as the NUL is written
  // regardless.
  for (; i < size - 1 && source[i] != '\0'; ++i) destination[i] = source[i];
  destination[i] = '\0';
}
