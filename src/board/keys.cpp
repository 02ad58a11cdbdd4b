// The fixed position keys: 1500 splitmix64 values, every byte kept below 0x80,
// computed at compile time so every build and every static object sees the same table.
#include "board/keys.h"

using key_values::KeyAt;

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

// Every piece key by ordinal is the piece's key in the table.
constexpr bool PieceKeysByOrdinalAgree() {
  for (int code = 0; code < kPieceCodeLimit; ++code) {
    if (kPieceIndex.keyOffset[code] == 0) continue;
    for (Square s = kSquareA1; s <= kSquareH8; ++s)
      if (kPieceKeysByOrdinal.key[kPieceIndex.ordinal[code]][s] != KeyTable[kPieceKeysPerSquare * s + kPieceIndex.keyOffset[code]])
        return false;
  }
  return true;
}
static_assert(PieceKeysByOrdinalAgree());
