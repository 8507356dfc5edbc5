// The ports' values against the parameter operations: each port shows the
// setting the effect then uses, and every setting a VST 2 host can give the
// effect has a port value that gives the same.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "lv2/preset_ports.h"
#include "params/presets.h"
#include "tests/lv2/lv2_test_support.h"

namespace {

using test_support::makeEffect;

using namespace lv2_test;

// Values of v to sweep: a fine grid, the band edges as 32-bit values and their
// neighbours, and the values hosts send back.
std::vector<float> sweep() {
  std::vector<float> values;
  for (int i = 0; i <= 20000; ++i) values.push_back(static_cast<float>(i) / 20000.0f);
  for (float edge : {0.01f, 0.1f, 0.33f, 0.67f, 0.125f, 0.25f, 0.55f, 0.9805f, 1.0f / 12, 0.5f}) {
    values.push_back(std::nextafter(edge, 0.0f));
    values.push_back(edge);
    values.push_back(std::nextafter(edge, 1.0f));
  }
  return values;
}

// The wrapper computes three settings itself to find the value that gives a
// port's setting; they must be the engine's own.
TEST(PortMapping, SettingFormulasAreTheParameterOperations) {
  auto effect = makeEffect(nullptr);
  for (float v : sweep()) {
    SCOPED_TRACE(v);
    EXPECT_EQ(std::bit_cast<uint32_t>(lv2ports::thresholdShapeOf(v)),
              std::bit_cast<uint32_t>(effect->mapRatio(v)));
    effect->mapThresholdMultiplier(v);
    EXPECT_EQ(lv2ports::thresholdMultiplierOf(v), effect->thresholdMultiplier);
    effect->mapScale(v);
    EXPECT_EQ(lv2ports::waveletLevelsOf(v, build::FftOrder), effect->waveletLevels);
  }
}

// One port set on a fresh instance; the effect's settings afterwards.
Settings afterSetting(uint32_t port, float value) {
  Connected lv2;
  lv2.controls[port] = value;
  lv2.instance->run(0);
  return settingsOf(lv2.effect());
}

TEST(PortMapping, ChoicesSelectTheRowTheirLabelNames) {
  for (uint32_t port : {kMethod, kWavelet, kOverlap}) {
    for (const lv2ports::ScalePoint& point : kPorts[port].scalePoints) {
      SCOPED_TRACE(point.label);
      EXPECT_EQ(afterSetting(port, point.value).texts[port], point.label);
    }
  }
  EXPECT_EQ(afterSetting(kLevelSense, 0.0f).texts[kLevelSense], "Off");
  EXPECT_EQ(afterSetting(kLevelSense, 1.0f).texts[kLevelSense], "On");
}

// Every setting a continuous parameter can take is itself a port value, and
// that port value gives exactly it.
TEST(PortMapping, ContinuousPortsGiveTheSettingTheyShow) {
  Connected lv2;
  for (float v : sweep()) {
    SCOPED_TRACE(v);
    const float multiplier = lv2ports::thresholdMultiplierOf(v);
    const float shape = lv2ports::thresholdShapeOf(v);
    lv2.controls[kThreshMult] = multiplier;
    lv2.controls[kRatio] = shape;
    lv2.instance->run(0);
    EXPECT_EQ(lv2.effect().thresholdMultiplier, multiplier);
    EXPECT_EQ(lv2.effect().thresholdShape, shape);
    if (::testing::Test::HasFailure()) return;
  }
  for (int32_t levels = 1; levels <= build::FftOrder; ++levels)
    EXPECT_EQ(afterSetting(kScale, static_cast<float>(levels)).levels, levels);
}

// Between the settings a parameter can take, a port value takes the nearest.
TEST(PortMapping, ValuesBetweenSettingsTakeTheNearest) {
  struct Case {
    uint32_t port;
    float value;
    float shape;
  };
  const Case cases[] = {
      {kRatio, 0.4f, 0.0f},   // nearer Shift than the smallest ratio, 1
      {kRatio, 0.5f, 0.0f},   // half way: the lower
      {kRatio, 0.6f, 1.0f},   //
      {kRatio, 15.9f, 16.0f},  // nearer Hard than the largest ratio
  };
  for (const Case& c : cases) EXPECT_EQ(afterSetting(c.port, c.value).shape, c.shape) << c.value;
  const float largestRatio = afterSetting(kRatio, 15.6f).shape;
  EXPECT_GT(largestRatio, 15.4f);
  EXPECT_LE(largestRatio, 15.5f);
  EXPECT_NEAR(afterSetting(kThreshMult, 3.14159f).multiplier, 3.14159f, 1e-6f);
}

TEST(PortMapping, GainsInDecibels) {
  struct Case {
    float decibels;
    float gain;
  };
  const Case exact[] = {
      {0.0f, 1.0f}, {lv2ports::kDecibelFloor, 0.0f}, {-6.0205999f, 0.5f}, {-20.0f, 0.1f},
      {-200.0f, 0.0f}, {12.0f, 1.0f},
  };
  for (const Case& c : exact) {
    EXPECT_EQ(afterSetting(kOriginal, c.decibels).original, c.gain) << c.decibels;
    EXPECT_EQ(afterSetting(kStochastic, c.decibels).stochastic, c.gain) << c.decibels;
  }
  // From about -8 dB up, every 32-bit gain has a dB value of its own; below,
  // a 32-bit dB value resolves a gain to 4e-7 of itself (a few of its steps).
  const uint32_t top = std::bit_cast<uint32_t>(1.0f);
  for (uint32_t bits = std::bit_cast<uint32_t>(0.4f); bits <= top; bits += 61) {
    const float gain = std::bit_cast<float>(bits);
    ASSERT_EQ(lv2ports::gainOfDecibels(lv2ports::decibelsOfGain(gain)), gain) << gain;
  }
  float worst = 0.0f;
  for (float gain = 0.4f; gain > 4e-5f; gain *= 0.99937f) {
    const float back = lv2ports::gainOfDecibels(lv2ports::decibelsOfGain(gain));
    worst = std::max(worst, std::abs(back - gain) / gain);
  }
  EXPECT_LT(worst, 5e-7f);
  EXPECT_EQ(lv2ports::decibelsOfGain(0.0f), lv2ports::kDecibelFloor);
  EXPECT_EQ(lv2ports::decibelsOfGain(1.0f), 0.0f);
}

// A VST 2 host's settings, the effect's port values read from them, and those
// applied to a fresh LV2 instance: the same settings. Random values for every
// parameter, and the band edges of the stepped ones.
TEST(PortMapping, EveryVst2SettingIsReachable) {
  test_support::NoiseSource random(13);
  std::vector<std::vector<std::pair<int32_t, float>>> cases;
  for (int n = 0; n < 300; ++n) {
    std::vector<std::pair<int32_t, float>> values;
    for (int32_t i = 0; i < kParameterCount; ++i) {
      float v = random.unit();
      // Gains: silence, full and values in between all occur.
      if (i >= 3 && i <= 5 && n % 3 != 0) v = n % 3 == 1 ? 0.0f : 1.0f;
      values.emplace_back(i, v);
    }
    cases.push_back(values);
  }
  // Each family and each spline order pair, under the Wavelet method.
  for (float family : {0.0f, 0.167f, 0.334f, 0.501f, 0.668f, 0.835f, 1.0f})
    for (float first : {0.1f, 0.2f, 0.3f, 0.55f, 0.99f})
      for (float second : {0.0f, 0.29f, 0.3f, 0.31f, 0.5f, 0.69999999f, 0.7f, 0.9f, 1.0f})
        cases.push_back({{9, 0.75f}, {10, family}, {12, first}, {13, second}});
  for (const auto& values : cases) {
    auto vst = vstEffect(values);
    const auto ports = PluginInstance::portValuesOf(*vst);
    Connected lv2;
    lv2.controls = ports;
    lv2.instance->run(0);
    SCOPED_TRACE(::testing::PrintToString(values));
    expectSameSettings(settingsOf(*vst), settingsOf(lv2.effect()), 5e-7f);
    if (::testing::Test::HasFailure()) return;
  }
}

// The bundle's presets give exactly the settings the preset table gives a VST 2
// effect, gains included.
TEST(PortMapping, PresetsGiveTheTablesSettings) {
  const std::vector<PresetPorts> list = presetPorts();
  std::size_t suiting = 0;
  for (const presets::Preset& preset : presets::allPresets())
    suiting += presets::suitsFrameSize(preset, build::FrameSize) ? 1 : 0;
  ASSERT_EQ(list.size(), suiting);
  ASSERT_GT(list.size(), 0u);
  for (const PresetPorts& ports : list) {
    SCOPED_TRACE(ports.key);
    const presets::Preset* preset = presets::findPreset(ports.key);
    ASSERT_NE(preset, nullptr);
    std::vector<std::pair<int32_t, float>> values;
    for (const presets::PresetSetting& setting : preset->settings)
      values.emplace_back(setting.index, setting.value);
    auto vst = vstEffect(values);
    Connected lv2;
    lv2.controls = ports.values;
    lv2.instance->run(0);
    expectSameSettings(settingsOf(*vst), settingsOf(lv2.effect()));
  }
}

}  // namespace
