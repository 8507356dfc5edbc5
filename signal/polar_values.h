// One spectrum bin's conversions between cartesian and polar form, inline so
// that every loop over bins, here and in the engine, compiles them straight into
// its own vector code (the accuracy each one aims at: polar.cpp). A file that
// includes this wants -fno-trapping-math and -fno-math-errno, or its loops stay
// scalar; neither option changes a result.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "signal/polar_kernels.h"

namespace polar_values {

// atan(u) = u + u^3 * A(u^2), |u| <= tan(pi/8).
inline constexpr float kAtan1 = -0.33333316f;
inline constexpr float kAtan2 = 0.19998471f;
inline constexpr float kAtan3 = -0.14243533f;
inline constexpr float kAtan4 = 0.10593814f;
inline constexpr float kAtan5 = -0.06078221f;
// sin(r) = r + r^3 * S(r^2), cos(r) = 1 - r^2/2 + r^4 * C(r^2), |r| <= pi/4 + 1e-3.
inline constexpr float kSin1 = -0.16666667f;
inline constexpr float kSin2 = 0.008333329f;
inline constexpr float kSin3 = -0.00019839303f;
inline constexpr float kSin4 = 2.7180258e-06f;
inline constexpr float kCos1 = 0.041666646f;
inline constexpr float kCos2 = -0.0013887308f;
inline constexpr float kCos3 = 2.443221e-05f;

// pi/4 as a 21-bit head (so that j * head is exact for j <= 4) plus a float tail.
inline constexpr float kQuarterPiHead = 0.785398006439209f;
inline constexpr float kQuarterPiTail = 1.5695823663008923e-07f;
// pi/2 as a 33-bit head (k * head exact for |k| < 2^20) plus a double tail.
inline constexpr double kHalfPiHead = 1.5707963267341256;
inline constexpr double kHalfPiTail = 6.077100506506192e-11;
inline constexpr float kTwoOverPi = 0.636619772367581343f;
// Adding and subtracting 1.5 * 2^23 rounds a float of magnitude below 2^22 to an
// integer, which then also sits in the low bits of the sum's representation.
inline constexpr float kRoundingShift = 12582912.0f;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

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
  j = steep ? 2.0f - j : j;
  const bool left = re < 0.0f;
  j = left ? 4.0f - j : j;
  // The sign is applied by flipping the sign bit, which is what multiplying by
  // -1 does to every number; as a multiplication the compiler carries both
  // signs' sums through the vector code and picks one at the end. (A NaN's sign
  // may differ, but the result takes its sign from im below.)
  const std::uint32_t flip = steep != left ? 0x80000000u : 0u;
  const float signedU = std::bit_cast<float>(std::bit_cast<std::uint32_t>(uHead) ^ flip);
  const float signedTail = std::bit_cast<float>(std::bit_cast<std::uint32_t>(tail) ^ flip);
  const float head = j * kQuarterPiHead;
  const float sum = head + signedU;
  const float sumError = (head - sum) + signedU;  // exact: |head| >= |signedU| or head == 0
  const float angle = sum + (sumError + (j * kQuarterPiTail + signedTail));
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

// A magnitude on a phase the vector sine and cosine do not take (a NaN, or one
// past kFastPhaseLimit): in double with the C library's cos and sin, as the
// whole conversion was done before it had vector code.
struct Cartesian {
  float re;
  float im;
};
inline Cartesian toCartesianInDouble(float phase, float magnitude) {
  const double p = phase;
  const double m = magnitude;
  return Cartesian{static_cast<float>(m * std::cos(p)), static_cast<float>(m * std::sin(p))};
}

}  // namespace polar_values
