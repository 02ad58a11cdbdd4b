// Features of a position, the accumulators' updates and the output layer.
#include "nnue/accumulator.h"

#include "board/square_sets.h"

namespace nnue {

namespace {

// Turns the men of a position into sums of network rows, one sum per perspective, and a pair of
// such sums into a score. In a search the stack's Reset fills ply 0, each push only records a
// delta, and Current works off the pending deltas once a score is asked for. Reset has to come
// first: it supplies the network pointer and the computed entry from which later plies are
// derived.
constexpr int kPerspectives = 2;
// The order fixes which half of CAccumulator::values belongs to whom; Evaluate relies on White
// being index 0.
constexpr Colour kPerspective[kPerspectives] = {kWhite, kBlack};

// The last row of a pawn of each colour, [colour & 1].
constexpr int kPromotionRow[2] = {0, 7};

}  // namespace

// Only the first `removed` and `added` slots are written, so a reused delta can hold old men
// beyond those counts.
void RecordMove(const CPosition& before, Move move, MoveDelta& delta) {
  const auto& cells = before.Cells();
  const Square fromSquare = FromSquare(move), toSquare = ToSquare(move);
  const Cell from = CellOfSquare(fromSquare), to = CellOfSquare(toSquare);
  const int piece = cells[from];
  const Colour mover = before.SideToMove();
  if (IsCastling(move)) {
    // King and rook leave and arrive; in Chess960 either may land where the
    // other stood, or stay where it was (its removal and addition cancel).
    const CastlingRookJourney rook = before.CastlingRookOf(to);
    const int rookCode = kRook | mover;
    delta.removed = delta.added = 2;
    delta.removals[0] = {static_cast<int16_t>(piece), static_cast<int16_t>(fromSquare)};
    delta.removals[1] = {static_cast<int16_t>(rookCode), static_cast<int16_t>(SquareOfCell(rook.from))};
    delta.additions[0] = {static_cast<int16_t>(piece), static_cast<int16_t>(toSquare)};
    delta.additions[1] = {static_cast<int16_t>(rookCode), static_cast<int16_t>(SquareOfCell(rook.to))};
    return;
  }
  delta.removed = 1;
  delta.added = 1;
  delta.removals[0] = {static_cast<int16_t>(piece), static_cast<int16_t>(fromSquare)};
  // A pawn reaching its last row becomes the promotion's man, as make does.
  const bool promotes = KindOf(piece) == kPawn && RowOfCell(to) == kPromotionRow[mover & 1];
  const int arriving = promotes ? (mover | PromotionKind(move)) : piece;
  delta.additions[0] = {static_cast<int16_t>(arriving), static_cast<int16_t>(toSquare)};
  // En passant takes the pawn one row behind the destination.
  const Cell capturedCell = IsEnPassant(move) ? static_cast<Cell>(to ^ 16) : to;
  // Flipping bit 16 changes the row's lowest bit: row 2 gives 3 and row 5 gives 4, so one
  // expression serves both colours.
  if (const int captured = cells[capturedCell]; captured != kEmpty) {
    delta.removals[1] = {static_cast<int16_t>(captured), static_cast<int16_t>(SquareOfCell(capturedCell))};
    delta.removed = 2;
  }
}

void Refresh(const CNetwork& network, const CPosition& position, CAccumulator& acc) {
  const Kernels& kernels = ActiveKernels();
  const auto& cells = position.Cells();
  // A legal position has at most 32 men; set-up may accept more, added in batches.
  constexpr int kBatch = 32;
  for (int p = 0; p < kPerspectives; ++p) {
    const int16_t* rows[kBatch];
    int count = 0;
    bool first = true;
    auto flush = [&] {
      // The first batch starts from the bias, later ones add to the partial sum in place. With 40
      // men, 32 go onto the bias and then 8 onto that result.
      kernels.accumulate(acc.values[p], first ? network.FeatureBias() : acc.values[p], rows, count, nullptr, 0,
                         network.Hidden());
      first = false;
      count = 0;
    };
    for (SquareSet men = position.Occupied(); men != 0; men &= men - 1) {
      const Square square = AsSquare(__builtin_ctzll(men));
      rows[count++] = network.FeatureRow(FeatureIndex(kPerspective[p], cells[CellOfSquare(square)], square));
      if (count == kBatch) flush();
    }
    // An empty board still needs one flush, or the accumulator would never receive the bias;
    // exactly 32 men need no second one.
    if (count > 0 || first) flush();
  }
}

// Because int16 sums wrap, the result equals a full refresh bit for bit. A delta with both counts
// 0 simply copies `from`.
void ApplyDelta(const CNetwork& network, const CAccumulator& from, const MoveDelta& delta, CAccumulator& to,
                const Kernels& kernels) {
  for (int p = 0; p < kPerspectives; ++p) {
    const int16_t* adds[2];
    const int16_t* subs[2];
    for (int k = 0; k < delta.added; ++k)
      adds[k] = network.FeatureRow(FeatureIndex(kPerspective[p], delta.additions[k].code, delta.additions[k].square));
    for (int k = 0; k < delta.removed; ++k)
      subs[k] = network.FeatureRow(FeatureIndex(kPerspective[p], delta.removals[k].code, delta.removals[k].square));
    kernels.accumulate(to.values[p], from.values[p], adds, delta.added, subs, delta.removed, network.Hidden());
  }
}

int Evaluate(const CNetwork& network, const CAccumulator& acc, Colour sideToMove, int men, const Kernels& kernels) {
  const NetworkShape& shape = network.Shape();
  const int hidden = network.Hidden();
  const int bucket = OutputBucket(men, network.Buckets());
  const int16_t* weights = network.OutputWeights(bucket);
  const int16_t* us = acc.values[sideToMove == kWhite ? 0 : 1];
  const int16_t* them = acc.values[sideToMove == kWhite ? 1 : 0];
  const int qa = static_cast<int>(shape.qa);
  int64_t sum;
  if (shape.activation == kActivationSCReLU) {
    sum = kernels.outputSCReLU(us, weights, hidden, qa) + kernels.outputSCReLU(them, weights + hidden, hidden, qa);
    // Squaring leaves one factor qa too many, which must go before the bias is added. With qa 255,
    // qb 64, a full input and weight 64, 255 * 255 * 64 / 255 gives 16320, the same as CReLU's 255
    // * 64.
    sum /= qa;
  } else {
    sum = kernels.outputCReLU(us, weights, hidden, qa) + kernels.outputCReLU(them, weights + hidden, hidden, qa);
  }
  sum += network.OutputBias(bucket);
  // Multiplying before dividing keeps the fraction: a sum of 8160 over 16320 at scale 400 gives
  // 200, not 0.
  return static_cast<int>(sum * static_cast<int64_t>(shape.scale) / (static_cast<int64_t>(qa) * shape.qb));
}

int EvaluatePosition(const CNetwork& network, const CPosition& position) {
  CAccumulator acc;
  Refresh(network, position, acc);
  return Evaluate(network, acc, position.SideToMove(), CountSquares(position.Occupied()));
}

// The network is kept by pointer and must outlive the evaluations. Deeper entries need no
// clearing, since a push resets their flag.
void CAccumulatorStack::Reset(const CNetwork& network, const CPosition& root) {
  network_ = &network;
  kernels_ = &ActiveKernels();
  top_ = 0;
  Refresh(network, root, entries_[0].acc);
  entries_[0].computed = true;
}

const CAccumulator& CAccumulatorStack::Current() {
  if (!entries_[top_].computed) {
    // The nearest ply below with its accumulators, then forward from there.
    int ply = top_ - 1;
    while (!entries_[ply].computed) --ply;
    // With plies 0 and 2 computed and the top at 5, the walk down stops at 2 and plies 3, 4 and 5
    // are filled in order.
    for (++ply; ply <= top_; ++ply) {
      ApplyDelta(*network_, entries_[ply - 1].acc, entries_[ply].delta, entries_[ply].acc, *kernels_);
      // Marking the plies in between lets sibling moves searched after a Pop start from them.
      entries_[ply].computed = true;
    }
  }
  return entries_[top_].acc;
}

// Only the side to move and the number of men come from `position`; the accumulators come from the
// pushes, so the two must agree.
int CAccumulatorStack::Evaluate(const CPosition& position) {
  return nnue::Evaluate(*network_, Current(), position.SideToMove(), CountSquares(position.Occupied()), *kernels_);
}

}  // namespace nnue
