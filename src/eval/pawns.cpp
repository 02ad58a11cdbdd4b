// Pawn structure: wing majorities, doubled, isolated, connected, passed and
// backward pawns, and the per-file pawn flags read by the rook and king terms.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

#include "core/invariant.h"
#include "eval/evaluator.h"
#include "eval/params.h"

namespace {

constexpr int kFiles = 8;
constexpr int kMaxScoredDoubled = 4;

// Per-file facts of one colour's pawns, indexed by file + 1 so that the
// neighbours of the a- and h-files read as empty.
struct FileFacts {
  int count[kFiles + 2] = {};
  int rearmostRow[kFiles + 2];  // least advanced pawn: lowest row for White, highest for Black
};

template <bool White>
void CollectFiles(const int32_t* pawns, int count, FileFacts& facts) {
  for (int& row : facts.rearmostRow) row = White ? kFiles : -1;
  for (int i = 0; i < count; ++i) {
    const int slot = ColumnOfCell(pawns[i]) + 1, row = RowOfCell(pawns[i]);
    ++facts.count[slot];
    if (White ? row < facts.rearmostRow[slot] : row > facts.rearmostRow[slot]) facts.rearmostRow[slot] = row;
  }
}

// Scores one colour's pawns from White's point of view (Black's count negative).
template <bool White>
void ScorePawns(const CPosition& b, const CEvalWeights& w, const FileFacts& own, const FileFacts& enemy, bool backwardTest,
                int& mg, int& eg) {
  constexpr int sign = White ? 1 : -1;
  constexpr Colour colour = White ? kWhite : kBlack;
  constexpr int ownPawn = White ? kWhitePawn : kBlackPawn, enemyPawn = White ? kBlackPawn : kWhitePawn;
  constexpr int ahead = White ? 16 : -16;  // one row towards the enemy
  const int32_t* cells = b.Cells();
  const int32_t* pawns = b.PieceList(colour, kListPawn);

  for (int i = 0, n = b.ListCount(colour, kListPawn); i < n; ++i) {
    const int cell = pawns[i];
    const int slot = ColumnOfCell(cell) + 1, row = RowOfCell(cell);
    const int relativeRow = White ? row : 7 - row;

    // Backward: the cell in front guarded by an enemy pawn (the rare part,
    // tested first), nothing to capture, no pawn defending or beside it.
    if (backwardTest && (cells[cell + 2 * ahead - 1] == enemyPawn || cells[cell + 2 * ahead + 1] == enemyPawn) &&
        cells[cell + ahead - 1] != enemyPawn && cells[cell + ahead + 1] != enemyPawn &&
        cells[cell - ahead - 1] != ownPawn && cells[cell - ahead + 1] != ownPawn && cells[cell - 1] != ownPawn &&
        cells[cell + 1] != ownPawn) {
      mg -= sign * w.Value(kParamBackPawn);
      eg -= sign * w.Value(kParamBackPawnEG);
    }

    // Passed: no enemy pawn further up its own or a neighbouring file.
    bool passed = true;
    for (int s = slot - 1; s <= slot + 1; ++s)
      passed &= White ? enemy.rearmostRow[s] <= row : enemy.rearmostRow[s] >= row;
    if (passed) {
      mg += sign * w.PassedBonus(0, relativeRow);
      eg += sign * w.PassedBonus(1, relativeRow);
    } else if (own.count[slot - 1] == 0 && own.count[slot + 1] == 0) {  // isolated file
      mg += sign * w.Value(kParamIsolated1 + relativeRow);
      eg += sign * w.Value(kParamIsolatedEG1 + relativeRow);
    } else if (cells[cell - 1] == ownPawn || cells[cell + 1] == ownPawn || cells[cell - ahead - 1] == ownPawn ||
               cells[cell - ahead + 1] == ownPawn) {  // connected: beside or diagonally behind
      mg += sign * w.Value(kParamConnected1 + relativeRow);
      eg += sign * w.Value(kParamConnectedEG1 + relativeRow);
    }
  }

  int doubled = 0;
  for (int slot = 1; slot <= kFiles; ++slot) doubled += own.count[slot] > 1 ? own.count[slot] - 1 : 0;
  if (doubled >= 1 && doubled <= kMaxScoredDoubled) {
    mg += sign * w.Value(kParamDoubled1 + doubled - 1);
    eg += sign * w.Value(kParamDoubledEG1 + doubled - 1);
  }
}

// Bit f of `bits` as flag f (0 or 1) of the eight files.
inline void SpreadFileBits(int bits, int32_t (&flags)[kFiles]) {
#if defined(__SSE2__)
  const __m128i all = _mm_set1_epi32(bits);
  const __m128i low = _mm_setr_epi32(1, 2, 4, 8), high = _mm_setr_epi32(16, 32, 64, 128);
  const __m128i one = _mm_set1_epi32(1);
  // A file's bit, kept in place, equals the bit alone exactly when it is set.
  const __m128i lowFlags = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(all, low), low), one);
  const __m128i highFlags = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(all, high), high), one);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&flags[0]), lowFlags);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&flags[4]), highFlags);
#else
  for (int f = 0; f < kFiles; ++f) flags[f] = (bits >> f) & 1;
#endif
}

// For the checked builds: the pawn term and the file flags in place are the
// ones the structure gives when computed afresh; a term kept from another
// structure or from other weights would differ.
bool PawnTermIsFresh(CEvaluator& evaluator, const CPosition& position) {
  const ScorePair kept = evaluator.terms[kPawnTerm];
  int32_t keptFlags[3][kFiles];
  std::memcpy(keptFlags, evaluator.filePawnFlags, sizeof keptFlags);
  const uint32_t keptGeneration = evaluator.lastPawnGeneration;
  evaluator.EvalPawnsUncached(position);
  evaluator.lastPawnGeneration = keptGeneration;
  const ScorePair fresh = evaluator.terms[kPawnTerm];
  return fresh.mg == kept.mg && fresh.eg == kept.eg &&
         std::memcmp(keptFlags, evaluator.filePawnFlags, sizeof keptFlags) == 0;
}

}  // namespace

// The term and the flags depend only on the two pawn sets (and the weights),
// so a structure met before is copied from the cache.
void CEvaluator::EvalPawns(const CPosition& position) {
  const uint64_t white = position.PawnSquares(kWhite), black = position.PawnSquares(kBlack);
  const uint32_t generation = weights_->Generation();
  // Most evaluations follow one of the same structure (a piece took a
  // piece): the term and the flags are still in place.
  if (white == lastPawnSets[0] && black == lastPawnSets[1] && generation == lastPawnGeneration) {
    terms[kPawnTerm] = lastPawnTerm;
    QUILLMARE_ASSERT(PawnTermIsFresh(*this, position));
    return;
  }
  ScoreStructure(position, white, black, generation);
  lastPawnSets[0] = white;
  lastPawnSets[1] = black;
  lastPawnGeneration = generation;
  lastPawnTerm = terms[kPawnTerm];
}

void CEvaluator::ScoreStructure(const CPosition& position, uint64_t white, uint64_t black, uint32_t generation) {
  PawnCacheEntry& entry = pawnCache.Slot(white, black, generation);
  if (CPawnCache::Holds(entry, white, black)) {
    terms[kPawnTerm] = {entry.mg, entry.eg};
    for (int flag = kNoPawnFlag; flag <= kBlackOnlyFlag; ++flag) SpreadFileBits(entry.fileFlags[flag], filePawnFlags[flag]);
    QUILLMARE_ASSERT(PawnTermIsFresh(*this, position));
    return;
  }
  EvalPawnsUncached(position);
  entry.whitePawns = white;
  entry.blackPawns = black;
  entry.mg = terms[kPawnTerm].mg;
  entry.eg = terms[kPawnTerm].eg;
  for (int flag = kNoPawnFlag; flag <= kBlackOnlyFlag; ++flag) {
    int bits = 0;
    for (int f = 0; f < kFiles; ++f) bits |= (filePawnFlags[flag][f] != 0) << f;
    entry.fileFlags[flag] = static_cast<uint8_t>(bits);
  }
}

void CEvaluator::EvalPawnsUncached(const CPosition& position) {
  lastPawnGeneration = 0;  // the flags are this position's now, whatever the last structure was
  const int whiteCount = position.ListCount(kWhite, kListPawn), blackCount = position.ListCount(kBlack, kListPawn);
  FileFacts white, black;
  CollectFiles<true>(position.PieceList(kWhite, kListPawn), whiteCount, white);
  CollectFiles<false>(position.PieceList(kBlack, kListPawn), blackCount, black);

  int mg = 0, eg = 0;
  int wingBalance[2] = {0, 0};  // queen's wing a-d, king's wing e-h
  for (int f = 0; f < kFiles; ++f) {
    const int w = white.count[f + 1], b = black.count[f + 1];
    filePawnFlags[kNoPawnFlag][f] = w == 0 && b == 0;
    filePawnFlags[kWhiteOnlyFlag][f] = w > 0 && b == 0;
    filePawnFlags[kBlackOnlyFlag][f] = w == 0 && b > 0;
    wingBalance[f >> 2] += (w > 0) - (b > 0);
  }
  // A side with pawns on more files of a wing holds the majority there.
  for (int balance : wingBalance) {
    const int sign = (balance > 0) - (balance < 0);
    mg += sign * Weight(kParamMayoria);
    eg += sign * Weight(kParamMayoriaEG);
  }

  const bool backwardTest = whiteCount >= 2 && blackCount >= 2;
  ScorePawns<true>(position, *weights_, white, black, backwardTest, mg, eg);
  ScorePawns<false>(position, *weights_, black, white, backwardTest, mg, eg);
  terms[kPawnTerm] = {mg, eg};
}
