// The Hann window each effect multiplies into its frames when frames overlap.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/decompose_effect.h"
#include "tests/support/recording_host.h"

namespace {

constexpr float kPoison = -7.0f;

std::vector<float> hannWindow() {
  std::vector<float> window(build::FrameSize);
  nspsbSet(1.0f, window.data(), build::FrameSize);
  nspsWinHann(window.data(), build::FrameSize);
  return window;
}

bool holdsHann(const DecomposeEffect& effect) {
  static const std::vector<float> hann = hannWindow();
  for (int32_t n = 0; n < build::FrameSize; ++n)
    if (effect.windowBuffer[n] != hann[n]) return false;
  return true;
}

bool holdsPoison(const DecomposeEffect& effect) {
  for (int32_t n = 0; n < build::FrameSize; ++n)
    if (effect.windowBuffer[n] != kPoison) return false;
  return true;
}

void poison(DecomposeEffect& effect) { nspsbSet(kPoison, effect.windowBuffer, build::FrameSize); }

class WindowSetup : public ::testing::Test {
 protected:
  RecordingHost host;
  DecomposeEffect effect{RecordingHost::callback};
};

TEST_F(WindowSetup, ConstructionLeavesTheHannWindowAndFactorOne) {
  const std::vector<float>& hann = hannWindow();
  EXPECT_EQ(hann[0], 0.0f);
  EXPECT_NEAR(hann[build::FrameSize / 2], 1.0f, 1e-6f);
  EXPECT_TRUE(holdsHann(effect));
  EXPECT_EQ(effect.lastWindowFactor, 1);
}

// The window is rebuilt only when the factor changes; "off" leaves it alone.
TEST_F(WindowSetup, RebuiltOnlyWhenTheFactorChanges) {
  effect.setParameterValue(11, 0.19f);  // factor 2
  EXPECT_TRUE(holdsHann(effect));
  poison(effect);
  effect.setParameterValue(11, 0.33f);  // factor 2 again, another mode
  EXPECT_TRUE(holdsPoison(effect));
  effect.setParameterValue(11, 0.65f);  // factor 4
  EXPECT_TRUE(holdsHann(effect));
  poison(effect);
  effect.setParameterValue(11, 0.0f);  // off
  EXPECT_TRUE(holdsPoison(effect));
  EXPECT_EQ(effect.lastWindowFactor, 1);
  effect.setParameterValue(11, 1.0f);  // factor 4 after off
  EXPECT_TRUE(holdsHann(effect));
}

// Each effect keeps its own record of the factor it last set up, so what other
// effects did never keeps it from building its own window. The windows are
// spoiled right after construction to stand for a window that was never filled.
TEST(WindowSetupAcrossEffects, EveryEffectAtFactorTwoOrFourHoldsTheHannWindow) {
  const std::vector<std::vector<std::pair<int, float>>> histories = {
      {{0, 0.19f}, {1, 0.19f}},
      {{0, 0.65f}, {1, 0.19f}, {1, 0.65f}, {0, 0.0f}, {0, 0.81f}},
      {{1, 0.0f}, {0, 0.5f}, {1, 0.5f}, {0, 1.0f}, {1, 1.0f}},
  };
  RecordingHost host;
  for (const auto& history : histories) {
    std::unique_ptr<DecomposeEffect> effects[2];
    for (auto& effect : effects) {
      effect = std::make_unique<DecomposeEffect>(RecordingHost::callback);
      poison(*effect);
    }
    for (const auto& [which, v] : history) {
      effects[which]->setParameterValue(11, v);
      for (const auto& effect : effects) {
        if (effect->overlapFactor != 1) {
          EXPECT_TRUE(holdsHann(*effect)) << "overlap " << v;
        }
      }
    }
  }
}

}  // namespace
