// Allocation of the transposition table: one block, entries from its first
// 64-byte boundary, so every bucket shares one cache line.
#include "search/transtable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/output.h"

namespace {
// Spare entries in the block so that the aligned start still leaves room for every bucket.
constexpr int kSlackEntries = 8;
}  // namespace

CTransTable::CTransTable(int32_t buckets) { Resize(buckets); }

int64_t CTransTable::BlockBytes(int32_t buckets) {
  return (static_cast<int64_t>(kEntriesPerBucket) * buckets + kSlackEntries) * static_cast<int64_t>(sizeof(Entry));
}

CTransTable::~CTransTable() { std::free(block); }

void CTransTable::Clear() {
  if (entries != nullptr) {
    std::memset(static_cast<void*>(entries), 0,
                sizeof(Entry) * static_cast<size_t>(kEntriesPerBucket) * static_cast<size_t>(bucketCount));
  }
  std::memset(killers, 0, sizeof killers);
  killerCounter = 0;
  generation = 0;
}

void CTransTable::Resize(int32_t buckets) {
  std::free(block);
  const size_t entryCount = static_cast<size_t>(kEntriesPerBucket) * static_cast<size_t>(buckets);
  // calloc hands back zeroed memory, so every entry starts empty.
  block = std::calloc(entryCount + kSlackEntries, sizeof(Entry));
  if (block == nullptr) {
    // Without the memory the searches go on without a table: every probe
    // misses and nothing is stored.
    LogMessage("info string not enough memory for the transposition table\n");
    entries = nullptr;
    bucketCount = 0;
  } else {
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t aligned = (start + kBucketAlignment - 1) & ~static_cast<uintptr_t>(kBucketAlignment - 1);
    entries = reinterpret_cast<Entry*>(aligned);
    bucketCount = buckets;
  }
  std::memset(killers, 0, sizeof killers);
  killerCounter = 0;
  generation = 0;
}
