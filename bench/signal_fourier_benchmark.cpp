// One forward and two inverse transforms (what the Fourier method does per
// channel and frame) through the signal layer, against the same transforms
// through raw FFTW plans in the same run; and what making the plans costs with
// FFTW_ESTIMATE against FFTW_MEASURE, which decided the planner flags.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdlib>

#include "signal/signal_library.h"

namespace {

float* alignedFloats(std::size_t count) {
  auto* p = static_cast<float*>(std::aligned_alloc(64, (count * sizeof(float) + 63) / 64 * 64));
  for (std::size_t i = 0; i < count; ++i) p[i] = std::sin(0.01f * static_cast<float>(i));
  return p;
}

struct Buffers {
  explicit Buffers(int order)
      : n(1 << order),
        frame(alignedFloats(static_cast<std::size_t>(n))),
        spectrum(alignedFloats(static_cast<std::size_t>(n + 2))),
        first(alignedFloats(static_cast<std::size_t>(n))),
        second(alignedFloats(static_cast<std::size_t>(n))) {}
  ~Buffers() {
    std::free(frame);
    std::free(spectrum);
    std::free(first);
    std::free(second);
  }
  int n;
  float* frame;
  float* spectrum;
  float* first;
  float* second;
};

void BM_LayerForwardAndTwoInverse(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  nspsFftPrepare(order);
  Buffers b(order);
  auto* spectrum = reinterpret_cast<SCplx*>(b.spectrum);
  for (auto _ : state) {
    nspsRealFftNip(b.frame, spectrum, order, NSP_Forw);
    nspsCcsFftNip(spectrum, b.first, order, NSP_Inv);
    nspsCcsFftNip(spectrum, b.second, order, NSP_Inv);
    benchmark::ClobberMemory();
  }
}

struct RawPlans {
  RawPlans(unsigned flags, unsigned inverseInput, Buffers& b) {
    auto* spectrum = reinterpret_cast<fftwf_complex*>(b.spectrum);
    forward = fftwf_plan_dft_r2c_1d(b.n, b.frame, spectrum, flags | FFTW_PRESERVE_INPUT);
    inverse = fftwf_plan_dft_c2r_1d(b.n, spectrum, b.first, flags | inverseInput);
  }
  ~RawPlans() {
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
  }
  fftwf_plan forward;
  fftwf_plan inverse;
};

// The same three transforms straight through FFTW. `kScaled` adds the division by
// N that the layer's inverse makes (numpy.fft.irfft's scaling). kInverseInput:
// FFTW_DESTROY_INPUT runs the inverse on the spectrum itself, overwriting it
// (the layer copies it first so that it stays as it was); FFTW_PRESERVE_INPUT
// keeps it, but FFTW then takes a heap buffer on every run.
template <unsigned kFlags, unsigned kInverseInput, bool kScaled>
void BM_RawFftwForwardAndTwoInverse(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  Buffers b(order);
  RawPlans plans(kFlags, kInverseInput, b);  // FFTW_MEASURE overwrites the arrays while planning
  for (int i = 0; i < b.n; ++i) b.frame[i] = std::sin(0.01f * static_cast<float>(i));
  auto* spectrum = reinterpret_cast<fftwf_complex*>(b.spectrum);
  const float scale = 1.0f / static_cast<float>(b.n);
  for (auto _ : state) {
    fftwf_execute_dft_r2c(plans.forward, b.frame, spectrum);
    fftwf_execute_dft_c2r(plans.inverse, spectrum, b.first);
    fftwf_execute_dft_c2r(plans.inverse, spectrum, b.second);
    if (kScaled) {
      for (int i = 0; i < b.n; ++i) b.first[i] *= scale;
      for (int i = 0; i < b.n; ++i) b.second[i] *= scale;
    }
    benchmark::ClobberMemory();
  }
}

// Making the layer's four plans of one order (aligned and unaligned, forward and
// inverse) from scratch, as the first effect constructed in a process does.
template <unsigned kFlags>
void BM_MakePlans(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  Buffers b(order);
  auto* spectrum = reinterpret_cast<fftwf_complex*>(b.spectrum);
  const unsigned forward = kFlags | FFTW_PRESERVE_INPUT;
  const unsigned inverse = kFlags | FFTW_DESTROY_INPUT;
  for (auto _ : state) {
    fftwf_forget_wisdom();
    fftwf_plan plans[4] = {
        fftwf_plan_dft_r2c_1d(b.n, b.frame, spectrum, forward),
        fftwf_plan_dft_r2c_1d(b.n, b.frame, spectrum, forward | FFTW_UNALIGNED),
        fftwf_plan_dft_c2r_1d(b.n, spectrum, b.first, inverse),
        fftwf_plan_dft_c2r_1d(b.n, spectrum, b.first, inverse | FFTW_UNALIGNED),
    };
    for (fftwf_plan p : plans) fftwf_destroy_plan(p);
  }
}

BENCHMARK(BM_LayerForwardAndTwoInverse)->Arg(10)->Arg(12);
BENCHMARK_TEMPLATE(BM_RawFftwForwardAndTwoInverse, FFTW_ESTIMATE, FFTW_DESTROY_INPUT, false)->Arg(10)->Arg(12);
BENCHMARK_TEMPLATE(BM_RawFftwForwardAndTwoInverse, FFTW_ESTIMATE, FFTW_DESTROY_INPUT, true)->Arg(10)->Arg(12);
BENCHMARK_TEMPLATE(BM_RawFftwForwardAndTwoInverse, FFTW_ESTIMATE, FFTW_PRESERVE_INPUT, true)->Arg(10)->Arg(12);
BENCHMARK_TEMPLATE(BM_RawFftwForwardAndTwoInverse, FFTW_MEASURE, FFTW_DESTROY_INPUT, true)->Arg(10)->Arg(12);
BENCHMARK_TEMPLATE(BM_RawFftwForwardAndTwoInverse, FFTW_PATIENT, FFTW_DESTROY_INPUT, true)->Arg(10)->Arg(12);
BENCHMARK_TEMPLATE(BM_MakePlans, FFTW_ESTIMATE)->Arg(10)->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MakePlans, FFTW_MEASURE)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
