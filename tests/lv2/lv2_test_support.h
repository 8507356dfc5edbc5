// What the LV2 tests share: an instance with every port connected to arrays the
// test owns, the engine settings that decide the output, and test signals.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/decompose_effect.h"
#include "lv2/control_ports.h"
#include "lv2/plugin_instance.h"
#include "tests/support/bit_equality.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/noise.h"
#include "tests/support/unusual_floats.h"

namespace lv2_test {

inline constexpr int32_t kFrame = build::FrameSize;
inline const auto kPorts = lv2ports::controlPorts(build::FftOrder);

// Port indices by name.
enum Control : uint32_t {
  kDThreshold, kSThreshold, kThreshMult, kOriginal, kDeterministic, kStochastic, kScale,
  kRatio, kLevelSense, kMethod, kWavelet, kOverlap, kParam1, kParam2,
};

// An instance whose controls start at their defaults and whose audio runs
// through the test's arrays.
struct Connected {
  std::unique_ptr<PluginInstance> instance = PluginInstance::create();
  std::array<float, lv2ports::kControlCount> controls{};
  float latency = -1.0f;

  Connected() {
    for (uint32_t i = 0; i < lv2ports::kControlCount; ++i) {
      controls[i] = kPorts[i].defaultValue;
      instance->connect(i, &controls[i]);
    }
    instance->connect(lv2ports::kLatencyPort, &latency);
    instance->activate();
  }
  DecomposeEffect& effect() { return instance->effect(); }

  // Runs `left`/`right` through in place, in blocks whose sizes cycle through `blocks`.
  void process(std::vector<float>& left, std::vector<float>& right,
               const std::vector<uint32_t>& blocks) {
    std::size_t t = 0;
    for (std::size_t b = 0; t < left.size(); b = (b + 1) % blocks.size()) {
      const auto n = static_cast<uint32_t>(std::min<std::size_t>(blocks[b], left.size() - t));
      instance->connect(lv2ports::kInputLeft, left.data() + t);
      instance->connect(lv2ports::kInputRight, right.data() + t);
      instance->connect(lv2ports::kOutputLeft, left.data() + t);
      instance->connect(lv2ports::kOutputRight, right.data() + t);
      instance->run(n);
      t += n;
    }
  }
};

// Everything of an effect's settings that decides its output and display.
struct Settings {
  float dThreshold, sThreshold, multiplier, original, deterministic, stochastic, shape, levelSense;
  int32_t levels, method, wavelet, order1, order2, overlapFactor, windowMode;
  std::array<std::string, kParameterCount> texts;
};

inline Settings settingsOf(DecomposeEffect& e) {
  Settings s{e.deterministicThreshold, e.stochasticThreshold, e.thresholdMultiplier,
             e.originalGain, e.deterministicGain, e.stochasticGain, e.thresholdShape,
             e.levelSense, e.waveletLevels, e.methodKind, e.waveletKind, e.waveletParam1,
             e.waveletParam2, e.overlapFactor, e.windowMode, {}};
  for (int32_t i = 0; i < kParameterCount; ++i) {
    char text[64] = {};
    e.copyParameterText(i, text);
    s.texts[i] = text;
  }
  return s;
}

// The same settings, the gains allowed `gainTolerance` relative difference.
inline void expectSameSettings(const Settings& a, const Settings& b, float gainTolerance = 0.0f) {
  EXPECT_EQ(a.dThreshold, b.dThreshold);
  EXPECT_EQ(a.sThreshold, b.sThreshold);
  EXPECT_EQ(a.multiplier, b.multiplier);
  const float gainsA[] = {a.original, a.deterministic, a.stochastic};
  const float gainsB[] = {b.original, b.deterministic, b.stochastic};
  for (int g = 0; g < 3; ++g) {
    if (gainsA[g] == 0.0f || gainsA[g] == 1.0f || gainTolerance == 0.0f) {
      EXPECT_EQ(gainsA[g], gainsB[g]) << "gain " << g;
    } else {
      EXPECT_NEAR(gainsA[g], gainsB[g], gainTolerance * gainsA[g]) << "gain " << g;
    }
  }
  EXPECT_EQ(a.shape, b.shape);
  EXPECT_EQ(a.levelSense, b.levelSense);
  EXPECT_EQ(a.levels, b.levels);
  EXPECT_EQ(a.method, b.method);
  EXPECT_EQ(a.wavelet, b.wavelet);
  EXPECT_EQ(a.order1, b.order1);
  EXPECT_EQ(a.order2, b.order2);
  EXPECT_EQ(a.overlapFactor, b.overlapFactor);
  EXPECT_EQ(a.windowMode, b.windowMode);
  // The gains' texts show the dB to six places, which a tolerated difference may move.
  for (int32_t i = 0; i < kParameterCount; ++i) {
    if (gainTolerance == 0.0f || i < 3 || i > 5) {
      EXPECT_EQ(a.texts[i], b.texts[i]) << "text " << i;
    }
  }
}

// A VST 2 side effect: the host sets normalised values in the order given.
inline std::unique_ptr<DecomposeEffect> vstEffect(
    const std::vector<std::pair<int32_t, float>>& values) {
  auto effect = test_support::makeEffect(nullptr);
  EffectRecord* record = effect->effectRecord();
  for (const auto& [index, value] : values) record->parameterSetEntry(record, index, value);
  return effect;
}

// Uniform noise in [-0.5, 0.5] with some tones, different on each channel.
inline std::vector<float> testSignal(std::size_t n, uint32_t seed) {
  std::vector<float> x = test_support::uniformNoise(n, seed, 0.5f);
  for (std::size_t t = 0; t < n; ++t)
    x[t] = x[t] * 0.3f + 0.4f * std::sin(0.05f * static_cast<float>(t) * (1.0f + seed));
  return x;
}

using test_support::sameBits;

}  // namespace lv2_test
