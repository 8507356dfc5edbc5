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
#include "signal/signal_library.h"

namespace {

// atan(u) = u + u^3 * A(u^2), |u| <= tan(pi/8).
constexpr float kAtan1 = -0.33333316f;
constexpr float kAtan2 = 0.19998471f;
constexpr float kAtan3 = -0.14243533f;
constexpr float kAtan4 = 0.10593814f;
constexpr float kAtan5 = -0.06078221f;
// sin(r) = r + r^3 * S(r^2), cos(r) = 1 - r^2/2 + r^4 * C(r^2), |r| <= pi/4 + 1e-3.
constexpr float kSin1 = -0.16666667f;
constexpr float kSin2 = 0.008333329f;
constexpr float kSin3 = -0.00019839303f;
constexpr float kSin4 = 2.7180258e-06f;
constexpr float kCos1 = 0.041666646f;
constexpr float kCos2 = -0.0013887308f;
constexpr float kCos3 = 2.443221e-05f;

// pi/4 as a 21-bit head (so that j * head is exact for j <= 4) plus a float tail.
constexpr float kQuarterPiHead = 0.785398006439209f;
constexpr float kQuarterPiTail = 1.5695823663008923e-07f;
// pi/2 as a 33-bit head (k * head exact for |k| < 2^20) plus a double tail.
constexpr double kHalfPiHead = 1.5707963267341256;
constexpr double kHalfPiTail = 6.077100506506192e-11;
constexpr float kTwoOverPi = 0.636619772367581343f;
// Adding and subtracting 1.5 * 2^23 rounds a float of magnitude below 2^22 to an
// integer, which then also sits in the low bits of the sum's representation.
constexpr float kRoundingShift = 12582912.0f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

[[gnu::always_inline]] inline float magnitudeOf(float re, float im) {
  const double x = re;
  const double y = im;
  const float m = static_cast<float>(std::sqrt(x * x + y * y));
  return (std::fabs(re) == kInfinity || std::fabs(im) == kInfinity) ? kInfinity : m;
}

[[gnu::always_inline]] inline float phaseOf(float re, float im) {
  const float ax = std::fabs(re);
  const float ay = std::fabs(im);
  // Fold into the first octant: u = small / large <= 1.
  const bool steep = ay > ax;
  const bool diagonal = ax == ay;  // also both infinite, and the zero bin
  const float small = diagonal ? 1.0f : (steep ? ax : ay);
  const float large = diagonal ? 1.0f : (steep ? ay : ax);
  // Above tan(pi/8), atan(u) = pi/4 + atan((u - 1) / (u + 1)).
  const bool shifted = small > 0.41421356f * large;
  const double s = small;
  const double l = large;
  const double u = (shifted ? s - l : s) / (shifted ? s + l : l);
  const float uHead = static_cast<float>(u);
  const float uTail = static_cast<float>(u - static_cast<double>(uHead));
  const float z = uHead * uHead;
  const float tail =
      uTail + (uHead * z) * ((((kAtan5 * z + kAtan4) * z + kAtan3) * z + kAtan2) * z + kAtan1);
  // The result is j * pi/4 + sign * atan(u) with j in 0..4.
  float j = shifted ? 1.0f : 0.0f;
  float sign = 1.0f;
  j = steep ? 2.0f - j : j;
  sign = steep ? -sign : sign;
  const bool left = re < 0.0f;
  j = left ? 4.0f - j : j;
  sign = left ? -sign : sign;
  const float head = j * kQuarterPiHead;
  const float signedU = sign * uHead;
  const float sum = head + signedU;
  const float sumError = (head - sum) + signedU;  // exact: |head| >= |signedU| or head == 0
  const float angle = sum + (sumError + (j * kQuarterPiTail + sign * tail));
  const float phase = std::copysign(angle, im);
  return (re == 0.0f && im == 0.0f) ? 0.0f : phase;
}

struct CosSin {
  float c;
  float s;
};

// cos and sin of p for |p| <= kFastPhaseLimit; other values give garbage that the
// caller replaces.
[[gnu::always_inline]] inline CosSin cosSinOf(float p) {
  const float shifted = p * kTwoOverPi + kRoundingShift;
  const float k = shifted - kRoundingShift;
  const int quadrant = std::bit_cast<std::int32_t>(shifted) & 3;
  const double kd = k;
  const double r = (static_cast<double>(p) - kd * kHalfPiHead) - kd * kHalfPiTail;
  const float rHead = static_cast<float>(r);
  const float rTail = static_cast<float>(r - static_cast<double>(rHead));
  const float z = rHead * rHead;
  const float series = rHead + (rTail + (rHead * z) * (((kSin4 * z + kSin3) * z + kSin2) * z + kSin1));
  const float sine = rHead == 0.0f ? rHead : series;  // keeps the sign of a zero phase
  const float half = 0.5f * z;
  const float w = 1.0f - half;
  const float cosine =
      w + (((1.0f - w) - half) + ((z * z) * ((kCos3 * z + kCos2) * z + kCos1) - rHead * rTail));
  const bool odd = (quadrant & 1) != 0;
  const float c = odd ? sine : cosine;
  const float s = odd ? cosine : sine;
  return CosSin{((quadrant + 1) & 2) != 0 ? -c : c, (quadrant & 2) != 0 ? -s : s};
}

[[gnu::always_inline]] inline bool fastPhase(float p) { return std::fabs(p) <= signal_polar::kFastPhaseLimit; }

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
    const double p = phases[i];
    const double m = magnitudes[i];
    target[i] = SCplx{static_cast<float>(m * std::cos(p)), static_cast<float>(m * std::sin(p))};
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
    const double p = phases[i];
    const double c = std::cos(p);
    const double s = std::sin(p);
    const double m1 = first[i];
    const double m2 = second[i];
    firstTarget[i] = SCplx{static_cast<float>(m1 * c), static_cast<float>(m1 * s)};
    secondTarget[i] = SCplx{static_cast<float>(m2 * c), static_cast<float>(m2 * s)};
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
  }                                                                                            \
  attributes void magnitude##suffix(const SCplx* source, float* magnitudes, int n) {               \
    magnitudeLoop(source, magnitudes, n);                                                      \
  }

TOVRASK_POLAR_BUILD(Portable, )
TOVRASK_POLAR_BUILD(Avx2, [[gnu::target("avx2")]])
TOVRASK_POLAR_BUILD(Avx512, [[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]])
#undef TOVRASK_POLAR_BUILD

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
        const double pd = p;
        const double md = m;
        value = SCplx{static_cast<float>(md * std::cos(pd)), static_cast<float>(md * std::sin(pd))};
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
        const double pd = p;
        a = SCplx{static_cast<float>(m1 * std::cos(pd)), static_cast<float>(m1 * std::sin(pd))};
        b = SCplx{static_cast<float>(m2 * std::cos(pd)), static_cast<float>(m2 * std::sin(pd))};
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
