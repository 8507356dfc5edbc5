// The LV2 run takes nothing from the heap: not while it applies changed
// controls (every port, every cycle) and not at frame boundaries.
#include <gtest/gtest.h>

#include "tests/lv2/lv2_test_support.h"
#include "tests/support/heap_counter.h"

namespace {

using namespace lv2_test;

TEST(Lv2AudioPathHeap, RunAllocatesNothingWhileControlsChange) {
  Connected lv2;
  std::vector<float> left = testSignal(8 * kFrame, 1), right = testSignal(8 * kFrame, 2);
  lv2.instance->connect(lv2ports::kInputLeft, left.data());
  lv2.instance->connect(lv2ports::kInputRight, right.data());
  lv2.instance->connect(lv2ports::kOutputLeft, left.data());
  lv2.instance->connect(lv2ports::kOutputRight, right.data());
  lv2.instance->run(0);
  const HeapUse use = heapUseOf([&] {
    for (uint32_t cycle = 0; cycle < 8 * kFrame / 256; ++cycle) {
      // Step through every port's range, a different value each cycle.
      for (uint32_t i = 0; i < lv2ports::kControlCount; ++i) {
        const auto& port = kPorts[i];
        const float step = static_cast<float>((cycle * 7 + i) % 11) / 10.0f;
        lv2.controls[i] = port.minimum + step * (port.maximum - port.minimum);
      }
      lv2.instance->connect(lv2ports::kInputLeft, left.data() + cycle * 256);
      lv2.instance->connect(lv2ports::kInputRight, right.data() + cycle * 256);
      lv2.instance->connect(lv2ports::kOutputLeft, left.data() + cycle * 256);
      lv2.instance->connect(lv2ports::kOutputRight, right.data() + cycle * 256);
      lv2.instance->run(256);
    }
  });
  EXPECT_EQ(use.allocations, 0);
  EXPECT_EQ(use.releases, 0);
}

}  // namespace
