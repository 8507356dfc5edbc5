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
#include "tests/support/heap_counter.h"
#include "tests/support/recording_host.h"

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

struct Setting {
  int32_t methodKind;
  int32_t overlapFactor;
  int32_t windowMode;
};

void PrintTo(const Setting& s, std::ostream* os) {
  *os << "method " << s.methodKind << ", overlap " << s.overlapFactor << ", window "
      << s.windowMode;
}

class AudioPathHeap : public ::testing::TestWithParam<Setting> {};

TEST_P(AudioPathHeap, NothingIsAllocatedOrReleased) {
  const Setting& s = GetParam();
  RecordingHost host;
  auto effect = std::make_unique<DecomposeEffect>(&RecordingHost::callback);
  effect->methodKind = s.methodKind;
  effect->overlapFactor = s.overlapFactor;
  effect->windowMode = s.windowMode;
  effect->originalGain = 0.5f;
  effect->deterministicGain = 1.0f;
  effect->stochasticGain = 1.0f;
  effect->thresholdShape = 4.0f;  // a ratio: the shapers run as well
  effect->waveletLevels = 5;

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
  const int32_t overlaps[][2] = {{1, kWindowNone},  {2, kWindowInput}, {2, kWindowOutput},
                                 {2, kWindowBoth},  {4, kWindowInput}, {4, kWindowOutput},
                                 {4, kWindowBoth}};
  std::vector<Setting> settings;
  for (const int32_t method : {kMethodCombined, kMethodFourier, kMethodWavelet})
    for (const auto& o : overlaps) settings.push_back({method, o[0], o[1]});
  return settings;
}

std::string settingName(const ::testing::TestParamInfo<Setting>& info) {
  static const char* const kMethods[] = {"Combined", "Fourier", "Wavelet"};
  static const char* const kWindows[] = {"", "", "In", "Out", "Both"};
  return std::string(kMethods[info.param.methodKind]) + "x" +
         std::to_string(info.param.overlapFactor) + kWindows[info.param.windowMode];
}

INSTANTIATE_TEST_SUITE_P(Settings, AudioPathHeap, ::testing::ValuesIn(allSettings()),
                         settingName);

}  // namespace
