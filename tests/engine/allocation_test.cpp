// The audio path takes nothing from the heap: every allocation and release made
// while processBlock runs is counted, for every method and overlap setting, over
// blocks that cross frame boundaries.
//
// The counting replaces the global operator new and delete and the C allocator
// entry points, passing through to the C library's own allocator. Sanitizers
// bring allocators of their own, so this test is built without them.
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
#include "tests/support/recording_host.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

// A place for a debugger's breakpoint: its callers are the culprits.
[[gnu::noinline]] void heapUsedOnTheAudioPath() { asm volatile(""); }

inline void countAllocation() {
  if (counting.load(std::memory_order_relaxed)) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    heapUsedOnTheAudioPath();
  }
}
inline void countRelease(void* pointer) {
  if (pointer != nullptr && counting.load(std::memory_order_relaxed)) {
    releases.fetch_add(1, std::memory_order_relaxed);
    heapUsedOnTheAudioPath();
  }
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  countAllocation();
  if (size == 0) size = 1;
  void* p = alignment <= alignof(std::max_align_t) ? __libc_malloc(size)
                                                   : __libc_memalign(alignment, size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// The C allocator. The build hides symbols by default; these must be seen by the
// shared libraries (FFTW allocates through memalign).
#define VISIBLE __attribute__((visibility("default")))
extern "C" {
VISIBLE void* malloc(std::size_t size) {
  countAllocation();
  return __libc_malloc(size);
}
VISIBLE void* calloc(std::size_t count, std::size_t size) {
  countAllocation();
  return __libc_calloc(count, size);
}
VISIBLE void* realloc(void* pointer, std::size_t size) {
  countAllocation();
  return __libc_realloc(pointer, size);
}
VISIBLE void free(void* pointer) {
  countRelease(pointer);
  __libc_free(pointer);
}
VISIBLE void* memalign(std::size_t alignment, std::size_t size) {
  countAllocation();
  return __libc_memalign(alignment, size);
}
VISIBLE void* aligned_alloc(std::size_t alignment, std::size_t size) {
  countAllocation();
  return __libc_memalign(alignment, size);
}
VISIBLE int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  countAllocation();
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *result = p;
  return 0;
}
}

// The C++ allocator.
VISIBLE void* operator new(std::size_t size) { return allocateOrThrow(size, 0); }
VISIBLE void* operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
VISIBLE void* operator new(std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
VISIBLE void* operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
VISIBLE void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocateOrThrow(size, 0);
  } catch (...) {
    return nullptr;
  }
}
VISIBLE void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocateOrThrow(size, 0);
  } catch (...) {
    return nullptr;
  }
}
VISIBLE void operator delete(void* p) noexcept { free(p); }
VISIBLE void operator delete[](void* p) noexcept { free(p); }
VISIBLE void operator delete(void* p, std::size_t) noexcept { free(p); }
VISIBLE void operator delete[](void* p, std::size_t) noexcept { free(p); }
VISIBLE void operator delete(void* p, std::align_val_t) noexcept { free(p); }
VISIBLE void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
VISIBLE void operator delete(void* p, std::size_t, std::align_val_t) noexcept { free(p); }
VISIBLE void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { free(p); }

namespace {

using scheduler_test::kFrame;
using scheduler_test::noise;
using scheduler_test::Stereo;

struct HeapUse {
  long allocations;
  long releases;
};

template <typename Work>
HeapUse heapUseOf(Work&& work) {
  allocations = 0;
  releases = 0;
  counting = true;
  work();
  counting = false;
  return {allocations.load(), releases.load()};
}

// Without this the test would pass with the counters disconnected.
TEST(HeapCounting, SeesAllocationsOfBothAllocators) {
  const HeapUse cpp = heapUseOf([] { std::make_unique<std::vector<int>>(100).reset(); });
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
