// The fixed position keys: 1500 splitmix64 values, every byte kept below 0x80,
// computed at compile time so every build and every static object sees the same table.
#include "board/keys.h"

namespace {

constexpr uint64_t kKeySeed = 0x2545F4914F6CDD1DULL;
constexpr uint64_t kKeyIncrement = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t kKeyByteMask = 0x7F7F7F7F7F7F7F7FULL;

// Key number i: the (i + 1)-th output of splitmix64 started from kKeySeed.
constexpr uint64_t KeyAt(uint64_t i) {
  uint64_t z = kKeySeed + (i + 1) * kKeyIncrement;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return z & kKeyByteMask;
}

}  // namespace

// Expands to KeyAt(i) ... KeyAt(i + 99) so the table is a constant initializer.
#define QM_KEYS10(i)                                                                                    \
  KeyAt((i) + 0), KeyAt((i) + 1), KeyAt((i) + 2), KeyAt((i) + 3), KeyAt((i) + 4), KeyAt((i) + 5), \
      KeyAt((i) + 6), KeyAt((i) + 7), KeyAt((i) + 8), KeyAt((i) + 9)
#define QM_KEYS100(i)                                                                                   \
  QM_KEYS10((i) + 0), QM_KEYS10((i) + 10), QM_KEYS10((i) + 20), QM_KEYS10((i) + 30), QM_KEYS10((i) + 40), \
      QM_KEYS10((i) + 50), QM_KEYS10((i) + 60), QM_KEYS10((i) + 70), QM_KEYS10((i) + 80), QM_KEYS10((i) + 90)

constexpr uint64_t KeyTable[kKeyCount] = {
    QM_KEYS100(0),    QM_KEYS100(100),  QM_KEYS100(200),  QM_KEYS100(300),  QM_KEYS100(400),
    QM_KEYS100(500),  QM_KEYS100(600),  QM_KEYS100(700),  QM_KEYS100(800),  QM_KEYS100(900),
    QM_KEYS100(1000), QM_KEYS100(1100), QM_KEYS100(1200), QM_KEYS100(1300), QM_KEYS100(1400),
};

#undef QM_KEYS100
#undef QM_KEYS10

static_assert(KeyTable[0] == KeyAt(0) && KeyTable[kKeyCount - 1] == KeyAt(kKeyCount - 1));
