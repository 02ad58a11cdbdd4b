// Exchange evaluation on the attack maps: the best capture of the side to
// move and what the opponent threatens in return.
#include "eval/exchange.h"

#include "eval/evaluator.h"
#include "eval/params.h"

namespace {

constexpr uint64_t kEight = 0xFF;
constexpr uint64_t kTwo = 0x3;

// Attackers of one kind are interchangeable in an exchange, so each capture
// is tried once per kind present: the value is that of trying every bit.
struct AttackerClass {
  uint64_t mask;
  int32_t value;
};
constexpr AttackerClass kAttackerClasses[] = {
    {kEight << kPawnBitBase, kExchangePawn},
    {(kEight << kKnightBitBase) | (kTwo << kExtraKnightBitBase), kExchangeKnight},
    {(kEight << kBishopBitBase) | (kTwo << kExtraBishopBitBase), kExchangeBishop},
    {(kEight << kRookBitBase) | (kTwo << kExtraRookBitBase), kExchangeRook},
    {(kEight << kQueenBitBase) | (uint64_t{1} << kExtraQueenBit), kExchangeQueen},
    {uint64_t{1} << kKingBit, kExchangeKing},
};

constexpr int kThreatDivisor = 16;

// The pieces that can be won or lost, with the weight of leaving one undefended.
struct TargetKind {
  int listKind;
  int32_t value;
  int undefendedWeight;
};
constexpr TargetKind kTargetKinds[] = {
    {kListQueen, kExchangeQueen, kParamQUndefend},    {kListRook, kExchangeRook, kParamRUndefend},
    {kListBishop, kExchangeBishop, kParamBUndefend},  {kListKnight, kExchangeKnight, kParamNUndefend},
    {kListPawn, kExchangePawn, kParamPUndefend},
};

inline int MapIndex(int side) { return side == kWhite ? 0 : 1; }

}  // namespace

int ExchangeGain(uint64_t attackers, uint64_t defenders, int target) {
  int best = 0;
  for (const AttackerClass& kind : kAttackerClasses) {
    const uint64_t present = attackers & kind.mask;
    if (present == 0) continue;
    const uint64_t capturer = present & (~present + 1);
    const int gain = target - ExchangeGain(defenders, attackers & ~capturer, kind.value);
    if (gain > best) {
      best = gain;
      if (best == target) break;  // the whole target, nothing can do better
    }
  }
  return best;
}

int CEvaluator::BestCaptureGain(const CPosition& position) const {
  const uint64_t* mine = AttackMaps[MapIndex(position.SideToMove())];
  const uint64_t* theirs = AttackMaps[MapIndex(Opponent(position.SideToMove()))];
  int best = 0;
  for (const TargetKind& kind : kTargetKinds) {
    const int32_t* list = position.PieceList(Opponent(position.SideToMove()), kind.listKind);
    for (int i = 0, n = position.ListCount(Opponent(position.SideToMove()), kind.listKind); i < n; ++i) {
      const int cell = list[i];
      if (mine[cell] == 0) continue;
      const int gain = ExchangeGain(mine[cell], theirs[cell], kind.value);
      if (gain > best) best = gain;
    }
  }
  return best;
}

int CEvaluator::ThreatPenalty(const CPosition& position) const {
  const uint64_t* mine = AttackMaps[MapIndex(position.SideToMove())];
  const uint64_t* theirs = AttackMaps[MapIndex(Opponent(position.SideToMove()))];
  int worstThreat = 0;
  int undefended = 0;
  for (const TargetKind& kind : kTargetKinds) {
    const int32_t* list = position.PieceList(position.SideToMove(), kind.listKind);
    for (int i = 0, n = position.ListCount(position.SideToMove(), kind.listKind); i < n; ++i) {
      const int cell = list[i];
      if (mine[cell] == 0) undefended += Weight(kind.undefendedWeight);
      if (theirs[cell] == 0) continue;
      const int threat = ExchangeGain(theirs[cell], mine[cell], kind.value);
      if (threat > worstThreat) worstThreat = threat;
    }
  }
  return undefended + worstThreat / kThreatDivisor;
}

int CEvaluator::QuietScore(const CPosition& position) {
  const int score = Evaluate(position);
  BuildAttackMaps(position);
  const int fromSideToMove = position.SideToMove() == kBlack ? -score : score;
  return fromSideToMove + BestCaptureGain(position) - ThreatPenalty(position);
}
