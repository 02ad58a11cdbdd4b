// CStrongTable: the transposition table of the full-width search, one slot of
// 16 bytes per position, replaced by depth and age, shared by every thread of
// the search without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "board/types.h"

// What a slot holds for one position, as a probe hands it out (a copy: the
// slot itself may be rewritten by another thread at any time).
struct StrongEntry {
  Move move = kNoMove;
  int16_t value = 0;
  int16_t staticEval = 0;
  uint8_t depth = 0;
  uint8_t boundAndAge = 0;  // low 2 bits the bound, the rest the search's age
};

class CStrongTable {
 public:
  static constexpr uint8_t kNoBound = 0, kUpper = 1, kLower = 2, kExact = 3;
  // Bytes per slot: the entry's data word and its key folded with the data.
  static constexpr int kSlotBytes = 16;

  // Resizes to as many slots as fit in `megabytes`; the table is cleared when
  // its size changes. Only between searches.
  void Resize(int32_t megabytes);
  // Empties every slot; only between searches. The memory goes back to the
  // system and comes again as untouched zero pages.
  void Clear();
  // Only between searches, before any thread searches.
  void NewSearch() { age_ = static_cast<uint8_t>(age_ + 4); }
  // Copies the entry of `key` to `entry` and returns true, or returns false.
  // A slot written by two threads at once holds a key that matches neither
  // data word: it is a miss, never another position's entry.
  bool Probe(uint64_t key, StrongEntry& entry) const;
  void Store(uint64_t key, Move move, int value, int staticEval, int depth, uint8_t bound);
  // Brings the slot of `key` towards the cache, for the probe that follows.
  void Prefetch(uint64_t key) const { __builtin_prefetch(&slots_.get()[SlotIndex(key)]); }
  // Permille of a sample of slots written by the running search.
  int Hashfull() const;
  uint64_t SlotCount() const { return count_; }

  // The slot's two words, as a probe reads them; for the tests of torn writes.
  struct Slot {
    uint64_t check;  // the key xor the data
    uint64_t data;
  };
  uint64_t SlotIndex(uint64_t key) const;
  // Writes one word of the slot of `key` only, as a thread cut off between
  // its two stores would leave it.
  void WriteHalfForTest(uint64_t key, bool checkWord, uint64_t word);
  static uint64_t Pack(const StrongEntry& entry);

 private:
  // The table's memory is mapped in whole huge pages, at least this many slots.
  static constexpr uint64_t kHugePageBytes = uint64_t{1} << 21;
  static constexpr uint64_t kFewestSlots = 1024;
  struct FreeBlock {
    uint64_t bytes;  // of the mapping
    void operator()(Slot* p) const;
  };
  void Allocate(uint64_t count);

  std::unique_ptr<Slot[], FreeBlock> slots_;
  uint64_t count_ = 0;
  int32_t megabytes_ = 0;
  uint8_t age_ = 0;
};
