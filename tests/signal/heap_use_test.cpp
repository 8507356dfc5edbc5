// Every call the engine makes per frame takes nothing from the heap once the
// Fourier plans are prepared and the wavelet workspace attached; FFTW included
// (its input-keeping inverse plans would allocate on every run).
//
// The counting allocator (tests/support/heap_counter.cpp) replaces the global
// allocation functions; sanitizers bring their own, so this test is built without them.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <vector>

#include "signal/signal_library.h"
#include "tests/signal/signal_test_support.h"
#include "tests/support/heap_counter.h"

namespace {

// Runs work once under heapUseOf and keeps only the allocation count.
long allocationsDuring(const std::function<void()>& work) { return heapUseOf(work).allocations; }

}  // namespace

namespace {

// One named group of calls a frame makes; run gets the FFT order and three buffers, which it may
// overwrite.
struct FrameCalls {
  const char* name;
  std::function<void(int order, TestBuffer& a, TestBuffer& b, TestBuffer& c)> run;
};

// Checks the counter itself: one malloc must count as exactly one, so the zeros below mean nothing
// was allocated, not that nothing was counted.
TEST(SignalHeapUse, TheCounterSeesAnAllocation) {
  EXPECT_EQ(allocationsDuring([] {
              void* pointer = malloc(16);
              keepAllocation(pointer);
              free(pointer);
            }),
            1);
}

TEST(SignalHeapUse, NoCallOfAFrameAllocates) {
  const std::vector<FrameCalls> calls = {
      {"forward", [](int order, TestBuffer& a, TestBuffer& b, TestBuffer&) {
         nspsRealFftNip(a.data(), b.complex(), order, NSP_Forw);
       }},
      {"inverse", [](int order, TestBuffer& a, TestBuffer& b, TestBuffer&) {
         nspsCcsFftNip(b.complex(), a.data(), order, NSP_Inv);
         inverseRealFftConsuming(b.complex(), a.data(), order);
       }},
      {"polar", [](int order, TestBuffer& a, TestBuffer& b, TestBuffer& c) {
         // Half-spectrum size of a real transform: order 10 gives 1024 / 2 + 1 = 513 complex bins,
         // which fit in the n + 2 = 1026 floats of each buffer.
         const int bins = (1 << order) / 2 + 1;
         nspcbCartToPolar(b.complex(), a.data(), c.data(), bins);
         nspcbMag(b.complex(), c.data(), bins);
         nspcbPolarToCart(a.data(), c.data(), b.complex(), bins);
         // A stack array keeps the second target off the heap; only 8 bins are converted.
         SCplx second[8];
         polarPairToCartesian(a.data(), a.data(), c.data(), b.complex(), second, 8);
       }},
      {"vector", [](int order, TestBuffer& a, TestBuffer& b, TestBuffer&) {
         const int n = 1 << order;
         nspsbMpy2(a.data(), b.data(), n);
         nspsbAbs2(a.data(), b.data(), n);
         nspsbAdd2(a.data(), b.data(), n);
         nspsbCopy(a.data(), b.data(), n);
         (void)nspsMean(b.data(), n);
         (void)nspsMax(b.data(), n);
         nspsWinHann(b.data(), n);
       }},
  };
  for (int order : {10, 12}) {
    // Preparing the plans happens outside every counted region, so only the per-frame calls are
    // measured.
    ASSERT_TRUE(nspsFftPrepare(order));
    const std::size_t n = std::size_t{1} << order;
    for (std::size_t offset : {0u, 1u}) {  // aligned and unaligned FFTW plans
      // n + 2 floats hold the forward transform's n / 2 + 1 complex bins.
      TestBuffer a(n + 2, offset), b(n + 2, offset), c(n + 2, offset);
      const std::vector<float> noise = test_support::uniformNoise(n + 2, 800);
      for (std::size_t i = 0; i < n + 2; ++i) a[i] = b[i] = c[i] = noise[i];
      // Each group is counted on its own so a failure names it; the buffers are not refilled
      // between groups, so each group sees what the previous ones left.
      for (const FrameCalls& call : calls) {
        EXPECT_EQ(allocationsDuring([&] { call.run(order, a, b, c); }), 0)
            << call.name << " order " << order << " offset " << offset;
      }
    }
  }
}

TEST(SignalHeapUse, WaveletFramesDoNotAllocate) {
  const int order = 12;
  const std::size_t n = std::size_t{1} << order;
  // Workspace and output vectors are sized before any counting starts.
  std::vector<float> workspace(nspsWtWorkspaceLength(order)), coefficients(n), back(n);
  std::vector<float> frame = test_support::uniformNoise(n, 801);
  NSPWtState state{};
  nspsWtAttachWorkspace(&state, workspace.data(), static_cast<int>(workspace.size()));
  // Rows are {family, first parameter, second parameter}; zero where a family takes fewer.
  const int families[][3] = {{NSP_Haar, 0, 0}, {NSP_Daublet, 10, 0}, {NSP_Symmlet, 7, 0},
                             {NSP_Coiflet, 5, 0}, {NSP_Vaidyanathan, 0, 0},
                             {NSP_BSpline, 3, 9}, {NSP_BSplineDual, 2, 8}};
  for (const auto& f : families) {
    // nspWtFree is inside the counted region, so one state serves all seven families in turn, each
    // starting from a freed state.
    const long used = allocationsDuring([&] {
      nspsWtInit(f[1], f[2], order, order, &state, f[0]);
      nspsWtDecompose(&state, frame.data(), coefficients.data());
      nspsWtReconstruct(&state, coefficients.data(), back.data());
      nspWtFree(&state);
    });
    EXPECT_EQ(used, 0) << "family " << f[0];
  }
}

}  // namespace
