// The full-width search's transposition table; see strong_table.h.
#include "strong/strong_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void CStrongTable::FreeBlock::operator()(StrongEntry* p) const { std::free(p); }

void CStrongTable::Resize(int32_t megabytes) {
  if (megabytes == megabytes_ && entries_) return;
  const uint64_t bytes = static_cast<uint64_t>(std::max(megabytes, 1)) << 20;
  uint64_t count = 1;
  while (count * 2 * sizeof(StrongEntry) <= bytes) count *= 2;
  // calloc hands back pages that are zero until written: a large table costs
  // nothing until the search reaches into it.
  void* block = std::calloc(count, sizeof(StrongEntry));
  while (block == nullptr && count > 1024) {
    count /= 2;
    block = std::calloc(count, sizeof(StrongEntry));
  }
  entries_.reset(static_cast<StrongEntry*>(block));
  mask_ = entries_ ? count - 1 : 0;
  megabytes_ = megabytes;
}

void CStrongTable::Clear() {
  if (entries_) std::memset(static_cast<void*>(entries_.get()), 0, (mask_ + 1) * sizeof(StrongEntry));
}

const StrongEntry* CStrongTable::Probe(uint64_t key) const {
  if (!entries_) return nullptr;
  const StrongEntry& e = entries_[key & mask_];
  return e.key == key && (e.boundAndAge & 3) != kNoBound ? &e : nullptr;
}

void CStrongTable::Store(uint64_t key, Move move, int value, int staticEval, int depth, uint8_t bound) {
  if (!entries_) return;
  StrongEntry& e = entries_[key & mask_];
  const bool sameKey = e.key == key;
  // Keep a deeper entry of this search unless the new one is exact.
  if (!sameKey && (e.boundAndAge & ~3) == age_ && e.depth > depth + 3 && bound != kExact) return;
  if (sameKey && move == kNoMove) move = e.move;
  if (sameKey && bound != kExact && e.depth > depth + 2 && (e.boundAndAge & ~3) == age_) return;
  e.key = key;
  e.move = move;
  e.value = static_cast<int16_t>(value);
  e.staticEval = static_cast<int16_t>(staticEval);
  e.depth = static_cast<uint8_t>(std::clamp(depth, 0, 255));
  e.boundAndAge = static_cast<uint8_t>(age_ | bound);
}

int CStrongTable::Hashfull() const {
  if (!entries_ || mask_ < 1000) return 0;
  int used = 0;
  for (int i = 0; i < 1000; ++i)
    if ((entries_[i].boundAndAge & 3) != kNoBound && (entries_[i].boundAndAge & ~3) == age_) ++used;
  return used;
}
