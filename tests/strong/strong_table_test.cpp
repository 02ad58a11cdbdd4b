// The strong search's shared table: an index that reaches every slot with the
// engine's keys (every key byte below 0x80), slots torn by two writers that
// are misses and never another position's entry, and clearing.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "strong/strong_table.h"

namespace {

// A key as the engine's key table makes them: every byte below 0x80.
uint64_t EngineLikeKey(std::mt19937_64& random) { return random() & 0x7F7F7F7F7F7F7F7FULL; }

// The entry a writer of these tests stores for `key`: its fields follow from
// the key (through a multiplication, which no xor of two keys undoes), so
// that a reader can tell whether a hit is the key's own.
StrongEntry EntryOf(uint64_t key) {
  key *= 0xD6E8FEB86659FD93ULL;
  StrongEntry entry;
  entry.move = static_cast<Move>(key & 0x0FFF);
  entry.value = static_cast<int16_t>((key >> 12) & 0x3FFF);
  entry.staticEval = static_cast<int16_t>((key >> 28) & 0x3FFF);
  entry.depth = static_cast<uint8_t>(1 + ((key >> 44) & 0x3F));
  entry.boundAndAge = CStrongTable::kExact;
  return entry;
}

void StoreEntry(CStrongTable& table, uint64_t key) {
  const StrongEntry e = EntryOf(key);
  table.Store(key, e.move, e.value, e.staticEval, e.depth, CStrongTable::kExact);
}

bool IsEntryOf(const StrongEntry& found, uint64_t key) {
  const StrongEntry e = EntryOf(key);
  return found.move == e.move && found.value == e.value && found.staticEval == e.staticEval && found.depth == e.depth;
}

// A second key with the same slot as `key`.
uint64_t KeySharingSlot(const CStrongTable& table, uint64_t key, std::mt19937_64& random) {
  for (;;) {
    const uint64_t other = EngineLikeKey(random);
    if (other != key && table.SlotIndex(other) == table.SlotIndex(key)) return other;
  }
}

TEST(StrongTable, TheEnginesKeysReachEverySlot) {
  CStrongTable table;
  table.Resize(1);
  const uint64_t slots = table.SlotCount();
  ASSERT_EQ(slots, (uint64_t{1} << 20) / CStrongTable::kSlotBytes);
  std::mt19937_64 random(37);
  std::vector<bool> reached(slots, false);
  uint64_t distinct = 0;
  // Four keys a slot on average: a uniform index leaves about e^-4 (1.8 %) untouched.
  for (uint64_t i = 0; i < 4 * slots; ++i) {
    const uint64_t index = table.SlotIndex(EngineLikeKey(random));
    ASSERT_LT(index, slots);
    if (!reached[index]) ++distinct, reached[index] = true;
  }
  EXPECT_GT(distinct, slots * 97 / 100);
  // The same keys stored fill the sample hashfull reads.
  random.seed(37);
  for (uint64_t i = 0; i < 4 * slots; ++i) StoreEntry(table, EngineLikeKey(random));
  EXPECT_GE(table.Hashfull(), 950);
}

TEST(StrongTable, ATornSlotIsNeverAHit) {
  CStrongTable table;
  table.Resize(1);
  std::mt19937_64 random(1);
  for (int trial = 0; trial < 200; ++trial) {
    const uint64_t first = EngineLikeKey(random);
    const uint64_t second = KeySharingSlot(table, first, random);
    // The second writer stopped after either of its two words.
    for (const bool checkWordOnly : {false, true}) {
      SCOPED_TRACE(checkWordOnly ? "check word only" : "data word only");
      StoreEntry(table, first);
      StrongEntry found;
      ASSERT_TRUE(table.Probe(first, found));
      ASSERT_TRUE(IsEntryOf(found, first));
      StrongEntry next = EntryOf(second);
      next.boundAndAge = CStrongTable::kExact;
      const uint64_t data = CStrongTable::Pack(next);
      table.WriteHalfForTest(second, checkWordOnly, checkWordOnly ? second ^ data : data);
      EXPECT_FALSE(table.Probe(first, found));
      EXPECT_FALSE(table.Probe(second, found));
    }
    // The same position rewritten with other data, torn: a miss too.
    StoreEntry(table, first);
    StrongEntry other = EntryOf(first);
    other.value = static_cast<int16_t>(other.value + 1);
    other.boundAndAge = CStrongTable::kExact;
    table.WriteHalfForTest(first, false, CStrongTable::Pack(other));
    StrongEntry found;
    EXPECT_FALSE(table.Probe(first, found));
  }
}

TEST(StrongTable, ThreadsWritingTheSameSlotsLeaveOnlyWholeEntries) {
  CStrongTable table;
  table.Resize(1);
  std::mt19937_64 random(5);
  // Groups of keys that share a slot, so that the writers collide all the time.
  constexpr int kGroups = 64, kPerGroup = 4;
  std::vector<uint64_t> keys;
  for (int g = 0; g < kGroups; ++g) {
    const uint64_t first = EngineLikeKey(random);
    keys.push_back(first);
    for (int k = 1; k < kPerGroup; ++k) keys.push_back(KeySharingSlot(table, first, random));
  }
  constexpr int kWriters = 3, kRounds = 20000;
  std::atomic<int> wrong{0};
  std::atomic<int64_t> hits{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) StoreEntry(table, keys[(round * 7 + w * 13) % keys.size()]);
    });
  threads.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round)
      for (const uint64_t key : keys) {
        StrongEntry found;
        if (!table.Probe(key, found)) continue;
        hits.fetch_add(1, std::memory_order_relaxed);
        if (!IsEntryOf(found, key)) wrong.fetch_add(1, std::memory_order_relaxed);
      }
  });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(hits.load(), 0);
}

TEST(StrongTable, ClearAndResizeEmptyIt) {
  CStrongTable table;
  table.Resize(2);
  std::mt19937_64 random(9);
  std::vector<uint64_t> keys;
  for (int i = 0; i < 1000; ++i) {
    keys.push_back(EngineLikeKey(random));
    StoreEntry(table, keys.back());
  }
  StrongEntry found;
  ASSERT_TRUE(table.Probe(keys.back(), found));
  table.Clear();
  for (const uint64_t key : keys) EXPECT_FALSE(table.Probe(key, found));
  StoreEntry(table, keys[0]);
  table.Resize(2);  // the same size: kept
  EXPECT_TRUE(table.Probe(keys[0], found));
  table.Resize(3);
  EXPECT_EQ(table.SlotCount(), (uint64_t{3} << 20) / CStrongTable::kSlotBytes);
  EXPECT_FALSE(table.Probe(keys[0], found));
}

}  // namespace
