// CTransTable: the per-board transposition table of the alpha-beta search,
// with the search's killer-move slots. Buckets of four entries fill one aligned
// 64-byte block; old entries are aged out by a generation tag instead of being
// cleared between searches.
#pragma once

#include <cstdint>

class CTransTable {
 public:
  struct Entry {
    uint64_t key;   // full lookup key of the position
    uint32_t data;  // packed value, bound, depth and generation; 0 = no information
    uint32_t move;  // best or refuting move in the low 16 bits; 0 = none
  };

  static_assert(sizeof(Entry) == 16, "four entries must fill one 64-byte bucket");

  // The size every searching board uses (about 4 MB).
  static constexpr int32_t kSearchBucketCount = 65535;
  static constexpr int kEntriesPerBucket = 4;
  static constexpr int kBucketAlignment = 64;
  static constexpr int kKillerSlots = 200;
  static constexpr int kKillersPerSlot = 2;
  static constexpr int kGenerations = 6;  // tags cycle 1 ... 6; 0 marks a fresh table

  // Data word layout.
  static constexpr uint32_t kValueMask = 0xFFFF;
  static constexpr int kBoundShift = 16;
  static constexpr uint32_t kUpperBound = 1, kLowerBound = 2, kExactBound = 3;
  static constexpr int kDepthShift = 20;
  static constexpr uint32_t kDepthMask = 0xFF;
  static constexpr int kGenerationShift = 28;
  static constexpr uint32_t kWithoutGeneration = 0x0FFFFFFF;

  int32_t bucketCount = 0;
  Entry* entries = nullptr;
  void* block = nullptr;
  uint32_t killers[kKillerSlots][kKillersPerSlot];
  int32_t killerCounter = 0;
  int32_t generation = 0;

  // A table of `buckets` zeroed buckets.
  explicit CTransTable(int32_t buckets);
  ~CTransTable();
  CTransTable(const CTransTable&) = delete;
  CTransTable& operator=(const CTransTable&) = delete;

  // Releases the old block and starts over with `buckets` zeroed buckets,
  // zeroed killers, killer counter and generation. When the memory cannot be
  // had it says so in an info string and leaves a table of no buckets, which
  // finds and keeps nothing (the killers still work).
  void Resize(int32_t buckets);
  // Empties every bucket and zeroes the killers, the killer counter and the
  // generation, keeping the memory: the table of a fresh start.
  void Clear();
  // Bytes of the bucket block of a table of `buckets` buckets.
  static int64_t BlockBytes(int32_t buckets);
  // Moves the generation tag on for a new search: 1 ... 6, then 1 again.
  void NextGeneration() { generation = generation >= kGenerations ? 1 : generation + 1; }

  static uint32_t PackData(int value, uint32_t bound, int depth) {
    return (static_cast<uint32_t>(value) & kValueMask) | (bound << kBoundShift) |
           ((static_cast<uint32_t>(depth) & kDepthMask) << kDepthShift);
  }
  static int DataValue(uint32_t data) { return static_cast<int16_t>(data & kValueMask); }
  static uint32_t DataBound(uint32_t data) { return (data >> kBoundShift) & 3; }
  static int DataDepth(uint32_t data) { return static_cast<int>((data >> kDepthShift) & kDepthMask); }
  static int DataGeneration(uint32_t data) { return static_cast<int>(data >> kGenerationShift); }

  // Finds or claims the entry for `key`; the outputs stay untouched when the
  // bucket is full of entries of the current search.
  void Probe(uint64_t key, uint32_t& data, uint32_t& move) {
    Entry* slot = SelectSlot(key);
    if (slot == nullptr) return;
    move = slot->move;
    data = slot->data & kWithoutGeneration;
  }

  // Writes the move; the data only when it was searched at least as deep as
  // what the entry already holds.
  void Store(uint64_t key, uint32_t data, uint32_t move) {
    Entry* slot = SelectSlot(key);
    if (slot == nullptr) return;
    slot->move = move;
    slot->key = key;
    if (DataDepth(data) < DataDepth(slot->data)) return;
    slot->data = data | (static_cast<uint32_t>(generation) << kGenerationShift);
  }

  // The two killers of (side, ply); null beyond the slots, where the search
  // keeps no killers.
  uint32_t* KillerSlot(int side, int ply) {
    const int index = side + 2 * ply;
    return index >= 0 && index < kKillerSlots ? killers[index] : nullptr;
  }
  // A quiet refutation becomes a killer of its slot unless it is one already;
  // one counter for all slots picks the killer it replaces.
  void AddKiller(int side, int ply, uint32_t move) {
    uint32_t* slot = KillerSlot(side, ply);
    if (slot == nullptr || slot[0] == move || slot[1] == move) return;
    killerCounter ^= 1;
    slot[killerCounter] = move;
  }

 private:
  // The entry holding `key`, else a claimed victim from an older search
  // (highest tag first, empty entries last), else null; always null for a
  // table whose allocation failed.
  Entry* SelectSlot(uint64_t key) {
    if (bucketCount == 0) return nullptr;
    Entry* bucket = entries + kEntriesPerBucket * (key % static_cast<uint64_t>(bucketCount));
    for (int i = 0; i < kEntriesPerBucket; ++i)
      if (bucket[i].key == key) return &bucket[i];
    Entry* victim = nullptr;
    int victimTag = -1;
    for (int i = 0; i < kEntriesPerBucket; ++i) {
      const int tag = DataGeneration(bucket[i].data);
      if (tag != generation && tag > victimTag) {
        victim = &bucket[i];
        victimTag = tag;
      }
    }
    if (victim == nullptr) return nullptr;
    *victim = Entry{key, 0, 0};
    return victim;
  }
};
