// The four per-value shaping rules, as tables of exact cases. The shape is written
// directly: the cases need ratios below 1 and exact values that no Ratio value gives.
#include <cmath>
#include <limits>

#include "tests/engine/methods_support.h"
#include "tests/support/unusual_floats.h"

namespace {

using methods_test::EffectUnderTest;

struct RatioCase {
  const char* what;
  float s, c, t, expected;
};

// Dyadic values throughout, so every expected result is exact.
const RatioCase kBelowCases[] = {
    {"s=1 keeps a positive value", 1.0f, 0.25f, 1.0f, 0.25f},
    {"s=1 keeps a negative value", 1.0f, -0.25f, 1.0f, -0.25f},
    {"s=1 keeps a value at the threshold", 1.0f, 1.0f, 1.0f, 1.0f},
    {"s=1 keeps a value at minus the threshold", 1.0f, -1.0f, 1.0f, -1.0f},
    {"zero with s<1 rises to T(1-s)", 0.5f, 0.0f, 1.0f, 0.5f},
    {"zero with s=0.25 rises to T(1-s)", 0.25f, 0.0f, 2.0f, 1.5f},
    {"zero with s=1 stays zero", 1.0f, 0.0f, 1.0f, 0.0f},
    {"zero with s>1 stays zero", 2.0f, 0.0f, 1.0f, 0.0f},
    {"s=2 doubles the distance below", 2.0f, 0.75f, 1.0f, 0.5f},
    {"s=2 doubles the distance below, negative", 2.0f, -0.75f, 1.0f, -0.5f},
    {"s<1 lifts a negative value toward -T", 0.5f, -0.5f, 1.0f, -0.75f},
    {"pushed past zero clamps to zero", 4.0f, 0.5f, 1.0f, 0.0f},
    {"pushed past zero clamps to zero, negative", 4.0f, -0.5f, 1.0f, 0.0f},
    {"landing exactly on zero", 2.0f, 0.5f, 1.0f, 0.0f},
    {"landing exactly on zero, negative", 2.0f, -0.5f, 1.0f, 0.0f},
    {"largest ratio", 15.5f, 0.96875f, 1.0f, 0.515625f},
};

const RatioCase kAboveCases[] = {
    {"s=1 mirrors to 2T-c", 1.0f, 1.5f, 1.0f, 0.5f},
    {"s=1 mirrors to -(2T-|c|)", 1.0f, -1.5f, 1.0f, -0.5f},
    {"s=1 removes c=2T", 1.0f, 2.0f, 1.0f, 0.0f},
    {"s=1 removes c=-2T", 1.0f, -2.0f, 1.0f, 0.0f},
    {"s=1 removes beyond 2T", 1.0f, 3.0f, 1.0f, 0.0f},
    {"s=1 removes beyond -2T", 1.0f, -3.0f, 1.0f, 0.0f},
    {"at the threshold stays", 4.0f, 1.0f, 1.0f, 1.0f},
    {"at minus the threshold stays", 4.0f, -1.0f, 1.0f, -1.0f},
    {"s=2 below T+T/s", 2.0f, 1.25f, 1.0f, 0.5f},
    {"s=2 below T+T/s, negative", 2.0f, -1.25f, 1.0f, -0.5f},
    {"s=2 at T+T/s is removed", 2.0f, 1.5f, 1.0f, 0.0f},
    {"s=4 at T+T/s is removed", 4.0f, 1.25f, 1.0f, 0.0f},
    {"s=4 at -(T+T/s) is removed", 4.0f, -1.25f, 1.0f, 0.0f},
    {"s<1 mirrors at half the distance", 0.5f, 2.0f, 1.0f, 0.5f},
    {"s<1 at T+T/s is removed", 0.5f, 3.0f, 1.0f, 0.0f},
    {"largest ratio", 15.5f, 1.0625f, 1.0f, 0.03125f},
};

// Values where the rounding of the product before the difference matters: the
// results differ in the last place from a single rounding of the exact expression.
const RatioCase kBelowRounding[] = {
    {"positive", 0x1.e1b31ep+0f, 0x1.230a88p+0f, 0x1.05eafcp+1f, 0x1.573368p-2f},
    {"negative", 0x1.9bb7acp+1f, -0x1.bc9608p+0f, 0x1.37d1c6p+1f, -0x1.7da9cp-3f},
};
const RatioCase kAboveRounding[] = {
    {"positive", 0x1.a80fcp+0f, 0x1.bfce96p+0f, 0x1.41476ap+0f, 0x1.bebfp-2f},
    {"negative", 0x1.6af3ap+3f, -0x1.46606p+0f, 0x1.2c229p+0f, -0x1.3fc3p-7f},
};

TEST(ShapeBelowThreshold, Table) {
  EffectUnderTest effect;
  for (const RatioCase& row : kBelowCases) {
    effect->thresholdShape = row.s;
    EXPECT_EQ(effect->shapeBelowThreshold(row.c, row.t), row.expected) << row.what;
  }
  for (const RatioCase& row : kBelowRounding) {
    effect->thresholdShape = row.s;
    EXPECT_EQ(effect->shapeBelowThreshold(row.c, row.t), row.expected) << "rounding, " << row.what;
  }
}

TEST(ShapeAboveThreshold, Table) {
  EffectUnderTest effect;
  for (const RatioCase& row : kAboveCases) {
    effect->thresholdShape = row.s;
    EXPECT_EQ(effect->shapeAboveThreshold(row.c, row.t), row.expected) << row.what;
  }
  for (const RatioCase& row : kAboveRounding) {
    effect->thresholdShape = row.s;
    EXPECT_EQ(effect->shapeAboveThreshold(row.c, row.t), row.expected) << "rounding, " << row.what;
  }
}

// Over a grid of ratios, thresholds and values: the sign never flips, nothing
// ends beyond the threshold, and a shaped value is never larger than the
// threshold would allow.
TEST(ShapeThresholds, NeverChangeSignOrPassTheThreshold) {
  EffectUnderTest effect;
  const float ratios[] = {0.5f, 1.0f, 1.0201f, 4.928843f, 15.5f};
  const float thresholds[] = {0.1f, 1.0f, 37.0f};
  for (float s : ratios) {
    effect->thresholdShape = s;
    for (float t : thresholds) {
      for (int i = -40; i <= 40; ++i) {
        const float below = t * static_cast<float>(i) / 40.0f;  // |c| <= T
        const float above = t * static_cast<float>(i) / 8.0f;  // c from -5T to 5T
        const float rb = effect->shapeBelowThreshold(below, t);
        EXPECT_TRUE(below >= 0.0f ? rb >= 0.0f : rb <= 0.0f) << s << " " << t << " " << below;
        EXPECT_LE(std::fabs(rb), t) << s << " " << t << " " << below;
        // The rule above the threshold is only ever applied to values beyond it.
        if (std::fabs(above) < t) continue;
        const float ra = effect->shapeAboveThreshold(above, t);
        EXPECT_TRUE(above >= 0.0f ? ra >= 0.0f : ra <= 0.0f) << s << " " << t << " " << above;
        EXPECT_LE(std::fabs(ra), t) << s << " " << t << " " << above;
        // Removed from T + T/s on (a millionth of margin for the rounding of T/s).
        if (std::fabs(above) >= (t + t / s) * 1.000001f) {
          EXPECT_EQ(ra, 0.0f) << s << " " << t << " " << above;
        }
      }
    }
  }
}

TEST(ShrinkCoefficient, Table) {
  EffectUnderTest effect;
  const struct {
    float c, t, expected;
  } rows[] = {
      {1.5f, 1.0f, 0.5f},   {-1.5f, 1.0f, -0.5f}, {1.0f, 1.0f, 0.0f},
      {-1.0f, 1.0f, 0.0f},  {3.0f, 0.0f, 3.0f},   {-3.0f, 0.0f, -3.0f},
  };
  for (const auto& row : rows)
    EXPECT_EQ(effect->shrinkCoefficient(row.c, row.t), row.expected) << row.c << " " << row.t;
}

TEST(ExpandCoefficient, Table) {
  EffectUnderTest effect;
  const struct {
    const char* what;
    float c, t, limit, expected;
  } rows[] = {
      {"negative limit removes a small value", 0.5f, 1.0f, -0.25f, 0.0f},
      {"negative limit removes zero", 0.0f, 1.0f, -0.25f, 0.0f},
      {"negative limit removes a negative value", -0.5f, 1.0f, -0.25f, 0.0f},
      {"zero becomes +T", 0.0f, 1.0f, 0.0f, 1.0f},
      {"minus zero becomes +T", -0.0f, 1.0f, 0.0f, 1.0f},
      {"|c| equal to the limit expands", 2.0f, 1.0f, 2.0f, 3.0f},
      {"-|c| equal to the limit expands", -2.0f, 1.0f, 2.0f, -3.0f},
      {"beyond the limit is removed", 2.5f, 1.0f, 2.0f, 0.0f},
      {"beyond minus the limit is removed", -2.5f, 1.0f, 2.0f, 0.0f},
      {"inside the limit moves away from zero", 0.5f, 0.25f, 4.0f, 0.75f},
      {"inside the limit moves away from zero, negative", -0.5f, 0.25f, 4.0f, -0.75f},
  };
  for (const auto& row : rows)
    EXPECT_EQ(effect->expandCoefficient(row.c, row.t, row.limit), row.expected) << row.what;
}

// Bad values give an answer and no trap; a NaN stays a NaN rather than turning
// into a plausible number.
TEST(ShapeThresholds, NotANumberPassesThrough) {
  EffectUnderTest effect;
  const float nan = test_support::kNaN;
  effect->thresholdShape = 4.0f;
  EXPECT_TRUE(std::isnan(effect->shapeBelowThreshold(nan, 1.0f)));
  EXPECT_TRUE(std::isnan(effect->shapeAboveThreshold(nan, 1.0f)));
  EXPECT_TRUE(std::isnan(effect->shrinkCoefficient(nan, 1.0f)));
  EXPECT_TRUE(std::isnan(effect->expandCoefficient(nan, 1.0f, 2.0f)));
  EXPECT_EQ(effect->expandCoefficient(nan, 1.0f, -1.0f), 0.0f);
}

}  // namespace
