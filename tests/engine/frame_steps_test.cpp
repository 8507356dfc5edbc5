// The frame steps the methods share, against what they stand for, bit for bit:
// - the mix in each instruction-set build against the baseline build (frame,
//   both parts as the in-place mix leaves them, and the lane targets), with and
//   without the output window, with the parts at their level and left at n
//   times it for the mix to scale;
// - the threshold shaping in each instruction-set build against the baseline
//   build, for both kinds of value and every shape;
// - the level summed in the same pass as the input window against the window
//   and then nspsMean of the absolute values, and on a frame built so that any
//   other order of the mean's additions rounds differently;
// on samples that include NaN, infinities, signed zeros and subnormals, and
// lengths that leave a vector loop's remainder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame_steps.h"
#include "engine/setting_codes.h"
#include "signal/cpu_features.h"
#include "signal/signal_library.h"
#include "tests/support/bit_equality.h"
#include "tests/support/noise.h"
#include "tests/support/unusual_floats.h"

namespace {

std::vector<float> samples(int n, unsigned seed) {
  std::vector<float> v = test_support::uniformNoise(static_cast<std::size_t>(n), seed, 100.0f);
  int i = static_cast<int>(seed % 3);
  for (const float special : test_support::kSpecialFloats) {
    if (i < n) v[static_cast<std::size_t>(i)] = special;
    i += 3;
  }
  return v;
}

using test_support::sameBits;

struct Mixed {
  std::vector<float> frame, deterministic, stochastic, target;
};

Mixed mix(frame_steps::MixKernel* inPlace, frame_steps::MixIntoKernel* into, int n,
          frame_steps::Gains gains, int32_t mode) {
  const std::vector<float> window = samples(n, 4);
  Mixed m{samples(n, 1), samples(n, 2), samples(n, 3), std::vector<float>(n)};
  into(m.target.data(), m.frame.data(), m.deterministic.data(), m.stochastic.data(), n, gains,
       window.data(), mode);
  inPlace(m.frame.data(), m.deterministic.data(), m.stochastic.data(), n, gains, window.data(),
          mode);
  return m;
}

TEST(FrameSteps, EveryBuildOfTheMixAgreesWithTheBaselineBitForBit) {
  struct Build {
    const char* name;
    bool available;
    frame_steps::MixKernel* inPlace;
    frame_steps::MixIntoKernel* into;
  };
  const Build builds[] = {
      {"AVX2", signal_cpu::hasAvx2(), frame_steps::mixPartsAvx2, frame_steps::mixPartsIntoAvx2},
      {"AVX-512", signal_cpu::hasAvx512(), frame_steps::mixPartsAvx512,
       frame_steps::mixPartsIntoAvx512},
      {"chosen", true, frame_steps::mixParts, frame_steps::mixPartsInto},
  };
  const frame_steps::Gains gainsTable[] = {
      {0.5f, 1.0f, 0.25f},                                  // parts already at their level
      {0.5f, 1.0f, 0.25f, 1.0f / 4096.0f, 1.0f / 4096.0f},  // both parts scaled by the mix
      {0.5f, 1.0f, 0.25f, 1.0f / 1024.0f},                  // the deterministic part only
      {-1.0f, 3.0f, 1e-20f, 0.5f, 2.0f},
  };
  for (const int n : {4096, 1024, 19}) {
    for (const int32_t mode : {kWindowNone, kWindowOutput, kWindowBoth}) {
      for (const frame_steps::Gains& gains : gainsTable) {
        const Mixed expected =
            mix(frame_steps::mixPartsPortable, frame_steps::mixPartsIntoPortable, n, gains, mode);
        // The lane target is what the in-place mix leaves in the frame.
        EXPECT_TRUE(sameBits(expected.target, expected.frame));
        for (const Build& build : builds) {
          if (!build.available) continue;
          const Mixed got = mix(build.inPlace, build.into, n, gains, mode);
          const std::string where = std::string(build.name) + ", n " + std::to_string(n) +
                                    ", mode " + std::to_string(mode) + ", part scales " +
                                    std::to_string(gains.deterministicScale) + ", " +
                                    std::to_string(gains.stochasticScale);
          EXPECT_TRUE(sameBits(got.frame, expected.frame)) << where;
          // The parts are only read.
          EXPECT_TRUE(sameBits(got.deterministic, samples(n, 2))) << where;
          EXPECT_TRUE(sameBits(got.stochastic, samples(n, 3))) << where;
          EXPECT_TRUE(sameBits(got.target, expected.target)) << where;
        }
      }
    }
  }
}

TEST(FrameSteps, EveryBuildOfTheShapingAgreesWithTheBaselineBitForBit) {
  struct Build {
    const char* name;
    bool available;
    frame_steps::ShapeKernel* shape;
    frame_steps::ShrinkKernel* shrink;
  };
  const Build builds[] = {
      {"AVX2", signal_cpu::hasAvx2(), frame_steps::shapePartsAvx2,
       frame_steps::shrinkSmallValuesAvx2},
      {"AVX-512", signal_cpu::hasAvx512(), frame_steps::shapePartsAvx512,
       frame_steps::shrinkSmallValuesAvx512},
      {"chosen", true, frame_steps::shapeParts, frame_steps::shrinkSmallValues},
  };
  using Kind = frame_steps::ValueKind;
  const frame_steps::Thresholds thresholds = {20.0f, 45.0f};
  for (const int n : {4096, 19}) {
    for (const Kind kind : {Kind::Magnitudes, Kind::SignedCoefficients}) {
      // Magnitudes are never negative: the rules for them may assume so.
      std::vector<float> values = samples(n, 5);
      // Values on the thresholds and next to them, where < and <= part.
      const float edges[] = {20.0f, -20.0f, std::nextafter(20.0f, 0.0f), 45.0f, -45.0f,
                             std::nextafter(45.0f, 100.0f)};
      for (std::size_t i = 0; i < std::size(edges) && 12 + i < values.size(); ++i)
        values[12 + i] = edges[i];
      if (kind == Kind::Magnitudes)
        for (float& v : values) v = std::fabs(v);
      for (const float shape : {kShapeShift, kShapeHard, 0.5f, NAN}) {
        std::vector<float> wantD = values, wantS = values, wantShrunk = values;
        frame_steps::shapePartsPortable(kind, wantD.data(), wantS.data(), n, thresholds, shape);
        frame_steps::shrinkSmallValuesPortable(kind, wantShrunk.data(), n, thresholds.d);
        for (const Build& build : builds) {
          if (!build.available) continue;
          std::vector<float> d = values, s = values, shrunk = values;
          build.shape(kind, d.data(), s.data(), n, thresholds, shape);
          build.shrink(kind, shrunk.data(), n, thresholds.d);
          const std::string where = std::string(build.name) + ", n " + std::to_string(n) +
                                    ", shape " + std::to_string(shape);
          EXPECT_TRUE(sameBits(d, wantD)) << where;
          EXPECT_TRUE(sameBits(s, wantS)) << where;
          EXPECT_TRUE(sameBits(shrunk, wantShrunk)) << where;
        }
      }
    }
  }
}

// Leaving the parts' 1/n to the mix gives the samples of scaling them first.
TEST(FrameSteps, MixPartScaleIsScalingThePartsFirst) {
  const int n = 1024;
  const float scale = 1.0f / static_cast<float>(n);
  const std::vector<float> window = samples(n, 4);
  // Both parts left unscaled by their inverse transforms (the Fourier method),
  // and the deterministic part alone (the Combined method).
  struct Scales {
    float deterministic;
    float stochastic;
  };
  for (const Scales scales : {Scales{scale, scale}, Scales{scale, 1.0f}}) {
    std::vector<float> frame = samples(n, 1), deterministic = samples(n, 2),
                       stochastic = samples(n, 3);
    std::vector<float> scaledFrame = frame, scaledD = deterministic, scaledS = stochastic;
    for (int i = 0; i < n; ++i) {
      scaledD[static_cast<std::size_t>(i)] *= scales.deterministic;
      scaledS[static_cast<std::size_t>(i)] *= scales.stochastic;
    }
    frame_steps::mixParts(scaledFrame.data(), scaledD.data(), scaledS.data(), n,
                          {0.5f, 2.0f, 0.75f}, window.data(), kWindowBoth);
    frame_steps::mixParts(frame.data(), deterministic.data(), stochastic.data(), n,
                          {0.5f, 2.0f, 0.75f, scales.deterministic, scales.stochastic},
                          window.data(), kWindowBoth);
    const std::string where = "stochastic scale " + std::to_string(scales.stochastic);
    EXPECT_TRUE(sameBits(frame, scaledFrame)) << where;
  }
}

// The level as it was summed before the window joined its pass: the window on
// its own, the absolute values written out, then nspsMean. The sum's order fixes
// its rounding, so these must agree to the bit, NaN frames included.
TEST(FrameSteps, LevelWithTheWindowIsTheWindowThenTheMean) {
  struct Row {
    const char* what;
    int n;
    int32_t mode;
    float d;
  };
  const Row rows[] = {
      {"both windows", 4096, kWindowBoth, 0.4f},
      {"input window, 1024", 1024, kWindowInput, 0.4f},
      {"output window only: the frame is not windowed", 1024, kWindowOutput, 0.4f},
      {"no window, d = 0", 4096, kWindowNone, 0.0f},
      {"a length with a remainder", 19, kWindowBoth, 2.0f},
  };
  for (const Row& row : rows) {
    const std::vector<float> window = samples(row.n, 4);
    for (const bool special : {false, true}) {
      std::vector<float> frame = samples(row.n, 1);
      if (!special)
        for (float& x : frame) x = std::isfinite(x) ? x : 0.5f;
      std::vector<float> expectedFrame = frame;
      frame_steps::windowInput(expectedFrame.data(), window.data(), row.n, row.mode);
      std::vector<float> magnitudes(static_cast<std::size_t>(row.n));
      nspsbAbs2(expectedFrame.data(), magnitudes.data(), row.n);
      const float mean = nspsMean(magnitudes.data(), row.n);
      const float e = (mean * row.d) * 20.0f;
      const frame_steps::FrameLevel expected{e, row.d == 0.0f ? mean * 20.0f : e / row.d};
      const frame_steps::FrameLevel level = frame_steps::windowAndSenseLevel(
          frame.data(), window.data(), row.n, row.mode, row.d, 20.0f);
      const std::string where = std::string(row.what) + (special ? ", unusual values" : "");
      EXPECT_TRUE(sameBits(frame, expectedFrame)) << where;
      EXPECT_EQ(std::memcmp(&level.e, &expected.e, sizeof(float)), 0) << where;
      EXPECT_EQ(std::memcmp(&level.perThreshold, &expected.perThreshold, sizeof(float)), 0)
          << where;
      std::vector<float> alreadyWindowed = expectedFrame;
      const frame_steps::FrameLevel unwindowed = frame_steps::windowAndSenseLevel(
          alreadyWindowed.data(), window.data(), row.n, kWindowNone, row.d, 20.0f);
      EXPECT_EQ(std::memcmp(&unwindowed.e, &expected.e, sizeof(float)), 0) << where;
    }
  }
}

}  // namespace

namespace {

// A frame whose mean lands just past a float's rounding midpoint only when its
// absolute values are added in four interleaved double sums: lane 0 loses its
// 2^-50 to a tie, lane 2's two 2^-50 meet first and survive as 2^-49. One running
// sum loses all three and rounds the mean to the even neighbour instead, so any
// change of summing order shows as a different float.
std::vector<float> frameWhereTheSummingOrderShows() {
  const float tiny = std::ldexp(1.0f, -50);
  return {8.0f, std::ldexp(1.0f, -21), tiny, 0.0f, -tiny, 0.0f, tiny, 0.0f};
}

float meanWithOneRunningSum(const std::vector<float>& frame) {
  double total = 0.0;
  for (const float x : frame) total += std::fabs(x);
  return static_cast<float>(total / static_cast<double>(frame.size()));
}

}  // namespace

TEST(FrameSteps, LevelKeepsTheMeansSummingOrder) {
  const std::vector<float> frame = frameWhereTheSummingOrderShows();
  const int n = static_cast<int>(frame.size());
  std::vector<float> magnitudes(frame.size());
  nspsbAbs2(frame.data(), magnitudes.data(), n);
  const float expected = nspsMean(magnitudes.data(), n);
  ASSERT_NE(expected, meanWithOneRunningSum(frame)) << "the fixture no longer tells orders apart";
  ASSERT_EQ(expected, 1.0f + std::ldexp(1.0f, -23));

  const std::vector<float> window(frame.size(), 1.0f);
  for (const int32_t mode : {kWindowNone, kWindowBoth}) {
    std::vector<float> windowed = frame;
    const frame_steps::FrameLevel level =
        frame_steps::windowAndSenseLevel(windowed.data(), window.data(), n, mode, 1.0f, 1.0f);
    EXPECT_EQ(level.e, expected) << "window mode " << mode;
  }
  std::vector<float> unwindowed = frame;
  EXPECT_EQ(frame_steps::windowAndSenseLevel(unwindowed.data(), window.data(), n, kWindowOutput,
                                             1.0f, 1.0f)
                .e,
            expected)
      << "output window only: the frame is not windowed";
}
