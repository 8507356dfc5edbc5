// One wavelet frame of 4096 samples: set-up, decomposition, reconstruction and
// release, for every family at the deepest level count (where the long filters
// wrap around the short signals of the last levels many times) and the cases
// measured before. scripts/compare_wavelet_speed.py runs this program and times
// the same cases with PyWavelets (wavedec + waverec) in one run, for the ratios.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "signal/signal_library.h"

namespace {

constexpr int kOrder = 12;

struct WaveletCase {
  const char* name;  // PyWavelets' name of the bank, as the comparison script expects
  int family;
  int param1;
  int param2;
  int levels;
};

constexpr WaveletCase kCases[] = {
    {"haar", NSP_Haar, 0, 0, 1},          {"haar", NSP_Haar, 0, 0, 12},
    {"db10", NSP_Daublet, 10, 0, 12},     {"sym7", NSP_Symmlet, 7, 0, 12},
    {"coif5", NSP_Coiflet, 5, 0, 12},     {"vaid", NSP_Vaidyanathan, 0, 0, 12},
    {"bior3.9", NSP_BSpline, 3, 9, 6},    {"bior3.9", NSP_BSpline, 3, 9, 12},
    {"rbio3.9", NSP_BSplineDual, 3, 9, 12},
};

void waveletFrame(benchmark::State& state, WaveletCase c) {
  const int n = 1 << kOrder;
  std::vector<float> workspace(n), frame(n), coefficients(n), back(n);
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (float& x : frame) x = uniform(generator);
  NSPWtState wavelet{};
  nspsWtAttachWorkspace(&wavelet, workspace.data(), n);
  for (auto _ : state) {
    nspsWtInit(c.param1, c.param2, kOrder, c.levels, &wavelet, c.family);
    nspsWtDecompose(&wavelet, frame.data(), coefficients.data());
    nspsWtReconstruct(&wavelet, coefficients.data(), back.data());
    nspWtFree(&wavelet);
    benchmark::ClobberMemory();
  }
}

const bool registered = [] {
  for (const WaveletCase& c : kCases) {
    const std::string name = std::string("BM_WaveletFrame/") + c.name + "/" + std::to_string(c.levels);
    benchmark::RegisterBenchmark(name.c_str(), waveletFrame, c);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
