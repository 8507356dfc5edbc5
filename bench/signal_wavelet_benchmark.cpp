// One wavelet frame of 4096 samples: set-up, decomposition, reconstruction and
// release, for the three cases that scripts/compare_wavelet_speed.py also times
// with PyWavelets (wavedec + waverec). Run that script for the ratios.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "signal/signal_library.h"

namespace {

constexpr int kOrder = 12;

// family, param1, param2, levels
template <int kFamily, int kParam1, int kParam2, int kLevels>
void BM_WaveletFrame(benchmark::State& state) {
  const int n = 1 << kOrder;
  std::vector<float> workspace(n), frame(n), coefficients(n), back(n);
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (float& x : frame) x = uniform(generator);
  NSPWtState wavelet{};
  nspsWtAttachWorkspace(&wavelet, workspace.data(), n);
  for (auto _ : state) {
    nspsWtInit(kParam1, kParam2, kOrder, kLevels, &wavelet, kFamily);
    nspsWtDecompose(&wavelet, frame.data(), coefficients.data());
    nspsWtReconstruct(&wavelet, coefficients.data(), back.data());
    nspWtFree(&wavelet);
    benchmark::ClobberMemory();
  }
}

BENCHMARK_TEMPLATE(BM_WaveletFrame, NSP_Haar, 0, 0, 1)->Name("BM_WaveletFrame/haar/1");
BENCHMARK_TEMPLATE(BM_WaveletFrame, NSP_Daublet, 10, 0, 12)->Name("BM_WaveletFrame/db10/12");
BENCHMARK_TEMPLATE(BM_WaveletFrame, NSP_BSpline, 3, 9, 6)->Name("BM_WaveletFrame/bior3.9/6");

}  // namespace

BENCHMARK_MAIN();
