// The portable kernels and the AVX2 ones, compiled for AVX2 function by
// function so that the rest of the build stays plain x86-64.
#include "nnue/kernels.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILLMARE_NNUE_X86 1
#endif

namespace nnue {

namespace {

void AccumulatePortable(int16_t* dst, const int16_t* src, const int16_t* const* adds, int addCount,
                        const int16_t* const* subs, int subCount, int hidden) {
  // One row at a time, so that the compiler's own vectors take each loop;
  // the sums are modular, as the vector adds.
  if (dst != src)
    for (int i = 0; i < hidden; ++i) dst[i] = src[i];
  for (int k = 0; k < addCount; ++k) {
    const int16_t* row = adds[k];
    for (int i = 0; i < hidden; ++i) dst[i] = static_cast<int16_t>(dst[i] + row[i]);
  }
  for (int k = 0; k < subCount; ++k) {
    const int16_t* row = subs[k];
    for (int i = 0; i < hidden; ++i) dst[i] = static_cast<int16_t>(dst[i] - row[i]);
  }
}

int64_t OutputCReLUPortable(const int16_t* acc, const int16_t* weights, int hidden, int qa) {
  int64_t sum = 0;
  for (int i = 0; i < hidden; ++i) sum += static_cast<int64_t>(std::clamp<int>(acc[i], 0, qa)) * weights[i];
  return sum;
}

int64_t OutputSCReLUPortable(const int16_t* acc, const int16_t* weights, int hidden, int qa) {
  int64_t sum = 0;
  for (int i = 0; i < hidden; ++i) {
    const int64_t x = std::clamp<int>(acc[i], 0, qa);
    sum += x * x * weights[i];
  }
  return sum;
}

constexpr Kernels kPortableKernels = {AccumulatePortable, OutputCReLUPortable, OutputSCReLUPortable};

#ifdef QUILLMARE_NNUE_X86

// Sixteen int16 lanes per register; every accepted hidden size is a multiple of 64.
constexpr int kLanes = 16;
// Registers of one pass of the accumulation: a tile of 64 values.
constexpr int kTileRegisters = 4;

__attribute__((target("avx2"))) void AccumulateAvx2(int16_t* dst, const int16_t* src, const int16_t* const* adds,
                                                    int addCount, const int16_t* const* subs, int subCount,
                                                    int hidden) {
  for (int base = 0; base < hidden; base += kLanes * kTileRegisters) {
    __m256i tile[kTileRegisters];
    for (int r = 0; r < kTileRegisters; ++r)
      tile[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(src + base + r * kLanes));
    for (int k = 0; k < addCount; ++k)
      for (int r = 0; r < kTileRegisters; ++r)
        tile[r] = _mm256_add_epi16(tile[r], _mm256_load_si256(reinterpret_cast<const __m256i*>(adds[k] + base + r * kLanes)));
    for (int k = 0; k < subCount; ++k)
      for (int r = 0; r < kTileRegisters; ++r)
        tile[r] = _mm256_sub_epi16(tile[r], _mm256_load_si256(reinterpret_cast<const __m256i*>(subs[k] + base + r * kLanes)));
    for (int r = 0; r < kTileRegisters; ++r)
      _mm256_store_si256(reinterpret_cast<__m256i*>(dst + base + r * kLanes), tile[r]);
  }
}

__attribute__((target("avx2"))) int64_t SumInt64Lanes(__m256i v) {
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return _mm_cvtsi128_si64(half) + _mm_extract_epi64(half, 1);
}

// Pairs of products x * w in int32 (each at most 255 * 32768 in size, a pair
// well inside int32), summed per lane over at most 64 registers (hidden <=
// 1024) before they are widened: 64 * 2 * 255 * 32768 < 2^31.
__attribute__((target("avx2"))) int64_t OutputCReLUAvx2(const int16_t* acc, const int16_t* weights, int hidden,
                                                        int qa) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(static_cast<int16_t>(qa));
  __m256i sum = _mm256_setzero_si256();
  for (int i = 0; i < hidden; i += kLanes) {
    const __m256i x = _mm256_min_epi16(_mm256_max_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i)), zero), top);
    const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(x, w));
  }
  const __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(sum)),
                                        _mm256_cvtepi32_epi64(_mm256_extracti128_si256(sum, 1)));
  return SumInt64Lanes(wide);
}

// x * x * w reaches 255 * 255 * 32768 < 2^31 for one value but not for a sum
// of two: x * w is formed exactly in int32 (from its low and high halves),
// and its product with x is taken to int64 lane by lane.
__attribute__((target("avx2"))) int64_t OutputSCReLUAvx2(const int16_t* acc, const int16_t* weights, int hidden,
                                                         int qa) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(static_cast<int16_t>(qa));
  __m256i sum = _mm256_setzero_si256();
  for (int i = 0; i < hidden; i += kLanes) {
    const __m256i x = _mm256_min_epi16(_mm256_max_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i)), zero), top);
    const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i));
    const __m256i low = _mm256_mullo_epi16(x, w), high = _mm256_mulhi_epi16(x, w);
    // Lane by lane in the same interleaved order: x * w and x as int32.
    const __m256i xw[2] = {_mm256_unpacklo_epi16(low, high), _mm256_unpackhi_epi16(low, high)};
    const __m256i x32[2] = {_mm256_unpacklo_epi16(x, zero), _mm256_unpackhi_epi16(x, zero)};
    for (int h = 0; h < 2; ++h) {
      // Even int32 lanes, then the odd ones shifted down: signed 32 x 32 -> 64.
      sum = _mm256_add_epi64(sum, _mm256_mul_epi32(xw[h], x32[h]));
      sum = _mm256_add_epi64(sum, _mm256_mul_epi32(_mm256_srli_epi64(xw[h], 32), _mm256_srli_epi64(x32[h], 32)));
    }
  }
  return SumInt64Lanes(sum);
}

constexpr Kernels kAvx2Kernels = {AccumulateAvx2, OutputCReLUAvx2, OutputSCReLUAvx2};

#endif

bool DetectAvx2() {
#ifdef QUILLMARE_NNUE_X86
  // The processor's features may be asked for before the library has read
  // them (a search made during start-up): read them first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

struct KernelState {
  bool avx2 = DetectAvx2();
  KernelChoice choice = avx2 ? KernelChoice::kAvx2 : KernelChoice::kPortable;
};

KernelState& State() {
  static KernelState state;
  return state;
}

}  // namespace

bool Avx2Available() { return State().avx2; }

const Kernels& KernelsOf(KernelChoice choice) {
#ifdef QUILLMARE_NNUE_X86
  if (choice == KernelChoice::kAvx2 && State().avx2) return kAvx2Kernels;
#else
  (void)choice;
#endif
  return kPortableKernels;
}

const Kernels& ActiveKernels() { return KernelsOf(State().choice); }

bool UseKernels(KernelChoice choice) {
  if (choice == KernelChoice::kAvx2 && !State().avx2) return false;
  State().choice = choice;
  return true;
}

KernelChoice ActiveKernelChoice() { return State().choice; }

}  // namespace nnue
