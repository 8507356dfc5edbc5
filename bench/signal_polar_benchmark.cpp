// The polar conversions of one Fourier frame (one split into magnitudes and
// phases, two conversions back) over 513 and 2049 bins: the layer's vector code
// against a plain loop over sqrtf, atan2f, cosf and sinf. The baseline build of
// the vector code (what runs without AVX2) is measured too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "signal/polar_kernels.h"
#include "signal/signal_library.h"

namespace {

// Holds one frame of bins, drawn with the fixed seed 1 so that every benchmark and every run
// converts the same numbers; magnitudes and phases receive the split, and back receives each
// conversion back, all sized to the bin count.
struct Spectrum {
  explicit Spectrum(int bins) : values(bins), magnitudes(bins), phases(bins), back(bins) {
    std::mt19937 generator(1);
    std::normal_distribution<float> normal(0.0f, 10.0f);
    // The two normal draws in the braced list run left to right, so the real part always takes the
    // first draw and the imaginary part the second.
    for (SCplx& v : values) v = SCplx{normal(generator), normal(generator)};
  }
  std::vector<SCplx> values;
  std::vector<float> magnitudes;
  std::vector<float> phases;
  std::vector<SCplx> back;
};

// Shaped like a Fourier frame: one split, then two conversions back into the same buffer, the
// second overwriting the first, since only the cost is kept.
void BM_LayerPolarFrame(benchmark::State& state) {
  const int bins = static_cast<int>(state.range(0));
  Spectrum s(bins);
  for (auto _ : state) {
    nspcbCartToPolar(s.values.data(), s.magnitudes.data(), s.phases.data(), bins);
    nspcbPolarToCart(s.magnitudes.data(), s.phases.data(), s.back.data(), bins);
    nspcbPolarToCart(s.magnitudes.data(), s.phases.data(), s.back.data(), bins);
    benchmark::ClobberMemory();
  }
}

// The same three calls through the portable kernels, which do not depend on what the processor
// supports.
void BM_BaselineBuildPolarFrame(benchmark::State& state) {
  const int bins = static_cast<int>(state.range(0));
  Spectrum s(bins);
  for (auto _ : state) {
    signal_polar::cartToPolarPortable(s.values.data(), s.magnitudes.data(), s.phases.data(), bins);
    signal_polar::polarToCartPortable(s.magnitudes.data(), s.phases.data(), s.back.data(), bins);
    signal_polar::polarToCartPortable(s.magnitudes.data(), s.phases.data(), s.back.data(), bins);
    benchmark::ClobberMemory();
  }
}

// noinline keeps each plain loop a real call, so the compiler cannot merge it into the timed loop
// or share work between the two back conversions.
[[gnu::noinline]] void plainCartToPolar(const SCplx* source, float* magnitudes, float* phases, int n) {
  for (int i = 0; i < n; ++i) {
    // Computed straight from the definition, with no scaling: a bin of (3, 4) gives magnitude 5
    // and phase atan2(4, 3), about 0.927.
    magnitudes[i] = std::sqrt(source[i].re * source[i].re + source[i].im * source[i].im);
    phases[i] = std::atan2(source[i].im, source[i].re);
  }
}

[[gnu::noinline]] void plainPolarToCart(const float* magnitudes, const float* phases, SCplx* target, int n) {
  for (int i = 0; i < n; ++i) {
    // The inverse of the split: magnitude 5 at phase 0.927 gives back about (3, 4).
    target[i].re = magnitudes[i] * std::cos(phases[i]);
    target[i].im = magnitudes[i] * std::sin(phases[i]);
  }
}

void BM_PlainLoopPolarFrame(benchmark::State& state) {
  const int bins = static_cast<int>(state.range(0));
  Spectrum s(bins);
  for (auto _ : state) {
    plainCartToPolar(s.values.data(), s.magnitudes.data(), s.phases.data(), bins);
    plainPolarToCart(s.magnitudes.data(), s.phases.data(), s.back.data(), bins);
    plainPolarToCart(s.magnitudes.data(), s.phases.data(), s.back.data(), bins);
    benchmark::ClobberMemory();
  }
}

void BM_LayerCartToPolar(benchmark::State& state) {
  const int bins = static_cast<int>(state.range(0));
  Spectrum s(bins);
  for (auto _ : state) {
    nspcbCartToPolar(s.values.data(), s.magnitudes.data(), s.phases.data(), bins);
    benchmark::ClobberMemory();
  }
}

void BM_PlainLoopCartToPolar(benchmark::State& state) {
  const int bins = static_cast<int>(state.range(0));
  Spectrum s(bins);
  for (auto _ : state) {
    plainCartToPolar(s.values.data(), s.magnitudes.data(), s.phases.data(), bins);
    benchmark::ClobberMemory();
  }
}

void BM_LayerPolarToCart(benchmark::State& state) {
  const int bins = static_cast<int>(state.range(0));
  Spectrum s(bins);
  // Both polar-to-Cartesian benchmarks fill the magnitudes and phases once, untimed, with the same
  // plain loop, so they convert identical inputs.
  plainCartToPolar(s.values.data(), s.magnitudes.data(), s.phases.data(), bins);
  for (auto _ : state) {
    nspcbPolarToCart(s.magnitudes.data(), s.phases.data(), s.back.data(), bins);
    benchmark::ClobberMemory();
  }
}

void BM_PlainLoopPolarToCart(benchmark::State& state) {
  const int bins = static_cast<int>(state.range(0));
  Spectrum s(bins);
  plainCartToPolar(s.values.data(), s.magnitudes.data(), s.phases.data(), bins);
  for (auto _ : state) {
    plainPolarToCart(s.magnitudes.data(), s.phases.data(), s.back.data(), bins);
    benchmark::ClobberMemory();
  }
}

// 513 and 2049 are the bin counts of 1024- and 4096-sample real transforms, n / 2 + 1.
BENCHMARK(BM_LayerPolarFrame)->Arg(513)->Arg(2049);
BENCHMARK(BM_BaselineBuildPolarFrame)->Arg(513)->Arg(2049);
BENCHMARK(BM_PlainLoopPolarFrame)->Arg(513)->Arg(2049);
BENCHMARK(BM_LayerCartToPolar)->Arg(513)->Arg(2049);
BENCHMARK(BM_PlainLoopCartToPolar)->Arg(513)->Arg(2049);
BENCHMARK(BM_LayerPolarToCart)->Arg(513)->Arg(2049);
BENCHMARK(BM_PlainLoopPolarToCart)->Arg(513)->Arg(2049);

}  // namespace

BENCHMARK_MAIN();
