// A small per-board cache of the pawn-structure term. The term depends only
// on where the pawns of each colour stand and on the weights, so an entry is
// keyed by both pawn sets themselves, compared in full: two different
// structures can never share an entry, whatever their hash. The whole cache
// is emptied when the weights change (see CEvalWeights::Generation).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

struct PawnCacheEntry {
  uint64_t whitePawns;
  uint64_t blackPawns;
  int32_t mg;
  int32_t eg;
  // Bit f set: file f has no pawn / White pawns only / Black pawns only.
  uint8_t fileFlags[3];
};

class CPawnCache {
 public:
  static constexpr int kIndexBits = 14;
  static constexpr int kEntryCount = 1 << kIndexBits;

  // 16384 entries (512 KB) hold the structures of a whole search. They are
  // obtained once, with the board, and not filled before its first
  // evaluation, so the boards of idle worker slots cost no memory.
  CPawnCache() : entries_(new PawnCacheEntry[kEntryCount]) {}
  CPawnCache(const CPawnCache&) = delete;
  CPawnCache& operator=(const CPawnCache&) = delete;

  // The one entry these pawn sets can live in; it holds them when
  // `Holds(entry, white, black)`. The cache is emptied first when it was
  // filled under other weights.
  PawnCacheEntry& Slot(uint64_t white, uint64_t black, uint32_t generation) {
    if (generation_ != generation) Clear(generation);
    const uint64_t mixed = white * 0x9E3779B97F4A7C15ULL ^ (black + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    return entries_[mixed >> (64 - kIndexBits)];
  }
  // Empties the cache at its next use, whatever count it is used under.
  void Forget() { generation_ = 0; }
  static bool Holds(const PawnCacheEntry& entry, uint64_t white, uint64_t black) {
    return entry.whitePawns == white && entry.blackPawns == black;
  }

 private:
  // A set of all 64 squares marks an empty entry: no side has 64 pawns.
  void Clear(uint32_t generation) {
    std::memset(entries_.get(), 0xFF, kEntryCount * sizeof(PawnCacheEntry));
    generation_ = generation;
  }

  uint32_t generation_ = 0;  // 0: never filled
  std::unique_ptr<PawnCacheEntry[]> entries_;
};
