// CStrongTable: the transposition table of the full-width search, one entry
// of 16 bytes per slot, replaced by depth and age.
#pragma once

#include <cstdint>
#include <memory>

#include "board/types.h"

// One entry of the search's transposition table (16 bytes).
struct StrongEntry {
  uint64_t key = 0;
  Move move = kNoMove;
  int16_t value = 0;
  int16_t staticEval = 0;
  uint8_t depth = 0;
  uint8_t boundAndAge = 0;  // low 2 bits the bound, the rest the search's age
};

class CStrongTable {
 public:
  static constexpr uint8_t kNoBound = 0, kUpper = 1, kLower = 2, kExact = 3;

  // Resizes to the largest power of two of entries within `megabytes`; the
  // table is cleared when its size changes.
  void Resize(int32_t megabytes);
  void Clear();
  void NewSearch() { age_ = static_cast<uint8_t>(age_ + 4); }
  // The entry of `key`, or null.
  const StrongEntry* Probe(uint64_t key) const;
  void Store(uint64_t key, Move move, int value, int staticEval, int depth, uint8_t bound);
  // Permille of a sample of entries written by the running search.
  int Hashfull() const;

 private:
  struct FreeBlock {
    void operator()(StrongEntry* p) const;
  };
  std::unique_ptr<StrongEntry[], FreeBlock> entries_;
  uint64_t mask_ = 0;
  int32_t megabytes_ = 0;
  uint8_t age_ = 0;
};
