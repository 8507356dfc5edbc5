// The audio path takes nothing from the heap: every allocation and release made
// while processBlock runs is counted, for every method and overlap setting, over
// blocks that cross frame boundaries.
//
// The counting allocator (tests/support/heap_counter.cpp) replaces the global
// allocation functions; sanitizers bring their own, so this test is built without them.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/decompose_effect.h"
#include "tests/engine/scheduler_signals.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/heap_counter.h"

namespace {

using scheduler_test::kFrame;
using scheduler_test::noise;
using scheduler_test::Stereo;

// Without this the test would pass with the counters disconnected.
TEST(HeapCounting, SeesAllocationsOfBothAllocators) {
  const HeapUse cpp = heapUseOf([] {
    auto vector = std::make_unique<std::vector<int>>(100);
    keepAllocation(vector.get());
    keepAllocation(vector->data());
  });
  EXPECT_GE(cpp.allocations, 2);
  EXPECT_GE(cpp.releases, 2);
  const HeapUse c = heapUseOf([] {
    void* volatile p = std::malloc(64);
    std::free(p);
  });
  EXPECT_EQ(c.allocations, 1);
  EXPECT_EQ(c.releases, 1);
}

// A method and an overlap, chosen as a host chooses them, with the texts the
// host then shows.
struct Setting {
  const char* method;
  float methodValue;
  const char* overlap;
  float overlapValue;
  const char* overlapInName;
};

void PrintTo(const Setting& s, std::ostream* os) { *os << s.method << ", overlap " << s.overlap; }

class AudioPathHeap : public ::testing::TestWithParam<Setting> {};

TEST_P(AudioPathHeap, NothingIsAllocatedOrReleased) {
  const Setting& s = GetParam();
  test_support::EffectUnderTest fixture;
  DecomposeEffect* effect = &fixture.effect;
  fixture.set(presets::kMethod, s.methodValue);
  fixture.set(presets::kOverlap, s.overlapValue);
  fixture.set(presets::kOriginal, 0.5f);
  fixture.set(presets::kDeterministic, 1.0f);
  fixture.set(presets::kStochastic, 1.0f);
  fixture.set(presets::kRatio, 0.5f);  // a ratio (about 4.9): the shapers run as well
  fixture.set(presets::kScale, 0.45f);  // several wavelet levels
  ASSERT_EQ(test_support::shownText(*effect, presets::kMethod), s.method);
  ASSERT_EQ(test_support::shownText(*effect, presets::kOverlap), s.overlap);

  // Noise with a few sinusoids in it, so the peak picker finds work.
  Stereo x = noise(3 * kFrame, 101);
  for (std::size_t t = 0; t < x.size(); ++t) {
    const float phase = static_cast<float>(t);
    x.left[t] += std::sin(0.031f * phase) + 0.5f * std::sin(0.2f * phase);
    x.right[t] += std::sin(0.07f * phase);
  }
  Stereo y(x.size());
  const std::size_t kBlock = 500;  // no divisor of the frame: boundaries fall anywhere

  // From the very first call: lazy set-up on the first frame would be a fault too.
  const HeapUse use = heapUseOf([&] {
    for (std::size_t t = 0; t < x.size(); t += kBlock) {
      const int32_t n = static_cast<int32_t>(std::min(kBlock, x.size() - t));
      float* inputs[2] = {x.left.data() + t, x.right.data() + t};
      float* outputs[2] = {y.left.data() + t, y.right.data() + t};
      effect->processBlock(inputs, outputs, n);
    }
  });
  EXPECT_EQ(use.allocations, 0);
  EXPECT_EQ(use.releases, 0);

  // The one-pass mixes of the parts (three lanes, as the stems take them): room
  // is made beforehand, and nothing is taken while they render.
  ASSERT_TRUE(effect->preparePartLanes(3));
  const part_lanes::LaneGains gains[3] = {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
  Stereo lanes[3] = {Stereo(x.size()), Stereo(x.size()), Stereo(x.size())};
  const HeapUse laneUse = heapUseOf([&] {
    for (std::size_t t = 0; t < x.size(); t += kBlock) {
      const int32_t n = static_cast<int32_t>(std::min(kBlock, x.size() - t));
      float* inputs[2] = {x.left.data() + t, x.right.data() + t};
      float* laneOutputs[3][2];
      float** outputs[3];
      for (int l = 0; l < 3; ++l) {
        laneOutputs[l][0] = lanes[l].left.data() + t;
        laneOutputs[l][1] = lanes[l].right.data() + t;
        outputs[l] = laneOutputs[l];
      }
      effect->processPartLanes(inputs, outputs, gains, n);
    }
  });
  EXPECT_EQ(laneUse.allocations, 0) << "part lanes";
  EXPECT_EQ(laneUse.releases, 0) << "part lanes";
}

std::vector<Setting> allSettings() {
  using namespace test_support::choice;
  const std::pair<const char*, float> methods[] = {
      {"Combined", kCombined}, {"Fourier", kFourier}, {"Wavelet", kWavelet}};
  const struct {
    const char* text;
    float value;
    const char* inName;
  } overlaps[] = {{"off", kOverlapOff, "x1"},           {"(2) ip", kOverlap2Input, "x2In"},
                  {"(2) op", kOverlap2Output, "x2Out"}, {"(2) both", kOverlap2Both, "x2Both"},
                  {"(4) ip", kOverlap4Input, "x4In"},   {"(4) op", kOverlap4Output, "x4Out"},
                  {"(4) both", kOverlap4Both, "x4Both"}};
  std::vector<Setting> settings;
  for (const auto& [method, methodValue] : methods)
    for (const auto& o : overlaps) settings.push_back({method, methodValue, o.text, o.value, o.inName});
  return settings;
}

INSTANTIATE_TEST_SUITE_P(Settings, AudioPathHeap, ::testing::ValuesIn(allSettings()),
                         [](const auto& info) {
                           return std::string(info.param.method) + info.param.overlapInName;
                         });

}  // namespace
