// The network's first layer kept up to date through a search: one
// accumulator pair (White's point of view and Black's) per ply, the men a
// move moved recorded when it is made and added in only when a position of
// that ply is evaluated. Refreshed from the position at the root only: with
// no king buckets, every move is cheaper as an update.
#pragma once

#include <cstdint>
#include <memory>

#include "board/position.h"
#include "nnue/kernels.h"
#include "nnue/network.h"

namespace nnue {

// The index of a man of `colour` and kind index `kind` (0 pawn ... 5 king)
// on `square` among the features of perspective `persp`: the perspective's
// own men first, and Black's point of view sees the board turned over.
constexpr int FeatureIndex(Colour persp, Colour colour, int kind, int square) {
  return persp == kWhite ? (colour == kWhite ? 0 : kFeaturesPerSide) + 64 * kind + square
                         : (colour == kBlack ? 0 : kFeaturesPerSide) + 64 * kind + (square ^ 56);
}

// The same for a man by its piece code `code`.
constexpr int FeatureIndex(Colour persp, int code, int square) {
  return FeatureIndex(persp, ColourOf(code), KindIndex(KindOf(code)), square);
}

// The output bucket of a position with `men` men on the board, kings included.
constexpr int OutputBucket(int men, int buckets) {
  const int b = (men - 2) * buckets / 32;
  return b < buckets - 1 ? (b < 0 ? 0 : b) : buckets - 1;
}

// The two perspectives' accumulators ([0] White's, [1] Black's point of view).
struct alignas(kWeightAlignment) CAccumulator {
  int16_t values[2][kMaxHidden];
};

// The men a move took off and put on: a quiet move one of each, a capture a
// second removal, castling two of each (king and rook), a pass none.
struct MoveDelta {
  struct Man {
    int16_t code;
    int16_t square;
  };
  int8_t removed = 0;
  int8_t added = 0;
  Man removals[2];
  Man additions[2];
};

// What `move` will change on `before`, read before it is made.
void RecordMove(const CPosition& before, Move move, MoveDelta& delta);

// Fills `acc` from every man of `position`.
void Refresh(const CNetwork& network, const CPosition& position, CAccumulator& acc);
// `to` = `from` with the delta applied, both perspectives.
void ApplyDelta(const CNetwork& network, const CAccumulator& from, const MoveDelta& delta, CAccumulator& to,
                const Kernels& kernels = ActiveKernels());
// The network's score of the position of `acc` with `sideToMove` to move and
// `men` men on the board, in centipawns from the side to move's point of view.
int Evaluate(const CNetwork& network, const CAccumulator& acc, Colour sideToMove, int men,
             const Kernels& kernels = ActiveKernels());
// The same from the position alone (a full refresh): for a position no search follows.
int EvaluatePosition(const CNetwork& network, const CPosition& position);

// The accumulator pairs of a search, one per ply from the root.
class CAccumulatorStack {
 public:
  static constexpr int kDepth = 136;

  CAccumulatorStack() : entries_(std::make_unique<Entry[]>(kDepth)) {}

  // Starts at `root` with `network` (refreshed at once).
  void Reset(const CNetwork& network, const CPosition& root);
  // Before `move` is made on `before`: the next ply's accumulators are the
  // present ones with the move's men moved, when they are needed.
  void Push(const CPosition& before, Move move) {
    Entry& next = entries_[++top_];
    RecordMove(before, move, next.delta);
    next.computed = false;
  }
  // A pass: the next ply has the same men.
  void PushPass() {
    Entry& next = entries_[++top_];
    next.delta.removed = next.delta.added = 0;
    next.computed = false;
  }
  void Pop() { --top_; }
  int Ply() const { return top_; }
  // The network's score of `position`, the one the pushes have led to.
  int Evaluate(const CPosition& position);
  // The accumulators of the present ply, brought up to date.
  const CAccumulator& Current();

 private:
  struct Entry {
    CAccumulator acc;
    MoveDelta delta;
    bool computed = false;
  };
  std::unique_ptr<Entry[]> entries_;
  int top_ = 0;
  const CNetwork* network_ = nullptr;
  const Kernels* kernels_ = &ActiveKernels();
};

}  // namespace nnue
