// The instance as hosts drive it: the same samples as the VST 2 entry for the
// same settings, parameters that depend on others, and hosts that connect
// late, send NaN, or run odd and empty blocks.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/lv2/lv2_test_support.h"

namespace {

using test_support::makeEffect;

using namespace lv2_test;

struct SameSettings {
  const char* name;
  std::vector<std::pair<int32_t, float>> vst;        // normalised, in index order
  std::vector<std::pair<uint32_t, float>> lv2;       // port values
};

// The VST 2 host's values and the port values a person would pick for the same
// settings, written out independently of the wrapper's conversion.
std::vector<SameSettings> sameSettingsCases() {
  const float ratioHalf = lv2ports::thresholdShapeOf(0.5f);
  return {
      {"frame_preserving", {{3, 1.0f}}, {{kOriginal, 0.0f}}},
      {"fourier_4ip",
       {{0, 0.3f}, {1, 0.3f}, {4, 1.0f}, {9, 0.5f}, {11, 0.65f}},
       {{kDThreshold, 0.3f}, {kSThreshold, 0.3f}, {kDeterministic, 0.0f}, {kMethod, 1},
        {kOverlap, 4}}},
      {"wavelet_daub4_2op_ratio",
       {{0, 0.2f}, {1, 0.4f}, {2, 0.5f}, {5, 0.5f}, {6, 0.5f}, {7, 0.5f}, {8, 0.0f}, {9, 0.75f},
        {10, 0.835f}, {11, 0.33f}, {12, 0.4f}},
       {{kDThreshold, 0.2f}, {kSThreshold, 0.4f}, {kThreshMult, 2.5f}, {kStochastic, -6.0205999f},
        {kScale, static_cast<float>(build::FftOrder / 2)}, {kRatio, ratioHalf}, {kLevelSense, 0},
        {kMethod, 2}, {kWavelet, 1}, {kOverlap, 2}, {kParam1, 4}}},
      {"combined_spline_2both",
       {{0, 0.3f}, {1, 0.3f}, {3, 0.5f}, {4, 1.0f}, {5, 1.0f}, {10, 0.167f}, {11, 0.49f},
        {12, 0.2f}, {13, 0.6f}},
       {{kDThreshold, 0.3f}, {kSThreshold, 0.3f}, {kOriginal, -6.0205999f}, {kDeterministic, 0},
        {kStochastic, 0}, {kWavelet, 5}, {kOverlap, 3}, {kParam1, 2}, {kParam2, 6}}},
  };
}

class SameSamples : public ::testing::TestWithParam<SameSettings> {};

TEST_P(SameSamples, AsTheVst2Entry) {
  const SameSettings& c = GetParam();
  const std::size_t n = 6 * kFrame + 333;
  std::vector<float> left = testSignal(n, 1), right = testSignal(n, 2);

  auto vst = vstEffect(c.vst);
  EffectRecord* record = vst->effectRecord();
  record->dispatchEntry(record, 12, 0, 1, nullptr, 0.0f);
  std::vector<float> vstLeft(n), vstRight(n);
  for (std::size_t t = 0; t < n; t += 512) {
    const auto count = static_cast<int32_t>(std::min<std::size_t>(512, n - t));
    float* in[2] = {left.data() + t, right.data() + t};
    float* out[2] = {vstLeft.data() + t, vstRight.data() + t};
    record->processBlockEntry(record, in, out, count);
  }

  Connected lv2;
  for (const auto& [port, value] : c.lv2) lv2.controls[port] = value;
  lv2.process(left, right, {1, 700, 63, 4096, 2, 511});
  EXPECT_EQ(lv2.latency, static_cast<float>(kFrame));
  expectSameSettings(settingsOf(*vst), settingsOf(lv2.effect()));
  EXPECT_TRUE(sameBits(vstLeft, left));
  EXPECT_TRUE(sameBits(vstRight, right));
}

INSTANTIATE_TEST_SUITE_P(Settings, SameSamples, ::testing::ValuesIn(sameSettingsCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Instance, FramePreservingSettingsDelayByOneFrame) {
  const std::size_t n = 3 * kFrame + 17;
  const std::vector<float> left = testSignal(n, 3), right = testSignal(n, 4);
  std::vector<float> outLeft = left, outRight = right;
  Connected lv2;
  lv2.controls[kOriginal] = 0.0f;
  lv2.process(outLeft, outRight, {257});
  for (std::size_t t = 0; t < n; ++t) {
    const float wantLeft = t < kFrame ? 0.0f : left[t - kFrame];
    const float wantRight = t < kFrame ? 0.0f : right[t - kFrame];
    ASSERT_EQ(outLeft[t], wantLeft) << t;
    ASSERT_EQ(outRight[t], wantRight) << t;
  }
}

// What the effect re-applies by itself must end where the ports say: a host
// cannot hear of it.
TEST(Instance, DependentParametersFollowTheirPorts) {
  Connected lv2;
  // An order set while the family has none, then a family that has them.
  lv2.controls[kParam1] = 4;
  lv2.instance->run(0);
  EXPECT_EQ(lv2.effect().waveletParam1, 0);
  lv2.controls[kWavelet] = 1;  // Daub
  lv2.instance->run(0);
  EXPECT_EQ(lv2.effect().waveletParam1, 4);
  EXPECT_EQ(settingsOf(lv2.effect()).texts[kParam1], "      4");

  // Orders set under Fourier, then a method that uses them.
  lv2.controls[kMethod] = 1;
  lv2.controls[kWavelet] = 5;  // Spline
  lv2.instance->run(0);
  lv2.controls[kParam1] = 3;
  lv2.controls[kParam2] = 7;
  lv2.instance->run(0);
  EXPECT_EQ(settingsOf(lv2.effect()).texts[kParam2], "NA");
  lv2.controls[kMethod] = 2;
  lv2.instance->run(0);
  EXPECT_EQ(lv2.effect().waveletParam1, 3);
  EXPECT_EQ(lv2.effect().waveletParam2, 7);

  // A Combined frame shrinks with Shift and leaves Ratio there; another
  // method takes the port's shape again.
  lv2.controls[kRatio] = 16.0f;
  lv2.controls[kMethod] = 0;
  std::vector<float> left = testSignal(kFrame + 1, 5), right = testSignal(kFrame + 1, 6);
  lv2.process(left, right, {512});
  EXPECT_EQ(lv2.effect().thresholdShape, 0.0f);
  lv2.controls[kMethod] = 1;
  lv2.instance->run(0);
  EXPECT_EQ(lv2.effect().thresholdShape, 16.0f);
}

// Several changes in one cycle go in index order, as a host restoring a VST 2
// project sets them: the family before the order it selects.
TEST(Instance, ChangesInOneCycleApplyInIndexOrder) {
  Connected lv2;
  lv2.instance->run(0);
  lv2.controls[kParam1] = 9;
  lv2.controls[kWavelet] = 1;  // Daub
  lv2.controls[kThreshMult] = 10.0f;
  lv2.controls[kDThreshold] = 0.5f;
  lv2.instance->run(0);
  auto vst = vstEffect({{0, 0.5f}, {2, 1.0f}, {10, 0.835f}, {12, 0.9f}});
  expectSameSettings(settingsOf(*vst), settingsOf(lv2.effect()));
  EXPECT_EQ(lv2.effect().deterministicThreshold, 5.0f);
}

// A host that connects no control, or connects one late, or sends NaN or an
// infinity: a defined setting every time.
TEST(BadHost, UnconnectedControlsReadTheirDefaultsWhichAreTheEffects) {
  auto lv2 = PluginInstance::create();
  float latency = 0.0f;
  lv2->connect(lv2ports::kLatencyPort, &latency);
  lv2->run(0);
  EXPECT_EQ(latency, static_cast<float>(kFrame));
  auto fresh = makeEffect(nullptr);
  expectSameSettings(settingsOf(*fresh), settingsOf(lv2->effect()));

  // Connected late: the next cycle takes the value.
  float method = 1.0f;
  lv2->connect(kMethod, &method);
  lv2->run(0);
  EXPECT_EQ(lv2->effect().methodKind, kMethodFourier);
  // Disconnected again: the default once more.
  lv2->connect(kMethod, nullptr);
  lv2->run(0);
  EXPECT_EQ(lv2->effect().methodKind, kMethodCombined);
}

TEST(BadHost, NanKeepsTheLastValueAndInfinitiesClamp) {
  const float nan = test_support::kNaN;
  const float inf = test_support::kInfinity;
  Connected lv2;
  for (float& control : lv2.controls) control = nan;
  lv2.instance->run(0);
  auto fresh = makeEffect(nullptr);
  expectSameSettings(settingsOf(*fresh), settingsOf(lv2.effect()));

  lv2.controls = {};
  lv2.controls[kMethod] = 2;
  lv2.controls[kOriginal] = -3.0f;
  lv2.instance->run(0);
  const Settings before = settingsOf(lv2.effect());
  for (float& control : lv2.controls) control = nan;
  lv2.instance->run(0);
  expectSameSettings(before, settingsOf(lv2.effect()));

  struct Case {
    uint32_t port;
    float value;
    std::string text;
  };
  const Case clamped[] = {
      {kOriginal, inf, "0.000000"}, {kOriginal, -inf, "  -oo   "}, {kMethod, inf, "Wavelet"},
      {kMethod, -inf, "Combined"},  {kOverlap, 1e30f, "(4) both"}, {kRatio, inf, "Hard"},
      {kRatio, -inf, "Shift"},      {kLevelSense, inf, "On"},       {kLevelSense, -inf, "Off"},
      {kScale, -inf, "      1"},    {kThreshMult, inf, "10.00000"}, {kMethod, 1.4f, "Fourier"},
  };
  for (const Case& c : clamped) {
    Connected one;
    one.controls[c.port] = c.value;
    one.instance->run(0);
    EXPECT_EQ(settingsOf(one.effect()).texts[c.port], c.text) << c.port << " " << c.value;
  }
}

// Block sizes change nothing, an empty block does nothing but apply the controls.
TEST(BadHost, EmptyAndOddBlocksGiveTheSameSamples) {
  const std::size_t n = 4 * kFrame + 5;
  const std::vector<float> left = testSignal(n, 7), right = testSignal(n, 8);
  std::vector<std::vector<float>> outputs;
  for (const std::vector<uint32_t>& blocks :
       std::vector<std::vector<uint32_t>>{{static_cast<uint32_t>(n)}, {1}, {0, 3, 0, 1021},
                                          {kFrame + 1, 7}}) {
    std::vector<float> l = left, r = right;
    Connected lv2;
    lv2.controls[kOriginal] = -1.0f;
    lv2.controls[kStochastic] = 0.0f;
    lv2.controls[kMethod] = 1;
    lv2.controls[kOverlap] = 5;
    lv2.process(l, r, blocks);
    outputs.push_back(l);
    outputs.push_back(r);
  }
  for (std::size_t i = 2; i < outputs.size(); ++i) EXPECT_TRUE(sameBits(outputs[i], outputs[i % 2]));
}

TEST(BadHost, UnconnectedAudioIsSilenceInAndNothingOut) {
  Connected lv2;
  lv2.controls[kOriginal] = 0.0f;
  std::vector<float> out(2 * kFrame, 7.0f);
  // No inputs: silence goes in and, a frame later, comes out.
  lv2.instance->connect(lv2ports::kOutputLeft, out.data());
  lv2.instance->run(static_cast<uint32_t>(out.size()));
  for (float sample : out) ASSERT_EQ(sample, 0.0f);
  // No outputs: nothing is written anywhere.
  std::vector<float> in = testSignal(kFrame, 9);
  lv2.instance->connect(lv2ports::kInputLeft, in.data());
  lv2.instance->connect(lv2ports::kInputRight, in.data());
  lv2.instance->connect(lv2ports::kOutputLeft, nullptr);
  lv2.instance->run(kFrame);
  // A port index the effect does not have is ignored.
  lv2.instance->connect(lv2ports::kPortCount, out.data());
  lv2.instance->connect(1000, out.data());
  lv2.instance->run(1);
  SUCCEED();
}

}  // namespace
