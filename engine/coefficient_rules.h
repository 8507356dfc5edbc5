// What becomes of a transform value on the wrong side of its threshold: the rules
// the methods apply to every coefficient or bin of a frame. They are inline and
// free of branches so that the methods' loops vectorise; the effect's member
// functions of the same names apply them one value at a time.
//
// Every intermediate result is a float expression of its own, so each product
// and difference is rounded to 32 bits exactly where the rules round it; the
// build forbids contraction into fused multiply-adds, which would round once.
#pragma once

#include <cmath>

namespace coefficient_rules {

// A value lying T - |c| below the threshold ends up s times as far below it,
// never past zero and never with its sign changed.
[[gnu::always_inline]] inline float shapeBelow(float c, float threshold, float s) {
  const float up = threshold - (threshold - c) * s;
  const float down = (c + threshold) * s - threshold;
  const float positive = up < 0.0f ? 0.0f : up;
  const float negative = down >= 0.0f ? 0.0f : down;
  return c >= 0.0f ? positive : negative;
}

// A value lying |c| - T above the threshold is mirrored to s times as far below
// it, again never past zero and never with its sign changed.
[[gnu::always_inline]] inline float shapeAbove(float c, float threshold, float s) {
  const float up = threshold - (c - threshold) * s;
  const float down = (-threshold - c) * s - threshold;
  const float positive = up < 0.0f ? 0.0f : up;
  const float negative = down >= 0.0f ? 0.0f : down;
  return c >= 0.0f ? positive : negative;
}

// shapeBelow and shapeAbove for a value known not to be below zero (a magnitude,
// or -0): the branch they take for it, without the one they would discard.
[[gnu::always_inline]] inline float shapeBelowNonNegative(float c, float threshold, float s) {
  const float up = threshold - (threshold - c) * s;
  return up < 0.0f ? 0.0f : up;
}
[[gnu::always_inline]] inline float shapeAboveNonNegative(float c, float threshold, float s) {
  const float up = threshold - (c - threshold) * s;
  return up < 0.0f ? 0.0f : up;
}

// Soft thresholding of a value the caller already knows to be at least T in size.
[[gnu::always_inline]] inline float shrink(float c, float threshold) {
  return c > 0.0f ? c - threshold : c + threshold;
}

// The mirror of shrinking: values up to the limit move away from zero by T (a zero
// moves up), larger ones and everything under a negative limit are removed.
[[gnu::always_inline]] inline float expand(float c, float threshold, float limit) {
  const float moved = c < 0.0f ? c - threshold : c + threshold;
  const float kept = limit < std::fabs(c) ? 0.0f : moved;
  return limit < 0.0f ? 0.0f : kept;
}

// The two kinds of value the rules meet. Magnitudes are sizes already and never
// change sign; signed coefficients are measured by their absolute value and keep
// their sign. (For magnitudes the Shift rules are not the signed rules restricted
// to positive values: a zero with a threshold at or below zero, or a negative
// limit, come out differently, so each kind keeps its own.)
struct Magnitudes {
  [[gnu::always_inline]] static float size(float m) { return m; }
  [[gnu::always_inline]] static float shrink(float m, float threshold) { return m - threshold; }
  [[gnu::always_inline]] static float expand(float m, float threshold, float limit) {
    return m > limit ? 0.0f : m + threshold;
  }
};

struct SignedCoefficients {
  [[gnu::always_inline]] static float size(float c) { return std::fabs(c); }
  [[gnu::always_inline]] static float shrink(float c, float threshold) {
    return coefficient_rules::shrink(c, threshold);
  }
  [[gnu::always_inline]] static float expand(float c, float threshold, float limit) {
    return coefficient_rules::expand(c, threshold, limit);
  }
};

}  // namespace coefficient_rules
