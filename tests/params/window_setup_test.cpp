// The Hann window each effect multiplies into its frames when frames overlap.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/decompose_effect.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"

namespace {

using test_support::makeEffect;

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

class WindowSetup : public ::testing::Test, protected test_support::EffectUnderTest {
};

TEST_F(WindowSetup, ConstructionLeavesTheHannWindow) {
  const std::vector<float>& hann = hannWindow();
  EXPECT_EQ(hann[0], 0.0f);
  EXPECT_NEAR(hann[build::FrameSize / 2], 1.0f, 1e-6f);
  EXPECT_TRUE(holdsHann(effect));
}

// The audio thread multiplies frames by the window while another thread may set
// the overlap: no setting may write to it. A spoiled window stays spoiled
// through every band, to and from "off".
TEST_F(WindowSetup, NoOverlapSettingRewritesTheWindow) {
  poison(effect);
  for (const float v : {0.19f, 0.33f, 0.49f, 0.65f, 0.0f, 0.81f, 1.0f, 0.19f, 0.0f, 1.0f}) {
    effect.setParameterValue(11, v);
    EXPECT_TRUE(holdsPoison(effect)) << "overlap " << v;
  }
}

// Each effect holds its own window from its construction, so what other effects
// did never keeps one from having it.
TEST(WindowSetupAcrossEffects, EveryEffectAtFactorTwoOrFourHoldsTheHannWindow) {
  const std::vector<std::vector<std::pair<int, float>>> histories = {
      {{0, 0.19f}, {1, 0.19f}},
      {{0, 0.65f}, {1, 0.19f}, {1, 0.65f}, {0, 0.0f}, {0, 0.81f}},
      {{1, 0.0f}, {0, 0.5f}, {1, 0.5f}, {0, 1.0f}, {1, 1.0f}},
  };
  RecordingHost host;
  for (const auto& history : histories) {
    std::unique_ptr<DecomposeEffect> effects[2];
    for (auto& effect : effects) effect = makeEffect();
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
