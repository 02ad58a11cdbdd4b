// The vector work of the network, behind one table of functions chosen once
// at start-up: AVX2 where the processor has it, the portable loops otherwise.
// Both give the same numbers to the bit: int16 sums wrap alike whatever their
// order, and the output sums are exact in either.
#pragma once

#include <cstdint>

namespace nnue {

struct Kernels {
  // dst[i] = src[i] + sum of adds[k][i] - sum of subs[k][i], for i < hidden,
  // in int16 (wrapping); dst may be src.
  void (*accumulate)(int16_t* dst, const int16_t* src, const int16_t* const* adds, int addCount,
                     const int16_t* const* subs, int subCount, int hidden);
  // sum over i < hidden of act(acc[i]) * weights[i], act(x) = clamp(x, 0, qa)
  // (CReLU) or its square (SCReLU), exactly.
  int64_t (*outputCReLU)(const int16_t* acc, const int16_t* weights, int hidden, int qa);
  int64_t (*outputSCReLU)(const int16_t* acc, const int16_t* weights, int hidden, int qa);
};

enum class KernelChoice { kPortable, kAvx2 };

// True when this processor runs the AVX2 kernels.
bool Avx2Available();
// The kernels in use; chosen at start-up by the processor.
const Kernels& ActiveKernels();
// The kernels of `choice` (the portable ones when AVX2 is not available), for
// the tests and the bench that compare the two.
const Kernels& KernelsOf(KernelChoice choice);
// Makes `choice` the kernels in use; false (nothing changed) when the
// processor cannot run them.
bool UseKernels(KernelChoice choice);
KernelChoice ActiveKernelChoice();

}  // namespace nnue
