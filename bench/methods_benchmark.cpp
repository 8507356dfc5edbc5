// The cost of decomposing one frame of one channel with each method, next to
// the cost of the Fourier transforms a frame needs at least (one forward and two
// inverse, through the layer and straight through FFTW), so that each method can
// be read as a multiple of its transforms.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/aligned_buffer.h"
#include "engine/decompose_effect.h"

namespace {

intptr_t quietHost(EffectRecord*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

constexpr int32_t kN = build::FrameSize;

// Noise with a few partials, so that every method has peaks and a floor to split.
struct Frames {
  AlignedBuffer signal{static_cast<std::size_t>(kN)};
  AlignedBuffer derivative{static_cast<std::size_t>(kN)};
  Frames() {
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    float previous = 0.0f;
    for (int32_t n = 0; n < kN; ++n) {
      const double t = n;
      signal[n] = noise(random) + static_cast<float>(0.5 * std::sin(0.0314 * t) +
                                                     0.25 * std::sin(0.2 * t) +
                                                     0.1 * std::sin(1.1 * t));
      derivative[n] = (signal[n] - previous) * 44100.0f;
      previous = signal[n];
    }
  }
};

const Frames& frames() {
  static const Frames f;
  return f;
}

enum Method : int32_t { kFourier, kWavelet, kCombined };
enum Family : int32_t { kHaar1, kCoifman5Deep };

// A busy setting: level sensing, a ratio shape (the helper on every value on the
// wrong side), both windows, every part in the mix.
std::unique_ptr<DecomposeEffect> makeEffect(int32_t family) {
  auto effect = std::make_unique<DecomposeEffect>(&quietHost);
  effect->deterministicThreshold = 0.4f;
  effect->stochasticThreshold = 0.2f;
  effect->thresholdShape = 4.5f;
  effect->levelSense = 1.0f;
  effect->windowMode = kWindowBoth;
  effect->originalGain = 0.5f;
  effect->deterministicGain = 1.0f;
  effect->stochasticGain = 1.0f;
  if (family == kCoifman5Deep) {
    effect->waveletKind = NSP_Coiflet;
    effect->waveletParam1 = 5;
    effect->waveletLevels = build::FftOrder;
  }
  return effect;
}

void BM_MethodFrame(benchmark::State& state) {
  const auto method = static_cast<int32_t>(state.range(0));
  const auto family = static_cast<int32_t>(state.range(1));
  auto effect = makeEffect(family);
  AlignedBuffer frame(kN), derivative(kN);
  const std::size_t bytes = sizeof(float) * kN;
  for (auto _ : state) {
    std::memcpy(frame, frames().signal, bytes);
    switch (method) {
      case kFourier: effect->decomposeFourier(frame); break;
      case kWavelet: effect->decomposeWavelet(frame); break;
      case kCombined:
        std::memcpy(derivative, frames().derivative, bytes);
        effect->decomposeCombined(frame, derivative);
        break;
    }
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MethodFrame)
    ->ArgNames({"method", "family"})
    ->Args({kFourier, kHaar1})
    ->Args({kWavelet, kHaar1})
    ->Args({kWavelet, kCoifman5Deep})
    ->Args({kCombined, kHaar1})
    ->Args({kCombined, kCoifman5Deep});

// The Combined method's peak model alone (estimates, marks, lobes and the
// assignments), on the magnitudes of the frame and its derivative.
void BM_PeakPicking(benchmark::State& state) {
  const int32_t bins = build::BinCount;
  auto effect = makeEffect(kHaar1);
  AlignedBuffer frame(kN), spectrum(2 * bins), x(bins), dx(bins), a(bins), f(bins);
  auto* binsOut = reinterpret_cast<SCplx*>(spectrum.data());
  // Windowed, as the method takes them: the window narrows the peaks' lobes.
  std::memcpy(frame, frames().signal, sizeof(float) * kN);
  nspsWinHann(frame, kN);
  nspsRealFftNip(frame, binsOut, build::FftOrder, NSP_Forw);
  nspcbMag(binsOut, x, bins);
  std::memcpy(frame, frames().derivative, sizeof(float) * kN);
  nspsWinHann(frame, kN);
  nspsRealFftNip(frame, binsOut, build::FftOrder, NSP_Forw);
  nspcbMag(binsOut, dx, bins);
  for (auto _ : state) {
    nspsbZero(a, bins);
    nspsbZero(f, bins);
    effect->pickPeaks(x, dx, a, f);
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(f.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PeakPicking);

// The reference: a frame's copy, one forward and two inverse transforms.
void BM_FrameTransforms(benchmark::State& state) {
  auto effect = makeEffect(kHaar1);  // prepares the transforms of this order
  AlignedBuffer frame(kN), first(kN), second(kN);
  AlignedBuffer spectrum(2 * build::BinCount);
  auto* bins = reinterpret_cast<SCplx*>(spectrum.data());
  for (auto _ : state) {
    std::memcpy(frame, frames().signal, sizeof(float) * kN);
    nspsRealFftNip(frame, bins, build::FftOrder, NSP_Forw);
    nspsCcsFftNip(bins, first, build::FftOrder, NSP_Inv);
    nspsCcsFftNip(bins, second, build::FftOrder, NSP_Inv);
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameTransforms);

// The floor every Fourier frame is measured against: the same three transforms
// straight through FFTW (FFTW_ESTIMATE plans, as the layer makes), each inverse
// on a copy of the spectrum, since the c2r plans overwrite their input.
void BM_RawFftwTransforms(benchmark::State& state) {
  AlignedBuffer frame(kN), first(kN), second(kN);
  AlignedBuffer spectrum(2 * build::BinCount), copy(2 * build::BinCount);
  auto* bins = reinterpret_cast<fftwf_complex*>(spectrum.data());
  auto* scratch = reinterpret_cast<fftwf_complex*>(copy.data());
  const fftwf_plan forward = fftwf_plan_dft_r2c_1d(kN, frame, bins, FFTW_ESTIMATE);
  const fftwf_plan inverse = fftwf_plan_dft_c2r_1d(kN, scratch, first, FFTW_ESTIMATE);
  const std::size_t spectrumBytes = sizeof(float) * 2 * build::BinCount;
  for (auto _ : state) {
    std::memcpy(frame, frames().signal, sizeof(float) * kN);
    fftwf_execute_dft_r2c(forward, frame, bins);
    std::memcpy(copy, spectrum, spectrumBytes);
    fftwf_execute_dft_c2r(inverse, scratch, first);
    std::memcpy(copy, spectrum, spectrumBytes);
    fftwf_execute_dft_c2r(inverse, scratch, second);
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
}
BENCHMARK(BM_RawFftwTransforms);

// The floor of a Fourier frame whose output keeps its bits: the raw transforms
// and the exact conversions between them (each bin's magnitude and phase, then
// two parts back to spectra on that phase), with nothing else: no thresholds, no
// level, no windows, no mix. The inverses consume the spectra the conversion
// wrote, so no copies are needed. A frame cannot cost less than this.
void BM_FourierFloor(benchmark::State& state) {
  const int32_t bins = build::BinCount;
  AlignedBuffer frame(kN), first(kN), second(kN), magnitudes(bins), phases(bins);
  AlignedBuffer spectrum(2 * bins), deterministic(2 * bins), stochastic(2 * bins);
  auto* forwardOut = reinterpret_cast<fftwf_complex*>(spectrum.data());
  auto* firstIn = reinterpret_cast<fftwf_complex*>(deterministic.data());
  auto* secondIn = reinterpret_cast<fftwf_complex*>(stochastic.data());
  const fftwf_plan forward = fftwf_plan_dft_r2c_1d(kN, frame, forwardOut, FFTW_ESTIMATE);
  const fftwf_plan inverse = fftwf_plan_dft_c2r_1d(kN, firstIn, first, FFTW_ESTIMATE);
  for (auto _ : state) {
    std::memcpy(frame, frames().signal, sizeof(float) * kN);
    fftwf_execute_dft_r2c(forward, frame, forwardOut);
    nspcbCartToPolar(reinterpret_cast<SCplx*>(spectrum.data()), magnitudes, phases, bins);
    polarPairToCartesian(magnitudes, magnitudes, phases,
                         reinterpret_cast<SCplx*>(deterministic.data()),
                         reinterpret_cast<SCplx*>(stochastic.data()), bins);
    fftwf_execute_dft_c2r(inverse, firstIn, first);
    fftwf_execute_dft_c2r(inverse, secondIn, second);
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
}
BENCHMARK(BM_FourierFloor);

// The floor of a Combined frame whose output keeps its bits: the four raw
// transforms (the frame and its derivative forward, the two parts back), the
// exact conversions between them (the frame's magnitude and phase, the
// derivative's magnitude, both parts back to spectra on that phase) and the
// wavelet transform of the residual through the layer, with nothing else: no
// peak model, no windows, no level, no shrinking, no mix. The second argument
// picks the wavelet as in BM_MethodFrame.
void BM_CombinedFloor(benchmark::State& state) {
  const int32_t bins = build::BinCount;
  const auto family = static_cast<int32_t>(state.range(0));
  AlignedBuffer frame(kN), derivative(kN), first(kN), second(kN), coefficients(kN);
  AlignedBuffer workspace(nspsWtWorkspaceLength(build::FftOrder)), magnitudes(bins), phases(bins), derivativeMagnitudes(bins);
  AlignedBuffer spectrum(2 * bins), derivativeSpectrum(2 * bins);
  AlignedBuffer deterministic(2 * bins), stochastic(2 * bins);
  auto* forwardOut = reinterpret_cast<fftwf_complex*>(spectrum.data());
  auto* derivativeOut = reinterpret_cast<fftwf_complex*>(derivativeSpectrum.data());
  auto* firstIn = reinterpret_cast<fftwf_complex*>(deterministic.data());
  auto* secondIn = reinterpret_cast<fftwf_complex*>(stochastic.data());
  const fftwf_plan forward = fftwf_plan_dft_r2c_1d(kN, frame, forwardOut, FFTW_ESTIMATE);
  const fftwf_plan inverse = fftwf_plan_dft_c2r_1d(kN, firstIn, first, FFTW_ESTIMATE);
  NSPWtState wavelet{};
  nspsWtAttachWorkspace(&wavelet, workspace, static_cast<int>(workspace.size()));
  const bool deep = family == kCoifman5Deep;
  for (auto _ : state) {
    std::memcpy(frame, frames().signal, sizeof(float) * kN);
    std::memcpy(derivative, frames().derivative, sizeof(float) * kN);
    fftwf_execute_dft_r2c(forward, frame, forwardOut);
    nspcbCartToPolar(reinterpret_cast<SCplx*>(spectrum.data()), magnitudes, phases, bins);
    fftwf_execute_dft_r2c(forward, derivative, derivativeOut);
    nspcbMag(reinterpret_cast<SCplx*>(derivativeSpectrum.data()), derivativeMagnitudes, bins);
    polarPairToCartesian(magnitudes, derivativeMagnitudes, phases,
                         reinterpret_cast<SCplx*>(deterministic.data()),
                         reinterpret_cast<SCplx*>(stochastic.data()), bins);
    fftwf_execute_dft_c2r(inverse, firstIn, first);
    fftwf_execute_dft_c2r(inverse, secondIn, second);
    nspsWtInit(deep ? 5 : 0, 0, build::FftOrder, deep ? build::FftOrder : 1, &wavelet,
               deep ? NSP_Coiflet : NSP_Haar);
    nspsWtDecompose(&wavelet, second, coefficients);
    nspsWtReconstruct(&wavelet, coefficients, second);
    nspWtFree(&wavelet);
    benchmark::DoNotOptimize(first.data());
    benchmark::DoNotOptimize(second.data());
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
}
BENCHMARK(BM_CombinedFloor)->ArgName("family")->Arg(kHaar1)->Arg(kCoifman5Deep);

}  // namespace

BENCHMARK_MAIN();
