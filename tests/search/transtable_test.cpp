// Transposition table: packing, the probe that claims a slot, the store that
// keeps deeper data, replacement by generation, bucket layout and killers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "../tree/capture_stdout.h"
#include "board/types.h"
#include "search/transtable.h"

namespace {

using TT = CTransTable;

constexpr uint64_t kBuckets = TT::kSearchBucketCount;
// Four keys of one bucket, and a fifth one.
constexpr uint64_t kSameBucket[5] = {77, 77 + kBuckets, 77 + 2 * kBuckets, 77 + 1000 * kBuckets,
                                     77 + 123456789 * kBuckets};

class TransTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = std::make_unique<TT>(TT::kSearchBucketCount);
    table_->generation = 1;
  }
  TT::Entry* Bucket(uint64_t key) { return table_->entries + 4 * (key % kBuckets); }
  // Probes a key with both outputs preset to `preset`.
  std::pair<uint32_t, uint32_t> ProbeWith(uint64_t key, uint32_t preset = 0) {
    uint32_t data = preset, move = preset;
    table_->Probe(key, data, move);
    return {data, move};
  }
  std::unique_ptr<TT> table_;
};

TEST_F(TransTableTest, FreshTableIsAlignedAndEmpty) {
  EXPECT_EQ(table_->bucketCount, TT::kSearchBucketCount);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table_->entries) % 64, 0u);
  EXPECT_GE(reinterpret_cast<uintptr_t>(table_->entries), reinterpret_cast<uintptr_t>(table_->block));
  const TT::Entry* last = table_->entries + 4 * kBuckets - 1;
  EXPECT_EQ(last->key, 0u);
  EXPECT_EQ(last->data, 0u);
  EXPECT_EQ(table_->killers[TT::kKillerSlots - 1][1], 0u);
  EXPECT_EQ(table_->killerCounter, 0);
}

TEST_F(TransTableTest, ResizeStartsOver) {
  table_->Store(5, TT::PackData(10, TT::kExactBound, 3), 0x123);
  table_->AddKiller(1, 4, 0x456);
  table_->generation = 4;
  table_->Resize(1000);
  EXPECT_EQ(table_->bucketCount, 1000);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table_->entries) % 64, 0u);
  EXPECT_EQ(table_->generation, 0);
  EXPECT_EQ(table_->killerCounter, 0);
  EXPECT_EQ(table_->killers[9][0] | table_->killers[9][1], 0u);
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(table_->entries[i].data, 0u) << i;
}

TEST_F(TransTableTest, DataWordPacking) {
  struct Row {
    int value;
    uint32_t bound;
    int depth;
    uint32_t word;
  };
  const Row rows[] = {
      {1, TT::kLowerBound, 1, 0x00120001u},
      {-1, TT::kUpperBound, 2, 0x0021FFFFu},
      {-32000, TT::kExactBound, 66, 0x04238300u},
      {31998, TT::kExactBound, 255, 0x0FF37CFEu},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const uint32_t data = TT::PackData(row.value, row.bound, row.depth);
    EXPECT_EQ(data, row.word);
    EXPECT_EQ(TT::DataValue(data), row.value);
    EXPECT_EQ(TT::DataBound(data), row.bound);
    EXPECT_EQ(TT::DataDepth(data), row.depth);
  }
}

TEST_F(TransTableTest, StoreThenProbeGivesDataWithoutGeneration) {
  table_->generation = 5;
  const uint32_t data = TT::PackData(-250, TT::kUpperBound, 7);
  table_->Store(kSameBucket[0], data, 0xB3C4);
  EXPECT_EQ(ProbeWith(kSameBucket[0]), std::make_pair(data, 0xB3C4u));
  EXPECT_EQ(TT::DataGeneration(Bucket(kSameBucket[0])->data), 5);
}

TEST_F(TransTableTest, ShallowerStoreKeepsDataButTakesTheMove) {
  const uint32_t deep = TT::PackData(40, TT::kLowerBound, 6);
  table_->Store(kSameBucket[0], deep, 0x111);
  table_->Store(kSameBucket[0], TT::PackData(-90, TT::kExactBound, 5), 0x222);
  EXPECT_EQ(ProbeWith(kSameBucket[0]), std::make_pair(deep, 0x222u));
  // Equal depth replaces.
  const uint32_t equal = TT::PackData(-90, TT::kExactBound, 6);
  table_->Store(kSameBucket[0], equal, 0x333);
  EXPECT_EQ(ProbeWith(kSameBucket[0]), std::make_pair(equal, 0x333u));
}

TEST_F(TransTableTest, ProbeOfAnUnknownKeyClaimsASlot) {
  EXPECT_EQ(ProbeWith(kSameBucket[1], 99), std::make_pair(0u, 0u));
  EXPECT_EQ(Bucket(kSameBucket[1])[0].key, kSameBucket[1]);
  EXPECT_EQ(ProbeWith(kSameBucket[1], 99), std::make_pair(0u, 0u));
  // The claimed slot is found again rather than a second one claimed.
  EXPECT_EQ(Bucket(kSameBucket[1])[1].key, 0u);
}

TEST_F(TransTableTest, KeysOneBucketCountApartShareABucket) {
  for (int i = 0; i < 4; ++i) table_->Store(kSameBucket[i], TT::PackData(i, TT::kExactBound, 1), i + 1);
  const TT::Entry* bucket = Bucket(kSameBucket[0]);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bucket[i].key, kSameBucket[i]);
    EXPECT_EQ(bucket[i].move, static_cast<uint32_t>(i + 1));
  }
  // A neighbouring key lands in the next bucket.
  table_->Store(kSameBucket[0] + 1, TT::PackData(1, TT::kExactBound, 1), 9);
  EXPECT_EQ(bucket[4].key, kSameBucket[0] + 1);
}

TEST_F(TransTableTest, FullBucketOfTheCurrentSearchTakesNothing) {
  for (int i = 0; i < 4; ++i) table_->Store(kSameBucket[i], TT::PackData(i, TT::kExactBound, 1), i + 1);
  table_->Store(kSameBucket[4], TT::PackData(50, TT::kExactBound, 9), 0x777);
  EXPECT_EQ(ProbeWith(kSameBucket[4], 99), std::make_pair(99u, 99u));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(ProbeWith(kSameBucket[i]), std::make_pair(TT::PackData(i, TT::kExactBound, 1), i + 1u));
  // In the next search every entry is old and can be given up.
  table_->NextGeneration();
  EXPECT_EQ(ProbeWith(kSameBucket[4], 99), std::make_pair(0u, 0u));
}

TEST_F(TransTableTest, OlderSearchesGiveUpHighestTagFirstAndEmptyEntriesLast) {
  // Tags 2 and 5, then two empty entries.
  TT::Entry* bucket = Bucket(kSameBucket[0]);
  bucket[0] = {kSameBucket[0], TT::PackData(1, TT::kExactBound, 1) | (2u << 28), 1};
  bucket[1] = {kSameBucket[1], TT::PackData(2, TT::kExactBound, 1) | (5u << 28), 2};
  table_->generation = 3;
  ProbeWith(kSameBucket[2]);
  EXPECT_EQ(bucket[1].key, kSameBucket[2]) << "the entry tagged 5 goes first";
  EXPECT_EQ(bucket[1].data, 0u);
  EXPECT_EQ(bucket[1].move, 0u);
  table_->Store(kSameBucket[3], TT::PackData(3, TT::kExactBound, 1), 3);
  EXPECT_EQ(bucket[0].key, kSameBucket[3]) << "then the entry tagged 2";
  // Then the empty ones, the first of equal tags first: the claim of
  // kSameBucket[2] holds tag 0 as well and comes before them.
  table_->Store(kSameBucket[4], TT::PackData(4, TT::kExactBound, 1), 4);
  EXPECT_EQ(bucket[1].key, kSameBucket[4]);
  EXPECT_EQ(bucket[0].key, kSameBucket[3]);
}

TEST(TransTableGeneration, CyclesOneToSix) {
  TT table(16);
  const int expected[] = {1, 2, 3, 4, 5, 6, 1, 2};
  for (int g : expected) {
    table.NextGeneration();
    EXPECT_EQ(table.generation, g);
  }
}

TEST_F(TransTableTest, KillerUpdateRules) {
  TT& t = *table_;
  t.AddKiller(kWhite, 3, 0x100);
  EXPECT_EQ(t.killers[kWhite + 6][1], 0x100u) << "the counter advances before the write";
  EXPECT_EQ(t.killerCounter, 1);
  t.AddKiller(kWhite, 3, 0x100);  // already a killer: nothing changes
  EXPECT_EQ(t.killerCounter, 1);
  t.AddKiller(kWhite, 3, 0x200);
  EXPECT_EQ(t.killers[kWhite + 6][0], 0x200u);
  EXPECT_EQ(t.killers[kWhite + 6][1], 0x100u);
  // One counter for every slot.
  t.AddKiller(kBlack, 3, 0x300);
  EXPECT_EQ(t.killers[kBlack + 6][1], 0x300u);
  EXPECT_EQ(t.killers[kBlack + 6][0], 0u);
  t.AddKiller(kWhite, 3, 0x400);
  EXPECT_EQ(t.killers[kWhite + 6][0], 0x400u);
  EXPECT_EQ(t.killers[kWhite + 6][1], 0x100u);
}

TEST_F(TransTableTest, KillerSlotsEndAtTheirLastPly) {
  TT& t = *table_;
  EXPECT_EQ(t.KillerSlot(kBlack, 98), t.killers[198]);
  EXPECT_EQ(t.KillerSlot(kWhite, 99), t.killers[199]);
  EXPECT_EQ(t.KillerSlot(kBlack, 99), nullptr);
  EXPECT_EQ(t.KillerSlot(kWhite, 150), nullptr);
  t.AddKiller(kBlack, 99, 0x555);
  t.AddKiller(kWhite, 4000, 0x555);
  EXPECT_EQ(t.killerCounter, 0) << "killers beyond the slots are dropped";
  EXPECT_EQ(t.generation, 1);
}

// A table whose memory cannot be had says so and then finds and keeps nothing.
// The sanitizers stop the process on an allocation this size, so it runs only
// in the plain build.
TEST(TransTableMemory, FailedAllocationLeavesAnEmptyTableThatKeepsNothing) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocator ends the process instead of failing";
#else
  TT table(1);
  CStdoutCapture capture;
  table.Resize(std::numeric_limits<int32_t>::max());  // about 128 GB
  EXPECT_EQ(capture.Finish(), "info string not enough memory for the transposition table\n");
  EXPECT_EQ(table.bucketCount, 0);
  table.NextGeneration();
  table.Store(12345, TT::PackData(50, TT::kExactBound, 3), 0x777);
  uint32_t data = 9, move = 9;
  table.Probe(12345, data, move);
  EXPECT_EQ(data, 9u);
  EXPECT_EQ(move, 9u);
  // A later resize that fits gives a working table again.
  table.Resize(TT::kSearchBucketCount);
  EXPECT_EQ(table.bucketCount, TT::kSearchBucketCount);
  table.NextGeneration();
  data = move = 0;
  table.Store(12345, TT::PackData(50, TT::kExactBound, 3), 0x777);
  table.Probe(12345, data, move);
  EXPECT_EQ(move, 0x777u);
#endif
}

}  // namespace
