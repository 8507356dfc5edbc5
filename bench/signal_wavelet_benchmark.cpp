// One wavelet frame of 4096 samples: set-up, decomposition, reconstruction and
// release, for every family at the deepest level count (where the long filters
// wrap around the short signals of the last levels many times) and the cases
// measured before. scripts/compare_wavelet_speed.py runs this program and times
// the same cases with PyWavelets (wavedec + waverec) in one run, for the ratios.
//
// Next to them, the floor of the longest filter: Coifman 5 at every level of a
// 4096- and a 1024-sample frame (BM_WaveletFrame1024 for the short frame), and
// as many multiplications-then-additions as those transforms make, at the
// machine's full vector width with nothing else to do (BM_MultiplyThenAdd).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "signal/signal_library.h"

namespace {

constexpr int kOrder = 12;
constexpr int kShortOrder = 10;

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

void waveletFrame(benchmark::State& state, WaveletCase c, int order) {
  const int n = 1 << order;
  std::vector<float> workspace(nspsWtWorkspaceLength(order)), frame(n), coefficients(n), back(n);
  std::mt19937 generator(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (float& x : frame) x = uniform(generator);
  NSPWtState wavelet{};
  nspsWtAttachWorkspace(&wavelet, workspace.data(), static_cast<int>(workspace.size()));
  for (auto _ : state) {
    nspsWtInit(c.param1, c.param2, order, c.levels, &wavelet, c.family);
    nspsWtDecompose(&wavelet, frame.data(), coefficients.data());
    nspsWtReconstruct(&wavelet, coefficients.data(), back.data());
    nspWtFree(&wavelet);
    benchmark::ClobberMemory();
  }
}

// Each output of every level sums all 30 taps: per level, half as many
// approximation and detail outputs as inputs, and as many outputs as inputs when
// rebuilding; over the levels, (n - 1) of each kind of output per direction.
constexpr long coifman5MultiplyAdds(int order) { return 2L * 2 * 30 * ((1L << order) - 1); }

// `count` lanes of multiply-then-add (never fused, as in the transforms) over
// inputs that stay in the first-level cache, 16 lanes at a time, eight
// independent sums so that the additions' latency is hidden.
typedef float Lanes16 __attribute__((vector_size(64)));

[[gnu::target("avx512f,prefer-vector-width=512")]] float multiplyThenAdd(const float* x, long count) {
  Lanes16 sums[8] = {};
  const float w = 0.5f;
  long done = 0;
  for (int i = 0; done < count; i = (i + 8) % 256, done += 8 * 16) {
    for (int u = 0; u < 8; ++u) {
      Lanes16 v;
      __builtin_memcpy(&v, x + 16 * (i + u), sizeof v);
      sums[u] = sums[u] + w * v;
    }
  }
  float total = 0.0f;
  for (const Lanes16& s : sums) total += s[0];
  return total;
}

void multiplyThenAddFloor(benchmark::State& state, int order) {
  if (!__builtin_cpu_supports("avx512f")) {
    state.SkipWithError("this processor has no AVX-512");
    return;
  }
  std::vector<float> x(16 * 264, 0.25f);
  const long count = coifman5MultiplyAdds(order);
  for (auto _ : state) benchmark::DoNotOptimize(multiplyThenAdd(x.data(), count));
  state.counters["multiply_adds"] = static_cast<double>(count);
}

const bool registered = [] {
  for (const WaveletCase& c : kCases) {
    const std::string name = std::string("BM_WaveletFrame/") + c.name + "/" + std::to_string(c.levels);
    benchmark::RegisterBenchmark(name.c_str(), waveletFrame, c, kOrder);
  }
  const WaveletCase coifman5 = {"coif5", NSP_Coiflet, 5, 0, kShortOrder};
  benchmark::RegisterBenchmark("BM_WaveletFrame1024/coif5/10", waveletFrame, coifman5, kShortOrder);
  benchmark::RegisterBenchmark("BM_MultiplyThenAdd/coif5/12", multiplyThenAddFloor, kOrder);
  benchmark::RegisterBenchmark("BM_MultiplyThenAdd1024/coif5/10", multiplyThenAddFloor, kShortOrder);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
