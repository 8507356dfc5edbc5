// See polar_level.h. Built with -fno-trapping-math and -fno-math-errno so that
// the conversion vectorises; neither option changes a computed value.
#include "engine/polar_level.h"

#include <cmath>
#include <immintrin.h>

#include "signal/cpu_features.h"
#include "signal/polar_values.h"

namespace polar_level {

namespace {

// The four partial sums, one to a lane: value i of the frame goes to lane i % 4.
// Each build keeps them in the widest register that holds four doubles.
struct PortableChains {
  __m128d low = _mm_setzero_pd();   // lanes 0 and 1
  __m128d high = _mm_setzero_pd();  // lanes 2 and 3
  // One link of each chain: the next four values' absolute values.
  [[gnu::always_inline]] void add(const float* values) {
    const __m128 q = _mm_loadu_ps(values);
    const __m128d sign = _mm_set1_pd(-0.0);
    low = _mm_add_pd(low, _mm_andnot_pd(sign, _mm_cvtps_pd(q)));
    high = _mm_add_pd(high, _mm_andnot_pd(sign, _mm_cvtps_pd(_mm_movehl_ps(q, q))));
  }
  [[gnu::always_inline]] void lanes(double out[4]) const {
    _mm_storeu_pd(out, low);
    _mm_storeu_pd(out + 2, high);
  }
};

struct AvxChains {
  __m256d sums;
  [[gnu::always_inline, gnu::target("avx")]] AvxChains() : sums(_mm256_setzero_pd()) {}
  [[gnu::always_inline, gnu::target("avx")]] void add(const float* values) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    sums = _mm256_add_pd(sums, _mm256_andnot_pd(sign, _mm256_cvtps_pd(_mm_loadu_ps(values))));
  }
  [[gnu::always_inline, gnu::target("avx")]] void lanes(double out[4]) const {
    _mm256_storeu_pd(out, sums);
  }
};

// Bins converted between two steps of the chains, and the frame's values each
// step adds (a frame has about twice as many values as bins).
constexpr int32_t kBinsPerStep = 16;
constexpr int32_t kQuadsPerStep = 8;

[[gnu::always_inline]] inline void convertBin(const SCplx* __restrict spectrum,
                                              float* __restrict magnitudes,
                                              float* __restrict phases, int32_t i) {
  const float re = spectrum[i].re;
  const float im = spectrum[i].im;
  magnitudes[i] = polar_values::magnitudeOf(re, im);
  phases[i] = polar_values::phaseOf(re, im);
}

}  // namespace

// The pass once per instruction set; the AVX-512 build keeps to 512-bit vectors.
// A macro rather than a template, so that the chains' AVX code is inlined into
// the functions built for AVX.
#define TOVRASK_POLAR_LEVEL_BUILD(suffix, attributes, Chains)                                   \
  attributes float cartToPolarSensingLevel##suffix(const SCplx* __restrict spectrum,            \
                                                   float* __restrict magnitudes,                \
                                                   float* __restrict phases, int32_t bins,      \
                                                   const float* __restrict frame, int32_t n) {  \
    Chains chains;                                                                              \
    const int32_t quads = n > 0 ? n / 4 : 0;                                                    \
    int32_t quad = 0;                                                                           \
    int32_t bin = 0;                                                                            \
    for (; bin + kBinsPerStep <= bins; bin += kBinsPerStep) {                                   \
      _Pragma("GCC unroll 1") for (int32_t k = 0; k < kBinsPerStep; ++k)                        \
          convertBin(spectrum, magnitudes, phases, bin + k);                                    \
      if (quad + kQuadsPerStep <= quads) {                                                      \
        _Pragma("GCC unroll 8") for (int32_t q = 0; q < kQuadsPerStep; ++q)                     \
            chains.add(frame + 4 * (quad + q));                                                 \
        quad += kQuadsPerStep;                                                                  \
      }                                                                                         \
    }                                                                                           \
    for (; bin < bins; ++bin) convertBin(spectrum, magnitudes, phases, bin);                    \
    for (; quad < quads; ++quad) chains.add(frame + 4 * quad);                                  \
    if (n <= 0) return 0.0f;                                                                    \
    double sums[4];                                                                             \
    chains.lanes(sums);                                                                         \
    double first = sums[0];                                                                     \
    for (int32_t i = 4 * quads; i < n; ++i) first += std::fabs(frame[i]);                      \
    const double total = (first + sums[1]) + (sums[2] + sums[3]);                               \
    return static_cast<float>(total / static_cast<double>(n));                                  \
  }

TOVRASK_POLAR_LEVEL_BUILD(Portable, , PortableChains)
TOVRASK_POLAR_LEVEL_BUILD(Avx2, [[gnu::target("avx2")]], AvxChains)
TOVRASK_POLAR_LEVEL_BUILD(Avx512, [[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]],
                          AvxChains)
#undef TOVRASK_POLAR_LEVEL_BUILD

float cartToPolarSensingLevel(const SCplx* spectrum, float* magnitudes, float* phases,
                              int32_t bins, const float* frame, int32_t n) {
  return signal_cpu::bestKernel(cartToPolarSensingLevelAvx512, cartToPolarSensingLevelAvx2,
                                cartToPolarSensingLevelPortable)(spectrum, magnitudes, phases,
                                                                 bins, frame, n);
}

float toPolarSensingLevel(bool levelSense, const SCplx* spectrum, float* magnitudes,
                          float* phases, int32_t bins, const float* frame, int32_t n) {
  if (levelSense) return cartToPolarSensingLevel(spectrum, magnitudes, phases, bins, frame, n);
  nspcbCartToPolar(spectrum, magnitudes, phases, bins);
  return 0.0f;
}

}  // namespace polar_level
