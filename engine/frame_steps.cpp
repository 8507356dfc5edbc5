// The steps of a method's frame (see frame_steps.h). This file is built with
// -fno-trapping-math and -fno-math-errno, so that the shaping loops, which
// select with ?:, vectorise; neither option changes a computed value.
#include "engine/frame_steps.h"

#include <cmath>

#include "engine/coefficient_rules.h"
#include "engine/setting_codes.h"
#include "signal/cpu_features.h"

namespace frame_steps {

// The shaping loops once per instruction set (see signal/cpu_features.h).
namespace shaping_portable {
#include "engine/shaping_loops.inc"
}  // namespace shaping_portable
#pragma GCC push_options
#pragma GCC target("avx2")
namespace shaping_avx2 {
#include "engine/shaping_loops.inc"
}  // namespace shaping_avx2
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,prefer-vector-width=512")
namespace shaping_avx512 {
#include "engine/shaping_loops.inc"
}  // namespace shaping_avx512
#pragma GCC pop_options

ShapeKernel* const shapePartsPortable = shaping_portable::shapeParts;
ShapeKernel* const shapePartsAvx2 = shaping_avx2::shapeParts;
ShapeKernel* const shapePartsAvx512 = shaping_avx512::shapeParts;
ShrinkKernel* const shrinkSmallValuesPortable = shaping_portable::shrinkSmallValues;
ShrinkKernel* const shrinkSmallValuesAvx2 = shaping_avx2::shrinkSmallValues;
ShrinkKernel* const shrinkSmallValuesAvx512 = shaping_avx512::shrinkSmallValues;

void buildHannWindow(float* window, int32_t n) {
  nspsbSet(1.0f, window, n);
  nspsWinHann(window, n);
}

void windowInput(float* frame, const float* window, int32_t n, int32_t mode) {
  if (windowsInput(mode)) nspsbMpy2(window, frame, n);
}

namespace {

// nspsMean of the frame's absolute values without writing them out: the same
// four partial sums in double, each value added in the same order, so the same
// rounding. The sums are chains of dependent additions, which leaves room in the
// loop for the input window's multiplication at no cost.
template <bool kWindowed>
float meanMagnitude(float* __restrict frame, const float* __restrict window, int32_t n) {
  if (n <= 0) return 0.0f;
  double sums[4] = {0.0, 0.0, 0.0, 0.0};
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (int32_t lane = 0; lane < 4; ++lane) {
      float x = frame[i + lane];
      if (kWindowed) {
        x = x * window[i + lane];
        frame[i + lane] = x;
      }
      sums[lane] += std::fabs(x);
    }
  }
  for (; i < n; ++i) {
    float x = frame[i];
    if (kWindowed) {
      x = x * window[i];
      frame[i] = x;
    }
    sums[0] += std::fabs(x);
  }
  const double total = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  return static_cast<float>(total / static_cast<double>(n));
}

}  // namespace

FrameLevel levelFromMean(float mean, float d, float scale) {
  const float e = (mean * d) * scale;
  // e / d is the mean times the scale; with d = 0 that quotient is 0 / 0, so the
  // S threshold takes the value it has for any other d instead.
  return {e, d == 0.0f ? mean * scale : e / d};
}

FrameLevel windowAndSenseLevel(float* frame, const float* window, int32_t n, int32_t mode,
                               float d, float scale) {
  const float mean = windowsInput(mode) ? meanMagnitude<true>(frame, window, n)
                                        : meanMagnitude<false>(frame, nullptr, n);
  return levelFromMean(mean, d, scale);
}

void shapeParts(ValueKind kind, float* deterministic, float* stochastic, int32_t n,
                Thresholds thresholds, float shape) {
  signal_cpu::bestKernel(shapePartsAvx512, shapePartsAvx2, shapePartsPortable)(
      kind, deterministic, stochastic, n, thresholds, shape);
}

void shrinkSmallValues(ValueKind kind, float* values, int32_t n, float threshold) {
  signal_cpu::bestKernel(shrinkSmallValuesAvx512, shrinkSmallValuesAvx2,
                         shrinkSmallValuesPortable)(kind, values, n, threshold);
}

namespace {

// One value of the mix, in the order and with the operands the mix has always
// used: each part (first brought to its level, where the inverse transform left
// that to the mix) scaled by its gain, the stochastic part plus the
// deterministic one, the frame plus that sum, then the window.
template <bool kWindowed, bool kScaled>
[[gnu::always_inline]] inline float mixValue(float frame, float deterministic, float stochastic,
                                             Gains gains, float window) {
  const float dLevel = kScaled ? deterministic * gains.deterministicScale : deterministic;
  const float sLevel = kScaled ? stochastic * gains.stochasticScale : stochastic;
  const float d = dLevel * gains.deterministic;
  const float s = sLevel * gains.stochastic;
  const float f = frame * gains.original;
  const float parts = s + d;
  const float mixed = f + parts;
  return kWindowed ? mixed * window : mixed;
}

// Only the frame is written back: nothing reads the parts after the mix, and two
// streams of stores fewer are most of what this pass costs beyond its loads.
template <bool kWindowed, bool kScaled>
[[gnu::always_inline]] inline void mixInPlace(float* __restrict frame,
                                              const float* __restrict deterministic,
                                              const float* __restrict stochastic, int32_t n,
                                              Gains gains, const float* __restrict window) {
  for (int32_t i = 0; i < n; ++i)
    frame[i] = mixValue<kWindowed, kScaled>(frame[i], deterministic[i], stochastic[i], gains,
                                            kWindowed ? window[i] : 1.0f);
}

template <bool kWindowed, bool kScaled>
[[gnu::always_inline]] inline void mixInto(float* __restrict target,
                                           const float* __restrict frame,
                                           const float* __restrict deterministic,
                                           const float* __restrict stochastic, int32_t n,
                                           Gains gains, const float* __restrict window) {
  for (int32_t i = 0; i < n; ++i)
    target[i] = mixValue<kWindowed, kScaled>(frame[i], deterministic[i], stochastic[i], gains,
                                             kWindowed ? window[i] : 1.0f);
}

// Part scales of exactly 1 are left out: x * 1 is x (a NaN stays NaN, and a
// subnormal that the processor reads as zero is that zero either way).
template <template <bool, bool> class Loop, typename... Args>
[[gnu::always_inline]] inline void mixVariant(bool windowed, const Gains& gains, Args... args) {
  const bool scaled = gains.deterministicScale != 1.0f || gains.stochasticScale != 1.0f;
  if (windowed) {
    if (scaled) Loop<true, true>::run(args...);
    else Loop<true, false>::run(args...);
  } else {
    if (scaled) Loop<false, true>::run(args...);
    else Loop<false, false>::run(args...);
  }
}

template <bool kWindowed, bool kScaled>
struct InPlace {
  [[gnu::always_inline]] static void run(float* frame, float* deterministic, float* stochastic,
                                         int32_t n, Gains gains, const float* window) {
    mixInPlace<kWindowed, kScaled>(frame, deterministic, stochastic, n, gains, window);
  }
};

template <bool kWindowed, bool kScaled>
struct Into {
  [[gnu::always_inline]] static void run(float* target, const float* frame,
                                         const float* deterministic, const float* stochastic,
                                         int32_t n, Gains gains, const float* window) {
    mixInto<kWindowed, kScaled>(target, frame, deterministic, stochastic, n, gains, window);
  }
};

}  // namespace

// The mix loops once per instruction set; the AVX-512 build keeps to 512-bit vectors.
#define TOVRASK_MIX_BUILD(suffix, attributes)                                                      \
  attributes void mixParts##suffix(float* frame, float* deterministic, float* stochastic,          \
                                   int32_t n, Gains gains, const float* window, int32_t mode) {    \
    mixVariant<InPlace>(windowsOutput(mode), gains, frame, deterministic, stochastic, n, gains,    \
                        window);                                                                   \
  }                                                                                                \
  attributes void mixPartsInto##suffix(float* target, const float* frame,                          \
                                       const float* deterministic, const float* stochastic,        \
                                       int32_t n, Gains gains, const float* window, int32_t mode) { \
    mixVariant<Into>(windowsOutput(mode), gains, target, frame, deterministic,                     \
                     stochastic, n, gains, window);                                                \
  }

TOVRASK_MIX_BUILD(Portable, )
TOVRASK_MIX_BUILD(Avx2, [[gnu::target("avx2")]])
TOVRASK_MIX_BUILD(Avx512, [[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]])
#undef TOVRASK_MIX_BUILD

void mixParts(float* frame, float* deterministic, float* stochastic, int32_t n, Gains gains,
              const float* window, int32_t mode) {
  // One pass instead of six over the frame; the buffers end as the six left them.
  signal_cpu::bestKernel(mixPartsAvx512, mixPartsAvx2, mixPartsPortable)(
      frame, deterministic, stochastic, n, gains, window, mode);
}

void mixPartsInto(float* target, const float* frame, const float* deterministic,
                  const float* stochastic, int32_t n, Gains gains, const float* window,
                  int32_t mode) {
  signal_cpu::bestKernel(mixPartsIntoAvx512, mixPartsIntoAvx2, mixPartsIntoPortable)(
      target, frame, deterministic, stochastic, n, gains, window, mode);
}

FrameWavelet::FrameWavelet(NSPWtState* state, WaveletChoice choice, int32_t order)
    : state_(state),
      ready_(nspsWtInit(choice.firstOrder, choice.secondOrder, order, choice.levels, state,
                        choice.kind) == 0) {}

FrameWavelet::~FrameWavelet() { nspWtFree(state_); }

void FrameWavelet::decompose(const float* samples, float* coefficients) const {
  nspsWtDecompose(state_, samples, coefficients);
}

void FrameWavelet::reconstruct(const float* coefficients, float* samples) const {
  nspsWtReconstruct(state_, coefficients, samples);
}

}  // namespace frame_steps
