// A host saves a project as the read-back values of the parameters and reloads
// it by setting them again, in index order. Reloading must give back the same
// values, the same texts and the same engine settings.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/decompose_effect.h"
#include "tests/params/effect_state.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"

namespace {

using test_support::makeEffect;

using Sets = std::vector<std::pair<int32_t, float>>;

std::vector<float> valueGrid() {
  std::vector<float> grid;
  for (int k = 0; k <= 40; ++k) grid.push_back(static_cast<float>(k) / 40.0f);
  // Band edges and their 32-bit neighbours.
  for (float edge : {0.01f, 0.1f, 0.125f, 0.3f, 0.33f, 0.5f, 0.55f, 0.67f, 0.7f, 0.9f, 0.99f})
    grid.insert(grid.end(), {edge, std::nextafter(edge, 0.0f), std::nextafter(edge, 1.0f)});
  return grid;
}

// States the per-parameter round trip starts from: the defaults, a spline family
// under the Wavelet method, and the Fourier method.
const std::vector<Sets> kContexts = {
    {},
    {{9, 0.75f}, {10, 0.167f}, {12, 0.3f}, {13, 0.7f}},
    {{10, 0.835f}, {12, 0.6f}, {9, 0.5f}},
};

TEST(SaveReload, SettingTheReadBackValueAgainChangesNothing) {
  RecordingHost host;
  for (const Sets& context : kContexts) {
    for (int32_t index = 0; index < kParameterCount; ++index) {
      auto effect = makeEffect();
      for (float v : valueGrid()) {
        for (const auto& [i, value] : context) effect->setParameterValue(i, value);
        effect->setParameterValue(index, v);
        const ParameterState saved = ParameterState::of(*effect);
        effect->setParameterValue(index, effect->getParameterValue(index));
        ASSERT_EQ(ParameterState::of(*effect), saved) << "parameter " << index << " v " << v;
      }
    }
  }
}

// What a reload must bring back. Under Fourier the wavelet orders are not in use:
// they keep whatever they held before, and leaving Fourier selects the lowest
// orders afresh whatever that was.
ParameterState inUse(ParameterState state) {
  if (state.settings.methodKind == kMethodFourier)
    state.settings.waveletParam1 = state.settings.waveletParam2 = 0;
  return state;
}

// Every project here sets "S Threshold" or "Thresh Mult" (see below for one that does not).
TEST(SaveReload, WholeProjectComesBackOnAFreshEffect) {
  const std::vector<Sets> projects = {
      {{1, 1.0f}},
      {{0, 0.3f}, {1, 0.6f}, {2, 0.4f}, {3, 0.9f}, {6, 0.5f}, {7, 0.5f}, {8, 0.2f}},
      {{2, 0.2236068f}, {9, 0.8f}, {10, 0.0f}, {12, 0.9f}, {13, 0.7f}, {11, 0.6f}},
      {{1, 0.2f}, {9, 0.1f}, {10, 0.2f}, {12, 0.1f}, {13, 0.5f}, {11, 0.3f}},
      {{1, 0.9f}, {10, 0.9f}, {12, 0.7f}, {9, 0.4f}, {11, 0.99f}, {7, 0.0f}},
      {{10, 0.5f}, {12, 1.0f}, {9, 0.7f}, {2, 1.0f}, {0, 0.9f}, {1, 0.1f}},
  };
  RecordingHost host;
  for (const Sets& project : projects) {
    auto original = makeEffect();
    for (const auto& [index, v] : project) original->setParameterValue(index, v);
    float saved[kParameterCount];
    for (int32_t i = 0; i < kParameterCount; ++i) saved[i] = original->getParameterValue(i);

    auto reloaded = makeEffect();
    for (int32_t i = 0; i < kParameterCount; ++i) reloaded->setParameterValue(i, saved[i]);
    EXPECT_EQ(inUse(ParameterState::of(*reloaded)), inUse(ParameterState::of(*original)));
  }
}

// A new effect's thresholds are what its own read-back values give, so a
// project saved before the host touched them reloads to the same state.
TEST(SaveReload, UntouchedDefaultsComeBackUnchanged) {
  RecordingHost host;
  auto original = makeEffect();
  auto reloaded = makeEffect();
  for (int32_t i = 0; i < kParameterCount; ++i)
    reloaded->setParameterValue(i, original->getParameterValue(i));
  EXPECT_EQ(reloaded->stochasticThreshold, 0.5f);
  EXPECT_EQ(ParameterState::of(*reloaded), ParameterState::of(*original));
}

}  // namespace
