// Batch forms of the peak model's arithmetic (see peak_model_kernels.h). This file
// is built with -fno-trapping-math and -fno-math-errno so that the compiler may
// evaluate both arms of a select and use the vector square root; neither option
// changes a computed value.
#include "engine/peak_model_kernels.h"

#include <immintrin.h>

#include <bit>
#include <cstring>

#include "signal/cpu_features.h"

namespace {

// Two passes over the bins: the first writes sineOfEstimate of each bin's x and dx into estimates,
// and the second turns those values into the final estimates in place, so the second must start
// only once the first has finished. The second pass decides per stretch of 16 bins which of the
// two conversions to use. The choice is never made per bin.
[[gnu::always_inline]] inline void estimateLoop(const float* __restrict x,
                                                const float* __restrict dx,
                                                float* __restrict estimates, int32_t n,
                                                float rateOverPi) {
  using namespace peak_kernels;
  for (int32_t j = 0; j < n; ++j) estimates[j] = sineOfEstimate(x[j], dx[j]);
  // A stretch of bins whose sines are all below 1/2 (NaN is not) skips the
  // arcsine's square root and its work near one.
  constexpr int32_t kStretch = 16;
  int32_t j = 0;
  for (; j + kStretch <= n; j += kStretch) {
    float* __restrict e = estimates + j;
    int32_t large = 0;
    // The flags are ORed into an integer with no early exit, so all 16 comparisons run as one
    // vector test. A single bin of 0.5 or more in size sends the whole stretch to
    // estimateFromSine, and so does a NaN, because fabs(NaN) < 0.5f is false.
    for (int32_t i = 0; i < kStretch; ++i) large |= std::fabs(e[i]) < 0.5f ? 0 : 1;
    if (large != 0) {
      for (int32_t i = 0; i < kStretch; ++i) e[i] = estimateFromSine(e[i], rateOverPi);
    } else {
      for (int32_t i = 0; i < kStretch; ++i) e[i] = estimateFromSmallSine(e[i], rateOverPi);
    }
  }
  // Bins left over after the last full stretch always take the general conversion. For example,
  // with n = 1000 there are 62 stretches covering 992 bins, and the last 8 bins are handled here.
  for (; j < n; ++j) estimates[j] = estimateFromSine(estimates[j], rateOverPi);
}

// Flags are written only for bins 2 through n - 3. Bins 0, 1, n - 2 and n - 1 keep whatever the
// caller's array held, and for n <= 4 nothing is written at all. The two tests are joined with &
// rather than &&, so both are evaluated without a short-circuit branch.
[[gnu::always_inline]] inline void markLoop(const float* __restrict x,
                                            const float* __restrict estimates,
                                            std::uint8_t* __restrict flags, int32_t n,
                                            float binWidth, float halfBinWidth) {
  for (int32_t k = 2; k < n - 2; ++k) {
    const bool peak = peak_kernels::risesAboveNeighbours(x, k) &
                      peak_kernels::nearBinCentre(estimates[k], k, binWidth, halfBinWidth);
    // Each flag is stored as exactly 0 or 1. listPeaks counts bins by adding the flag bytes and
    // clears one bit per bin, so it relies on these two values.
    flags[k] = peak ? 1 : 0;
  }
}

// (An integer flag, so the scan runs a vector of bins at a time.)
[[gnu::always_inline]] inline bool zeroLoop(const float* __restrict x, int32_t n) {
  // The whole array is scanned, with no early exit. A -0.0 bin counts as zero because it compares
  // equal to 0.0f, and a NaN bin does not.
  int32_t zeros = 0;
  for (int32_t j = 0; j < n; ++j) zeros |= x[j] == 0.0f ? 1 : 0;
  return zeros != 0;
}

// distances is filled as five consecutive blocks of count floats: the centre, then k - 1, k + 1, k
// - 2 and k + 2. The caller must supply 5 * count floats. For example, with count = 3, the k - 1
// block starts at index 3 and the k + 2 block at index 12.
[[gnu::always_inline]] inline void distanceLoop(const int32_t* __restrict peaks,
                                                const float* __restrict estimates,
                                                float* __restrict distances, int32_t count,
                                                float binsPerHertz) {
  float* __restrict centre = distances;
  float* __restrict below = distances + count;
  float* __restrict above = distances + 2 * count;
  float* __restrict twoBelow = distances + 3 * count;
  float* __restrict twoAbove = distances + 4 * count;
  for (int32_t i = 0; i < count; ++i) {
    // Only estimates[k] is read. The neighbouring bins k ± 1 and k ± 2 are passed as bin numbers
    // to distanceToBin and are not used to index any array here.
    const int32_t k = peaks[i];
    const float f = estimates[k];
    centre[i] = peak_kernels::foldedDistance(f, binsPerHertz);
    below[i] = peak_kernels::distanceToBin(f, binsPerHertz, k - 1);
    above[i] = peak_kernels::distanceToBin(f, binsPerHertz, k + 1);
    twoBelow[i] = peak_kernels::distanceToBin(f, binsPerHertz, k - 2);
    twoAbove[i] = peak_kernels::distanceToBin(f, binsPerHertz, k + 2);
  }
}

// lobes uses the same five-block layout that distanceLoop writes. Block 0 is replaced by the
// peak's amplitude, which is computed from x at the peak and the old centre value. The other four
// blocks are then rescaled against that amplitude, so the amplitude has to be computed first.
[[gnu::always_inline]] inline void amplitudeLoop(const int32_t* __restrict peaks,
                                                 const float* __restrict x, float* __restrict lobes,
                                                 int32_t count, float threshold) {
  for (int32_t i = 0; i < count; ++i) {
    const float amplitude = peak_kernels::peakAmplitude(x[peaks[i]], lobes[i], threshold);
    lobes[i] = amplitude;
    for (int32_t m = 1; m < 5; ++m) {
      float& lobe = lobes[m * count + i];
      lobe = peak_kernels::lobeAmplitude(lobe, amplitude, threshold);
    }
  }
}

// The first pass computes every lobe through the double-precision sine and records, in an integer
// so that the loop stays vectorised, whether any angle is not reducible. Those elements received
// meaningless sines, and the second pass overwrites exactly them. It recomputes the same product
// pi * distances[i], so it selects the same elements as the first pass.
[[gnu::always_inline]] inline void lobeLoop(const float* __restrict distances,
                                            float* __restrict lobes, int32_t n, float pi,
                                            float twoPi) {
  int32_t far = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float angle = pi * distances[i];
    const float sine = static_cast<float>(peak_math::sine(static_cast<double>(angle)));
    lobes[i] = peak_kernels::lobeFromSine(distances[i], sine, twoPi);
    far |= peak_kernels::reducibleAngle(angle) ? 0 : 1;
  }
  // When every angle was reducible, which is the usual case, the first pass's values stand and the
  // scalar pass is skipped.
  if (far == 0) return;
  // Angles the vector sine does not reduce (and NaN) take the scalar path.
  for (int32_t i = 0; i < n; ++i)
    if (!peak_kernels::reducibleAngle(pi * distances[i]))
      lobes[i] = peak_kernels::hannLobe(distances[i], pi, twoPi);
}

}  // namespace

namespace peak_kernels {

// Each batch operation is one inlined loop body compiled three times. The target attribute lets
// the compiler vectorise the same source for AVX2 and AVX-512, while the portable build uses the
// baseline instruction set.
void estimateFrequenciesPortable(const float* x, const float* dx, float* e, int32_t n,
                                 float rateOverPi) {
  estimateLoop(x, dx, e, n, rateOverPi);
}
[[gnu::target("avx2")]] void estimateFrequenciesAvx2(const float* x, const float* dx, float* e,
                                                     int32_t n, float rateOverPi) {
  estimateLoop(x, dx, e, n, rateOverPi);
}
void markPeaksPortable(const float* x, const float* e, std::uint8_t* flags, int32_t n, float width,
                       float half) {
  markLoop(x, e, flags, n, width, half);
}
[[gnu::target("avx2")]] void markPeaksAvx2(const float* x, const float* e, std::uint8_t* flags,
                                           int32_t n, float width, float half) {
  markLoop(x, e, flags, n, width, half);
}
// These variants do not check n themselves. anyZero returns before calling them when n <= 0.
bool anyZeroPortable(const float* x, int32_t n) { return zeroLoop(x, n); }
[[gnu::target("avx2")]] bool anyZeroAvx2(const float* x, int32_t n) { return zeroLoop(x, n); }
void lobeDistancesPortable(const int32_t* peaks, const float* estimates, float* distances,
                           int32_t count, float binsPerHertz) {
  distanceLoop(peaks, estimates, distances, count, binsPerHertz);
}
[[gnu::target("avx2")]] void lobeDistancesAvx2(const int32_t* peaks, const float* estimates,
                                               float* distances, int32_t count,
                                               float binsPerHertz) {
  distanceLoop(peaks, estimates, distances, count, binsPerHertz);
}
void lobeAmplitudesPortable(const int32_t* peaks, const float* x, float* lobes, int32_t count,
                            float threshold) {
  amplitudeLoop(peaks, x, lobes, count, threshold);
}
[[gnu::target("avx2")]] void lobeAmplitudesAvx2(const int32_t* peaks, const float* x, float* lobes,
                                                int32_t count, float threshold) {
  amplitudeLoop(peaks, x, lobes, count, threshold);
}
void hannLobesPortable(const float* d, float* l, int32_t n, float pi, float twoPi) {
  lobeLoop(d, l, n, pi, twoPi);
}
[[gnu::target("avx2")]] void hannLobesAvx2(const float* d, float* l, int32_t n, float pi,
                                           float twoPi) {
  lobeLoop(d, l, n, pi, twoPi);
}

// AVX-512: the same loops eight doubles (sixteen floats) to a vector. The build
// contracts no multiply-add here either, so its values are the other builds'.
#define TOVRASK_AVX512 [[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]]
TOVRASK_AVX512 void estimateFrequenciesAvx512(const float* x, const float* dx, float* e, int32_t n,
                                              float rateOverPi) {
  estimateLoop(x, dx, e, n, rateOverPi);
}
TOVRASK_AVX512 void markPeaksAvx512(const float* x, const float* e, std::uint8_t* flags, int32_t n,
                                    float width, float half) {
  markLoop(x, e, flags, n, width, half);
}
TOVRASK_AVX512 bool anyZeroAvx512(const float* x, int32_t n) { return zeroLoop(x, n); }
TOVRASK_AVX512 void lobeDistancesAvx512(const int32_t* peaks, const float* estimates,
                                        float* distances, int32_t count, float binsPerHertz) {
  distanceLoop(peaks, estimates, distances, count, binsPerHertz);
}
TOVRASK_AVX512 void lobeAmplitudesAvx512(const int32_t* peaks, const float* x, float* lobes,
                                         int32_t count, float threshold) {
  amplitudeLoop(peaks, x, lobes, count, threshold);
}
TOVRASK_AVX512 void hannLobesAvx512(const float* d, float* l, int32_t n, float pi, float twoPi) {
  lobeLoop(d, l, n, pi, twoPi);
}
#undef TOVRASK_AVX512

// A peak stands in about one bin in eight. The portable build reads the flags
// eight at a time: most words hold none or one, and (little-endian) a set byte's
// place in the word is its lowest set bit's over eight.
int32_t listPeaksPortable(const std::uint8_t* flags, int32_t begin, int32_t end, int32_t* peaks) {
  int32_t count = 0;
  int32_t k = begin;
  // Each step reads 8 flag bytes into a word with memcpy, so the bytes need no alignment. word &=
  // word - 1 clears one set bit per listed bin. For example, flags 0,0,1,0,0,0,0,1 give bits 16
  // and 56, and these list bins k + 2 and k + 7. A byte holding a value other than 0 or 1 would be
  // listed more than once.
  for (; k + 8 <= end; k += 8) {
    std::uint64_t word;
    std::memcpy(&word, flags + k, sizeof word);
    for (; word != 0; word &= word - 1) peaks[count++] = k + (std::countr_zero(word) >> 3);
  }
  // The bin is written unconditionally, and count advances only when its flag is 1, which avoids a
  // branch. peaks must therefore have room for end - begin entries.
  for (; k < end; ++k) {
    peaks[count] = k;
    count += flags[k];
  }
  return count;
}

// The AVX-512 build takes sixteen flags at a time without a branch on them (the
// word loop's branches follow the noise in the flags and mispredict): the bins of
// the set flags are compressed to the front of a vector and stored, as many as
// there are, behind the list so far.
[[gnu::target("avx512f,popcnt")]] int32_t listPeaksAvx512(const std::uint8_t* flags,
                                                          int32_t begin, int32_t end,
                                                          int32_t* peaks) {
  // These 16 offsets added to k give the bin numbers of the 16 lanes.
  const __m512i offsets = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  int32_t count = 0;
  int32_t k = begin;
  for (; k + 16 <= end; k += 16) {
    const __m512i bytes =
        _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + k)));
    // Each flag byte is widened to a 32-bit lane, and the mask gets one bit for each nonzero flag.
    const __mmask16 set = _mm512_test_epi32_mask(bytes, bytes);
    const __m512i bins = _mm512_add_epi32(_mm512_set1_epi32(k), offsets);
    const int32_t found = std::popcount(static_cast<unsigned>(set));
    // The compress instruction packs the set lanes' bins to the front in ascending order. The
    // store mask (1 << found) - 1 writes only those found entries; with all 16 set it is 0xFFFF,
    // which unsigned arithmetic gives exactly. For example, set bits 2 and 7 store k + 2 and k + 7
    // at peaks[count] and peaks[count + 1].
    _mm512_mask_storeu_epi32(peaks + count, static_cast<__mmask16>((1u << found) - 1u),
                             _mm512_maskz_compress_epi32(set, bins));
    count += found;
  }
  // The remaining fewer-than-16 flags are handled with the same branch-free tail as the portable
  // build.
  for (; k < end; ++k) {
    peaks[count] = k;
    count += flags[k];
  }
  return count;
}

int32_t listPeaks(const std::uint8_t* flags, int32_t begin, int32_t end, int32_t* peaks) {
  // An empty or reversed range lists nothing and reads no flags. Listing has only two builds, so a
  // processor without AVX-512 uses the portable word loop.
  if (end <= begin) return 0;
  return (signal_cpu::hasAvx512() ? listPeaksAvx512 : listPeaksPortable)(flags, begin, end,
                                                                          peaks);
}

// bestKernel picks one of the three builds (see signal/cpu_features.h), and the call goes straight
// to that loop with the same arguments.
void estimateFrequencies(const float* x, const float* dx, float* estimates, int32_t n,
                         float rateOverPi) {
  signal_cpu::bestKernel(estimateFrequenciesAvx512, estimateFrequenciesAvx2, estimateFrequenciesPortable)(x, dx, estimates, n,
                                                                           rateOverPi);
}

void markPeaks(const float* x, const float* estimates, std::uint8_t* flags, int32_t n,
               float binWidth, float halfBinWidth) {
  signal_cpu::bestKernel(markPeaksAvx512, markPeaksAvx2, markPeaksPortable)(x, estimates, flags, n, binWidth,
                                                           halfBinWidth);
}

// The n <= 0 check means an empty array returns false without reading x.
bool anyZero(const float* x, int32_t n) {
  if (n <= 0) return false;
  return signal_cpu::bestKernel(anyZeroAvx512, anyZeroAvx2, anyZeroPortable)(x, n);
}

void lobeDistances(const int32_t* peaks, const float* estimates, float* distances, int32_t count,
                   float binsPerHertz) {
  signal_cpu::bestKernel(lobeDistancesAvx512, lobeDistancesAvx2, lobeDistancesPortable)(peaks, estimates, distances,
                                                                   count, binsPerHertz);
}

void lobeAmplitudes(const int32_t* peaks, const float* x, float* lobes, int32_t count,
                    float threshold) {
  signal_cpu::bestKernel(lobeAmplitudesAvx512, lobeAmplitudesAvx2, lobeAmplitudesPortable)(peaks, x, lobes, count,
                                                                     threshold);
}

// The lobes are computed element by element over n distances, so any layout of the distances
// array, such as distanceLoop's five blocks, is kept unchanged in lobes.
void hannLobes(const float* distances, float* lobes, int32_t n, float pi, float twoPi) {
  signal_cpu::bestKernel(hannLobesAvx512, hannLobesAvx2, hannLobesPortable)(distances, lobes, n, pi, twoPi);
}

}  // namespace peak_kernels
