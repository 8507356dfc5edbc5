// The AVX-512 build of nspcbMag's loop: each bin's |re + i im| as the other
// builds give it, (float) sqrt(re^2 + im^2) with the sum and the root in double,
// with half the double square roots replaced where that can be proved safe.
//
// The loop has nothing to do but the roots, so the divider, which takes the
// double roots, sets its speed. Of every sixteen bins, eight still go to the
// divider; the other eight take their roots from the reciprocal square root
// estimate and two Goldschmidt steps on the multiply-add units, which work
// meanwhile (all sixteen that way would leave those units the slower side).
// The estimate is within 2^-50 of the true root, so it rounds to the same float
// as the correctly rounded double root unless the root lies within about 2^-49
// of a point halfway between two floats. The low 29 bits of the double estimate
// (the bits a float drops) tell how far it lies from such a point; a block with
// any bin within 2^-42 of one, or with a sum the estimate does not take (0 aside:
// NaN, infinity, or a root below the normal floats or near their end), is done
// the scalar way instead. So the result is the double root's, bit for bit.
#include <immintrin.h>

#include <cstdint>
#include <limits>

#include "signal/polar_kernels.h"
#include "signal/polar_values.h"

namespace {

// Sums the estimate takes: roots from 2^-125 to 2^125, far from float
// subnormals and from overflow.
constexpr double kSmallestSum = 0x1p-250;
constexpr double kLargestSum = 0x1p250;
// A double's fraction bits below a float's, and the pattern of a point halfway
// between two floats in them.
constexpr std::int64_t kDroppedBits = (std::int64_t{1} << 29) - 1;
constexpr std::int64_t kHalfway = std::int64_t{1} << 28;
// Estimates closer than this (in units of the double's last place, 2^-42 of the
// value) to a halfway point are not trusted.
constexpr std::int64_t kMargin = std::int64_t{1} << 10;

struct Roots {
  __m256 values;
  bool exact;  // false: some bin needs the double root
};

// Eight sums of squares to eight float roots.
[[gnu::always_inline, gnu::target("avx512f,avx512vl")]] inline Roots estimateRoots(__m512d sum) {
  const __m512d half = _mm512_set1_pd(0.5);
  // (Masked forms with every lane set here and below: GCC 12 warns about the
  // unmasked ones' undefined starting values.)
  __m512d r = _mm512_maskz_rsqrt14_pd(0xFF, sum);  // within 2^-14
  __m512d y = _mm512_mul_pd(sum, r);   // the root
  __m512d h = _mm512_mul_pd(half, r);  // half its reciprocal
  for (int step = 0; step < 2; ++step) {
    const __m512d e = _mm512_fnmadd_pd(y, h, half);  // 1/2 - y h, the relative error's half
    y = _mm512_fmadd_pd(y, e, y);
    h = _mm512_fmadd_pd(h, e, h);
  }
  const __mmask8 zero = _mm512_cmp_pd_mask(sum, _mm512_setzero_pd(), _CMP_EQ_OQ);
  const __mmask8 inRange =
      _mm512_cmp_pd_mask(sum, _mm512_set1_pd(kSmallestSum), _CMP_GE_OQ) &
      _mm512_cmp_pd_mask(sum, _mm512_set1_pd(kLargestSum), _CMP_LE_OQ);
  const __m512i dropped =
      _mm512_and_si512(_mm512_castpd_si512(y), _mm512_set1_epi64(kDroppedBits));
  // dropped - (halfway - margin) is below 2 margin + 1, as an unsigned number,
  // just when dropped lies within the margin of halfway.
  const __mmask8 nearHalfway = _mm512_cmplt_epu64_mask(
      _mm512_sub_epi64(dropped, _mm512_set1_epi64(kHalfway - kMargin)),
      _mm512_set1_epi64(2 * kMargin + 1));
  const __mmask8 trusted = static_cast<__mmask8>(zero | (inRange & ~nearHalfway));
  y = _mm512_maskz_mov_pd(static_cast<__mmask8>(~zero), y);  // sqrt(+0) is +0
  return {_mm512_maskz_cvtpd_ps(0xFF, y), trusted == 0xFF};
}

// Eight sums to eight float roots by the double square root itself, for the
// bins the divider takes while the multiply-add units estimate the others; a sum
// that is not finite goes the scalar way (an infinite part's magnitude is
// infinite even beside a NaN).
[[gnu::always_inline, gnu::target("avx512f,avx512vl")]] inline Roots exactRoots(__m512d sum) {
  const __mmask8 finite =
      _mm512_cmp_pd_mask(sum, _mm512_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OQ);
  return {_mm512_maskz_cvtpd_ps(0xFF, _mm512_maskz_sqrt_pd(0xFF, sum)), finite == 0xFF};
}

// Eight bins' real (or imaginary) parts, from sixteen interleaved floats, in double.
[[gnu::always_inline, gnu::target("avx512f,avx512vl")]] inline __m512d widen(const float* pairs,
                                                                            __m256i index) {
  const __m256 part =
      _mm256_permutex2var_ps(_mm256_loadu_ps(pairs), index, _mm256_loadu_ps(pairs + 8));
  return _mm512_maskz_cvtps_pd(0xFF, part);
}

}  // namespace

namespace signal_polar {

[[gnu::target("avx512f,avx512vl")]] void magnitudeAvx512(const SCplx* source, float* magnitudes,
                                                         int n) {
  // Sixteen bins a step, eight at a time: their real and imaginary parts
  // gathered from the interleaved pairs and widened to double.
  const __m256i realIndex = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
  const __m256i imagIndex = _mm256_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15);
  const float* pairs = reinterpret_cast<const float*>(source);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512d reLow = widen(pairs + 2 * i, realIndex);
    const __m512d imLow = widen(pairs + 2 * i, imagIndex);
    const __m512d reHigh = widen(pairs + 2 * i + 16, realIndex);
    const __m512d imHigh = widen(pairs + 2 * i + 16, imagIndex);
    // Each square is exact in double, so the sum rounds once, as in the other builds.
    const __m512d low = _mm512_add_pd(_mm512_mul_pd(reLow, reLow), _mm512_mul_pd(imLow, imLow));
    const __m512d high =
        _mm512_add_pd(_mm512_mul_pd(reHigh, reHigh), _mm512_mul_pd(imHigh, imHigh));
    const Roots a = exactRoots(low);
    const Roots b = estimateRoots(high);
    if (a.exact && b.exact) {
      _mm256_storeu_ps(magnitudes + i, a.values);
      _mm256_storeu_ps(magnitudes + i + 8, b.values);
    } else {
      for (int k = i; k < i + 16; ++k)
        magnitudes[k] = polar_values::magnitudeOf(source[k].re, source[k].im);
    }
  }
  for (; i < n; ++i) magnitudes[i] = polar_values::magnitudeOf(source[i].re, source[i].im);
}

}  // namespace signal_polar
