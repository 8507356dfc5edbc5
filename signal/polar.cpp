// Cartesian <-> polar conversion of spectra.
//
// A loop over atan2f, cosf and sinf costs more than the Fourier transforms around
// it, so the three functions are replaced by branch-free polynomial code that the
// compiler vectorises (this file is built with -fno-trapping-math and
// -fno-math-errno for that; neither changes a result). The aim is the numbers of
// the double-precision functions rounded to float:
// - magnitude: sqrt(re^2 + im^2) formed in double (the squares are exact there),
//   so the float result is the correctly rounded one but for rare double
//   roundings; an infinite part gives +inf as hypot does, even beside a NaN;
// - phase: atan2(im, re) within 0.7 ulp; the quotient of the octant reduction is
//   taken in double and split into a float pair so that no binade change loses
//   the half ulp of a float division; 0 for a zero bin (of either zero sign);
// - back to cartesian: m*cos(p) and m*sin(p) within 0.9 ulp for the cosine and
//   sine and 1.6 ulp for the products; the reduction by multiples of pi/2 is done
//   in double and kept as a float pair. |p| above kFastPhaseLimit, NaN and
//   infinity go through the double-precision library functions.
// Polynomial constants: scripts/fit_polar_polynomials.py.
//
// Bad requests: n <= 0 or a null pointer does nothing. Arrays that overlap are
// handled element by element in increasing order, each element read before it is
// written, which is what an in-place call such as magnitudes == source expects.
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "signal/array_overlap.h"
#include "signal/cpu_features.h"
#include "signal/polar_kernels.h"
#include "signal/polar_values.h"
#include "signal/signal_library.h"

namespace {

using polar_values::Cartesian;
using polar_values::CosSin;
using polar_values::cosSinOf;
using polar_values::fastPhase;
using polar_values::magnitudeOf;
using polar_values::phaseOf;
using polar_values::toCartesianInDouble;

[[gnu::always_inline]] inline void cartToPolarLoop(const SCplx* __restrict source,
                                                   float* __restrict magnitudes,
                                                   float* __restrict phases, int n) {
  for (int i = 0; i < n; ++i) {
    const float re = source[i].re;
    const float im = source[i].im;
    magnitudes[i] = magnitudeOf(re, im);
    phases[i] = phaseOf(re, im);
  }
}

[[gnu::always_inline]] inline void polarToCartLoop(const float* __restrict magnitudes,
                                                   const float* __restrict phases,
                                                   SCplx* __restrict target, int n) {
  int slow = 0;
  for (int i = 0; i < n; ++i) {
    const float p = phases[i];
    const float m = magnitudes[i];
    const CosSin cs = cosSinOf(p);
    target[i].re = m * cs.c;
    target[i].im = m * cs.s;
    slow |= fastPhase(p) ? 0 : 1;
  }
  if (slow == 0) return;
  for (int i = 0; i < n; ++i) {
    if (fastPhase(phases[i])) continue;
    const Cartesian value = toCartesianInDouble(phases[i], magnitudes[i]);
    target[i] = SCplx{value.re, value.im};
  }
}

// Two magnitude arrays on one phase array, as a frame split into two parts
// needs: each bin's cosine and sine are computed once and serve both, and each
// product is the one polarToCartLoop would give.
[[gnu::always_inline]] inline void polarPairToCartLoop(const float* __restrict first,
                                                       const float* __restrict second,
                                                       const float* __restrict phases,
                                                       SCplx* __restrict firstTarget,
                                                       SCplx* __restrict secondTarget, int n) {
  int slow = 0;
  for (int i = 0; i < n; ++i) {
    const float p = phases[i];
    const CosSin cs = cosSinOf(p);
    firstTarget[i].re = first[i] * cs.c;
    firstTarget[i].im = first[i] * cs.s;
    secondTarget[i].re = second[i] * cs.c;
    secondTarget[i].im = second[i] * cs.s;
    slow |= fastPhase(p) ? 0 : 1;
  }
  if (slow == 0) return;
  for (int i = 0; i < n; ++i) {
    if (fastPhase(phases[i])) continue;
    const Cartesian a = toCartesianInDouble(phases[i], first[i]);
    const Cartesian b = toCartesianInDouble(phases[i], second[i]);
    firstTarget[i] = SCplx{a.re, a.im};
    secondTarget[i] = SCplx{b.re, b.im};
  }
}

[[gnu::always_inline]] inline void magnitudeLoop(const SCplx* __restrict source,
                                                 float* __restrict magnitudes, int n) {
  for (int i = 0; i < n; ++i) magnitudes[i] = magnitudeOf(source[i].re, source[i].im);
}

}  // namespace

namespace signal_polar {

// Each loop once per instruction set; the AVX-512 build keeps to 512-bit vectors.
#define TOVRASK_POLAR_BUILD(suffix, attributes)                                                    \
  attributes void cartToPolar##suffix(const SCplx* source, float* magnitudes, float* phases,       \
                                  int n) {                                                     \
    cartToPolarLoop(source, magnitudes, phases, n);                                            \
  }                                                                                            \
  attributes void polarToCart##suffix(const float* magnitudes, const float* phases, SCplx* target, \
                                  int n) {                                                     \
    polarToCartLoop(magnitudes, phases, target, n);                                            \
  }                                                                                            \
  attributes void polarPairToCart##suffix(const float* first, const float* second,                 \
                                      const float* phases, SCplx* firstTarget,                 \
                                      SCplx* secondTarget, int n) {                            \
    polarPairToCartLoop(first, second, phases, firstTarget, secondTarget, n);                  \
  }

TOVRASK_POLAR_BUILD(Portable, )
TOVRASK_POLAR_BUILD(Avx2, [[gnu::target("avx2")]])
TOVRASK_POLAR_BUILD(Avx512, [[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]])
#undef TOVRASK_POLAR_BUILD

// The AVX-512 build of the magnitudes has code of its own (magnitude_avx512.cpp).
void magnitudePortable(const SCplx* source, float* magnitudes, int n) {
  magnitudeLoop(source, magnitudes, n);
}
[[gnu::target("avx2")]] void magnitudeAvx2(const SCplx* source, float* magnitudes, int n) {
  magnitudeLoop(source, magnitudes, n);
}

}  // namespace signal_polar

void nspcbCartToPolar(const SCplx* source, float* magnitudes, float* phases, int n) {
  if (source == nullptr || magnitudes == nullptr || phases == nullptr || n <= 0) return;
  const std::size_t complexBytes = sizeof(SCplx) * static_cast<std::size_t>(n);
  const std::size_t realBytes = sizeof(float) * static_cast<std::size_t>(n);
  if (arraysOverlap(source, complexBytes, magnitudes, realBytes) ||
      arraysOverlap(source, complexBytes, phases, realBytes) ||
      arraysOverlap(magnitudes, realBytes, phases, realBytes)) {
    for (int i = 0; i < n; ++i) {
      const float re = source[i].re;
      const float im = source[i].im;
      const float m = magnitudeOf(re, im);
      const float p = phaseOf(re, im);
      magnitudes[i] = m;
      phases[i] = p;
    }
    return;
  }
  signal_cpu::bestKernel(signal_polar::cartToPolarAvx512, signal_polar::cartToPolarAvx2,
                         signal_polar::cartToPolarPortable)(source, magnitudes, phases, n);
}

void nspcbPolarToCart(const float* magnitudes, const float* phases, SCplx* target, int n) {
  if (magnitudes == nullptr || phases == nullptr || target == nullptr || n <= 0) return;
  const std::size_t complexBytes = sizeof(SCplx) * static_cast<std::size_t>(n);
  const std::size_t realBytes = sizeof(float) * static_cast<std::size_t>(n);
  if (arraysOverlap(target, complexBytes, magnitudes, realBytes) ||
      arraysOverlap(target, complexBytes, phases, realBytes)) {
    for (int i = 0; i < n; ++i) {
      const float m = magnitudes[i];
      const float p = phases[i];
      SCplx value;
      if (fastPhase(p)) {
        const CosSin cs = cosSinOf(p);
        value = SCplx{m * cs.c, m * cs.s};
      } else {
        const Cartesian slow = toCartesianInDouble(p, m);
        value = SCplx{slow.re, slow.im};
      }
      target[i] = value;
    }
    return;
  }
  signal_cpu::bestKernel(signal_polar::polarToCartAvx512, signal_polar::polarToCartAvx2,
                         signal_polar::polarToCartPortable)(magnitudes, phases, target, n);
}

void nspcbMag(const SCplx* source, float* magnitudes, int n) {
  if (source == nullptr || magnitudes == nullptr || n <= 0) return;
  if (arraysOverlap(source, sizeof(SCplx) * static_cast<std::size_t>(n), magnitudes,
               sizeof(float) * static_cast<std::size_t>(n))) {
    for (int i = 0; i < n; ++i) magnitudes[i] = magnitudeOf(source[i].re, source[i].im);
    return;
  }
  signal_cpu::bestKernel(signal_polar::magnitudeAvx512, signal_polar::magnitudeAvx2,
                         signal_polar::magnitudePortable)(source, magnitudes, n);
}

void polarPairToCartesian(const float* first, const float* second, const float* phases,
                          SCplx* firstTarget, SCplx* secondTarget, int n) {
  if (first == nullptr || second == nullptr || phases == nullptr || firstTarget == nullptr ||
      secondTarget == nullptr || n <= 0)
    return;
  const std::size_t complexBytes = sizeof(SCplx) * static_cast<std::size_t>(n);
  const std::size_t realBytes = sizeof(float) * static_cast<std::size_t>(n);
  bool overlap = arraysOverlap(firstTarget, complexBytes, secondTarget, complexBytes);
  for (const float* input : {first, second, phases}) {
    overlap = overlap || arraysOverlap(firstTarget, complexBytes, input, realBytes) ||
              arraysOverlap(secondTarget, complexBytes, input, realBytes);
  }
  if (overlap) {
    // Each bin's inputs are read before either of its outputs is written.
    for (int i = 0; i < n; ++i) {
      const float p = phases[i];
      const float m1 = first[i];
      const float m2 = second[i];
      SCplx a;
      SCplx b;
      if (fastPhase(p)) {
        const CosSin cs = cosSinOf(p);
        a = SCplx{m1 * cs.c, m1 * cs.s};
        b = SCplx{m2 * cs.c, m2 * cs.s};
      } else {
        const Cartesian slowA = toCartesianInDouble(p, m1);
        const Cartesian slowB = toCartesianInDouble(p, m2);
        a = SCplx{slowA.re, slowA.im};
        b = SCplx{slowB.re, slowB.im};
      }
      firstTarget[i] = a;
      secondTarget[i] = b;
    }
    return;
  }
  signal_cpu::bestKernel(signal_polar::polarPairToCartAvx512, signal_polar::polarPairToCartAvx2,
                         signal_polar::polarPairToCartPortable)(first, second, phases, firstTarget,
                                                                secondTarget, n);
}
