// The full-width search's transposition table; see strong_table.h.
#include "strong/strong_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Every byte of a position key is below 0x80 (the key layout), so the key is
// spread by an odd multiplier first: its high bits then depend on every bit
// of the key, and the high half of their product with the slot count is an
// index over the whole table.
constexpr uint64_t kKeySpread = 0x9E3779B97F4A7C15ULL;
__extension__ typedef unsigned __int128 Product;

// The slots' words are read and written by several threads at once: relaxed
// atomic accesses (plain moves on x86-64), the key check catching the mix.
uint64_t Load(const uint64_t& word) { return std::atomic_ref<const uint64_t>(word).load(std::memory_order_relaxed); }
void Save(uint64_t& word, uint64_t value) { std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed); }

StrongEntry Unpack(uint64_t data) {
  StrongEntry entry;
  entry.move = static_cast<Move>(data & 0xFFFF);
  entry.value = static_cast<int16_t>((data >> 16) & 0xFFFF);
  entry.staticEval = static_cast<int16_t>((data >> 32) & 0xFFFF);
  entry.depth = static_cast<uint8_t>((data >> 48) & 0xFF);
  entry.boundAndAge = static_cast<uint8_t>(data >> 56);
  return entry;
}

}  // namespace

void CStrongTable::FreeBlock::operator()(Slot* p) const {
  if (p != nullptr) munmap(p, bytes);
}

uint64_t CStrongTable::Pack(const StrongEntry& entry) {
  return static_cast<uint64_t>(entry.move) | static_cast<uint64_t>(static_cast<uint16_t>(entry.value)) << 16 |
         static_cast<uint64_t>(static_cast<uint16_t>(entry.staticEval)) << 32 |
         static_cast<uint64_t>(entry.depth) << 48 | static_cast<uint64_t>(entry.boundAndAge) << 56;
}

uint64_t CStrongTable::SlotIndex(uint64_t key) const {
  return static_cast<uint64_t>((static_cast<Product>(key * kKeySpread) * count_) >> 64);
}

void CStrongTable::Allocate(uint64_t count) {
  slots_.reset();
  // Anonymous pages are zero until written: a large table costs nothing
  // until the search reaches into it. Huge pages where the system grants
  // them: a probe then rarely misses the address cache as well.
  void* block = MAP_FAILED;
  uint64_t bytes = 0;
  for (;; count /= 2) {
    bytes = (count * sizeof(Slot) + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block != MAP_FAILED || count <= kFewestSlots) break;
  }
  if (block == MAP_FAILED) {
    count_ = 0;
    return;
  }
#ifdef MADV_HUGEPAGE
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  slots_ = std::unique_ptr<Slot[], FreeBlock>(static_cast<Slot*>(block), FreeBlock{bytes});
  count_ = count;
}

void CStrongTable::Resize(int32_t megabytes) {
  if (megabytes == megabytes_ && slots_) return;
  const uint64_t bytes = static_cast<uint64_t>(std::max(megabytes, 1)) << 20;
  Allocate(bytes / sizeof(Slot));
  megabytes_ = megabytes;
}

void CStrongTable::Clear() {
  // Fresh zero pages, faster than writing the old ones and as lazy as the first.
  if (slots_) Allocate(count_);
}

bool CStrongTable::Probe(uint64_t key, StrongEntry& entry) const {
  if (!slots_) return false;
  const Slot& slot = slots_.get()[SlotIndex(key)];
  const uint64_t data = Load(slot.data);
  const uint64_t check = Load(slot.check);
  if ((check ^ data) != key) return false;
  entry = Unpack(data);
  return (entry.boundAndAge & 3) != kNoBound;
}

void CStrongTable::Store(uint64_t key, Move move, int value, int staticEval, int depth, uint8_t bound) {
  if (!slots_) return;
  Slot& slot = slots_.get()[SlotIndex(key)];
  const uint64_t oldData = Load(slot.data);
  const StrongEntry old = Unpack(oldData);
  const bool sameKey = (Load(slot.check) ^ oldData) == key;
  // Keep a deeper entry of this search unless the new one is exact.
  if (!sameKey && (old.boundAndAge & ~3) == age_ && old.depth > depth + 3 && bound != kExact) return;
  if (sameKey && move == kNoMove) move = old.move;
  if (sameKey && bound != kExact && old.depth > depth + 2 && (old.boundAndAge & ~3) == age_) return;
  StrongEntry entry;
  entry.move = move;
  entry.value = static_cast<int16_t>(value);
  entry.staticEval = static_cast<int16_t>(staticEval);
  entry.depth = static_cast<uint8_t>(std::clamp(depth, 0, 255));
  entry.boundAndAge = static_cast<uint8_t>(age_ | bound);
  const uint64_t data = Pack(entry);
  Save(slot.data, data);
  Save(slot.check, key ^ data);
}

void CStrongTable::WriteHalfForTest(uint64_t key, bool checkWord, uint64_t word) {
  Slot& slot = slots_.get()[SlotIndex(key)];
  Save(checkWord ? slot.check : slot.data, word);
}

int CStrongTable::Hashfull() const {
  constexpr uint64_t kSample = 1000;
  if (!slots_ || count_ < kSample) return 0;
  int used = 0;
  for (uint64_t i = 0; i < kSample; ++i) {
    const StrongEntry entry = Unpack(Load(slots_.get()[i].data));
    if ((entry.boundAndAge & 3) != kNoBound && (entry.boundAndAge & ~3) == age_) ++used;
  }
  return used;
}
