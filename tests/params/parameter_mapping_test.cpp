// The nine continuous parameters: how a host value becomes engine settings and
// what the host reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/decompose_effect.h"
#include "tests/params/effect_state.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"
#include "tests/support/unusual_floats.h"

namespace {

using test_support::kInfinity;
using test_support::kNaN;

// The fixture provides the effect and the recording host that the tests below use directly.
class ContinuousParameters : public ::testing::Test, protected test_support::EffectUnderTest {
};

// Expected read-back values of a fresh effect, by index. The Thresh Mult value 0.2236068 is the
// one that gives multiplier 0.5, so stochastic threshold 0.5 is the stored 1.0 times 0.5.
TEST_F(ContinuousParameters, ReadBackBeforeAnySetMatchesTheDefaults) {
  const float expected[kParameterCount] = {0.0f, 1.0f, 0.2236068f, 0.0f,  0.0f, 0.0f, 0.1f,
                                           1.0f, 1.0f, 0.25f,      1.0f,  0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < kParameterCount; ++i)
    EXPECT_EQ(effect.getParameterValue(i), expected[i]) << "parameter " << i;
  EXPECT_EQ(effect.deterministicThreshold, 0.0f);
  EXPECT_EQ(effect.stochasticThreshold, 0.5f);
  EXPECT_EQ(effect.thresholdMultiplier, 0.5f);
  EXPECT_EQ(effect.waveletLevels, 1);
  EXPECT_EQ(effect.thresholdShape, kShapeHard);
  EXPECT_EQ(effect.levelSense, 1.0f);
}

// The stored multiplier value reproduces the default multiplier exactly, so a
// host that sets it back changes nothing.
TEST_F(ContinuousParameters, StoredMultiplierValueGivesTheDefaultMultiplier) {
  effect.setParameterValue(2, effect.getParameterValue(2));
  EXPECT_EQ(effect.thresholdMultiplier, 0.5f);
  EXPECT_EQ(effect.deterministicThreshold, 0.0f);
  EXPECT_EQ(effect.stochasticThreshold, 0.5f);  // stored 1.0 times the multiplier 0.5
}

TEST_F(ContinuousParameters, ThresholdsAreTheValueTimesTheMultiplier) {
  effect.setParameterValue(0, 1.0f);
  EXPECT_EQ(effect.deterministicThreshold, 0.5f);
  EXPECT_EQ(effect.getParameterValue(0), 1.0f);

  effect.setParameterValue(2, 0.5f);
  EXPECT_EQ(effect.thresholdMultiplier, 2.5f);
  EXPECT_EQ(effect.deterministicThreshold, 2.5f);
  effect.setParameterValue(1, 0.3f);
  EXPECT_EQ(effect.stochasticThreshold, 0.3f * 2.5f);
  EXPECT_EQ(effect.getParameterValue(1), 0.3f);

  effect.setParameterValue(2, 1.0f);
  EXPECT_EQ(effect.thresholdMultiplier, 10.0f);
}

// The thresholds become 0 × value, but the host values 0.4 and 0.8 stay stored. Raising the
// multiplier to 10 later brings back 4.0 and 8.0 without setting the thresholds again.
TEST_F(ContinuousParameters, ZeroMultiplierSilencesThresholdsButKeepsTheirValues) {
  effect.setParameterValue(0, 0.4f);
  effect.setParameterValue(1, 0.8f);
  effect.setParameterValue(2, 0.0f);
  EXPECT_EQ(effect.deterministicThreshold, 0.0f);
  EXPECT_EQ(effect.stochasticThreshold, 0.0f);
  EXPECT_EQ(effect.getParameterValue(0), 0.4f);
  EXPECT_EQ(effect.getParameterValue(1), 0.8f);

  effect.setParameterValue(2, 1.0f);
  EXPECT_EQ(effect.deterministicThreshold, 0.4f * 10.0f);
  EXPECT_EQ(effect.stochasticThreshold, 0.8f * 10.0f);
}

// Gain values pass through unchanged in both directions, with no dB conversion in the stored
// value.
TEST_F(ContinuousParameters, GainsAreTheValueItself) {
  for (int32_t index : {3, 4, 5}) {
    effect.setParameterValue(index, 0.37f);
    EXPECT_EQ(effect.getParameterValue(index), 0.37f);
  }
  EXPECT_EQ(effect.originalGain, 0.37f);
  EXPECT_EQ(effect.deterministicGain, 0.37f);
  EXPECT_EQ(effect.stochasticGain, 0.37f);
}

// One Scale case: the value set, the value read back, and the level count expected for a
// 4096-sample frame and for a 1024-sample frame.
struct ScaleCase {
  float v;
  float readBack;
  int32_t levels4096;
  int32_t levels1024;
};

// Scale maps onto the frame's octave count, 12 for 4096 and 10 for 1024. For example, 0.5 gives 6
// or 5 levels. Values under 0.1 read back as 0.1 and give one level, and the level count never
// exceeds the octave count.
TEST_F(ContinuousParameters, ScaleGivesLevelsOfTheFrame) {
  const ScaleCase cases[] = {
      {0.0f, 0.1f, 1, 1},    {0.05f, 0.1f, 1, 1},  {0.1f, 0.1f, 1, 1},
      {0.25f, 0.25f, 3, 2},  {0.5f, 0.5f, 6, 5},   {0.75f, 0.75f, 9, 7},
      {1.0f, 1.0f, 12, 10},
      // Outside [0, 1]: below counts as 0.1 (NaN too); above keeps its value but
      // the frame cannot be halved more often than it has octaves.
      {-3.0f, 0.1f, 1, 1},   {kNaN, 0.1f, 1, 1},   {2.0f, 2.0f, 12, 10},
      {kInfinity, kInfinity, 12, 10},
  };
  for (const ScaleCase& c : cases) {
    effect.setParameterValue(6, c.v);
    EXPECT_EQ(effect.getParameterValue(6), c.readBack) << "v " << c.v;
    // Only the column matching the frame size this library is built with is checked.
    EXPECT_EQ(effect.waveletLevels, build::FrameSize == 4096 ? c.levels4096 : c.levels1024)
        << "v " << c.v;
  }
}

struct RatioCase {
  float v;
  float shape;
};

// Values up to and including 0.01 give Shift, and values just above 0.01 start the curve at a
// ratio of 1. The curve reaches Hard at 0.99418855. Values below 0, NaN and values above 1 land on
// Shift or Hard, yet the host still reads back the value it set.
TEST_F(ContinuousParameters, RatioFollowsTheFourthPowerUpToHard) {
  const RatioCase cases[] = {
      {0.0f, kShapeShift},
      {0.01f, kShapeShift},  // the 32-bit 0.01 lies below 0.01
      {0.010000001f, 1.0f},  // just above 0.01: a ratio of 1
      {0.1f, 1.4115819f},
      {0.25f, 2.364214f},
      {0.5f, 4.9288435f},
      {0.75f, 9.166362f},
      {0.9f, 12.759898f},
      {0.99f, 15.369537f},
      {0.9941885f, 15.499999f},  // the last value below Hard
      {0.99418855f, kShapeHard},
      {1.0f, kShapeHard},
      {-0.5f, kShapeShift},
      {kNaN, kShapeShift},
      {3.0f, kShapeHard},
  };
  for (const RatioCase& c : cases) {
    effect.setParameterValue(7, c.v);
    EXPECT_EQ(effect.thresholdShape, c.shape) << "v " << c.v;
    // A NaN read-back could never pass EXPECT_EQ, because NaN compares unequal to itself, so its
    // read-back is not checked.
    if (!std::isnan(c.v)) {
      EXPECT_EQ(effect.getParameterValue(7), c.v);
    }
  }
}

// Only values strictly above 0.5 switch Level Sense on. Unlike the other continuous parameters, it
// reads back the resulting 0 or 1 rather than the value set.
TEST_F(ContinuousParameters, LevelSenseIsOnOnlyAboveOneHalf) {
  const std::pair<float, float> cases[] = {
      {0.0f, 0.0f}, {0.5f, 0.0f}, {0.50000006f, 1.0f}, {0.51f, 1.0f}, {1.0f, 1.0f},
      {kNaN, 0.0f}, {-1.0f, 0.0f}, {7.0f, 1.0f},
  };
  for (const auto& [v, sense] : cases) {
    effect.setParameterValue(8, v);
    EXPECT_EQ(effect.levelSense, sense) << "v " << v;
    EXPECT_EQ(effect.getParameterValue(8), sense) << "v " << v;
  }
}

// The host's recording is cleared after the snapshot, so any call during the out-of-range sets
// would show up. These indices must read back 0, leave the whole state unchanged, and never reach
// the host.
TEST_F(ContinuousParameters, IndicesOutsideTheSetChangeNothing) {
  const ParameterState before = ParameterState::of(effect);
  host.clear();
  for (int32_t index : {14, -1, 1000, std::numeric_limits<int32_t>::min()}) {
    effect.setParameterValue(index, 0.77f);
    EXPECT_EQ(effect.getParameterValue(index), 0.0f);
  }
  EXPECT_EQ(ParameterState::of(effect), before);
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
