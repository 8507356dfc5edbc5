// Arcsine and sine for the sinusoidal peak model, evaluated in double precision
// and rounded to float by the caller.
//
// The C library's functions give the same float results but cost a call and a
// branchy body per value, and the peak model needs thousands of them a frame.
// These are straight-line code (no table, no data-dependent branch), so a loop
// over them vectorises, and because the build never contracts a multiply-add,
// a vector lane computes exactly what the scalar code computes. They stay within
// two double ulps, and rounded to float they give the C library's float for
// every float argument: checked for all floats in [0, 1] (arcsine, 1.07e9 values)
// and [0, 4096] (sine, 1.17e9 values); a test repeats a dense sample of both.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace peak_math {

// pi/2 as a double head and the tail that the head misses.
inline constexpr double kHalfPiHead = 1.57079632679489655800e+00;
inline constexpr double kHalfPiTail = 6.12323399573676603587e-17;
inline constexpr double kQuarterPiHead = 7.85398163397448278999e-01;

// asin(x) = x + x * R(x^2) on [0, 1/2], R(u) = p(u) / q(u): the rational
// approximation of Sun's fdlibm, good to 2^-58.75 relative.
inline constexpr double kP0 = 1.66666666666666657415e-01;
inline constexpr double kP1 = -3.25565818622400915405e-01;
inline constexpr double kP2 = 2.01212532134862925881e-01;
inline constexpr double kP3 = -4.00555345006794114027e-02;
inline constexpr double kP4 = 7.91534994289814532176e-04;
inline constexpr double kP5 = 3.47933107596021167570e-05;
inline constexpr double kQ1 = -2.40339491173441421878e+00;
inline constexpr double kQ2 = 2.02094576023350569471e+00;
inline constexpr double kQ3 = -6.88283971605453293030e-01;
inline constexpr double kQ4 = 7.70381505559019352791e-02;

// asin(x); NaN for |x| > 1 and for NaN.
[[gnu::always_inline]] inline double arcsine(double x) {
  const double a = std::fabs(x);
  const bool small = a < 0.5;
  const bool nearOne = a > 0.975;
  // From 1/2 on, asin(a) = pi/2 - 2 asin(s) with s = sqrt((1 - a) / 2) <= 1/2;
  // past 1 the root is NaN and so is the result.
  const double t = (1.0 - a) * 0.5;
  const double s = std::sqrt(t);
  const double u = small ? a * a : t;
  const double p = u * (kP0 + u * (kP1 + u * (kP2 + u * (kP3 + u * (kP4 + u * kP5)))));
  const double q = 1.0 + u * (kQ1 + u * (kQ2 + u * (kQ3 + u * kQ4)));
  // Between 1/2 and 0.975, pi/2 - 2 s cancels: s is split into a head h with a
  // 21-bit significand (so h * h is exact) and the tail c = (t - h h) / (s + h).
  const double h = std::bit_cast<double>(std::bit_cast<std::uint64_t>(s) & 0xffffffff00000000ull);
  const double numerator = t - h * h;
  const double denominator = (small || nearOne) ? 1.0 : s + h;
  // R = p / q and c share one division (the one costly operation here).
  const double inverse = 1.0 / (q * denominator);
  const double r = (p * denominator) * inverse;
  const double c = (numerator * q) * inverse;
  const double fromZero = a + a * r;
  // Near 1, 2 s is small beside pi/2 and its rounding does not show.
  const double fromOne = kHalfPiHead - (2.0 * (s + s * r) - kHalfPiTail);
  const double low = 2.0 * s * r - (kHalfPiTail - 2.0 * c);
  const double high = kQuarterPiHead - 2.0 * h;
  const double between = kQuarterPiHead - (low - high);
  const double y = small ? fromZero : (nearOne ? fromOne : between);
  return std::copysign(y, x);
}

// arcsine(x) for |x| < 1/2, the same operations on the same values as the
// arcsine's own small branch (its factors of one, exact, left out), so the same
// double; without the square root and the cancellation work that only larger
// arguments need.
[[gnu::always_inline]] inline double arcsineBelowHalf(double x) {
  const double a = std::fabs(x);
  const double u = a * a;
  const double p = u * (kP0 + u * (kP1 + u * (kP2 + u * (kP3 + u * (kP4 + u * kP5)))));
  const double q = 1.0 + u * (kQ1 + u * (kQ2 + u * (kQ3 + u * kQ4)));
  const double inverse = 1.0 / q;
  const double r = p * inverse;
  return std::copysign(a + a * r, x);
}

// pi as a head whose products with small integers are exact, and its tail.
inline constexpr double kPiHead = std::bit_cast<double>(0x400921FB54400000ull);
inline constexpr double kPiTail = (3.141592653589793116 - kPiHead) + 1.2246467991473532e-16;
inline constexpr double kInversePi = 0.318309886183790671538;

// Adding and subtracting 1.5 * 2^52 rounds a double of magnitude below 2^51 to
// the nearest integer, whose low bits are then those of the sum's significand.
inline constexpr double kRoundingShift = 6755399441055744.0;

// Largest |x| the sine below takes: beyond it the caller uses the C library.
inline constexpr double kSineLimit = 4096.0;

// sin(x) for |x| <= kSineLimit: x = n pi + y with |y| <= pi/2, sin x = (-1)^n sin y,
// and sin y by its Taylor series to y^21 (the first omitted term is below 2^-59
// of the result at pi/2). Larger, infinite and NaN x give meaningless values.
[[gnu::always_inline]] inline double sine(double x) {
  const double shifted = x * kInversePi + kRoundingShift;
  const double n = shifted - kRoundingShift;
  // n pi_head is exact (31 + 13 bits), so y carries only the rounding of its last step.
  const double y = (x - n * kPiHead) - n * kPiTail;
  const double z = y * y;
  constexpr double k3 = -1.0 / 6.0;
  constexpr double k5 = 1.0 / 120.0;
  constexpr double k7 = -1.0 / 5040.0;
  constexpr double k9 = 1.0 / 362880.0;
  constexpr double k11 = -1.0 / 39916800.0;
  constexpr double k13 = 1.0 / 6227020800.0;
  constexpr double k15 = -1.0 / 1307674368000.0;
  constexpr double k17 = 1.0 / 355687428096000.0;
  constexpr double k19 = -1.0 / 121645100408832000.0;
  constexpr double k21 = 1.0 / 51090942171709440000.0;
  const double series =
      z *
      (k3 +
       z * (k5 +
            z * (k7 +
                 z * (k9 + z * (k11 + z * (k13 + z * (k15 + z * (k17 + z * (k19 + z * k21)))))))));
  const double s = y + y * series;
  const bool odd = (std::bit_cast<std::uint64_t>(shifted) & 1u) != 0;
  const double signedSine = odd ? -s : s;
  return x == 0.0 ? x : signedSine;  // keeps the sign of a zero
}

}  // namespace peak_math
