// One pass over a frame's bins (see fourier_bins.h). Built with
// -fno-trapping-math and -fno-math-errno so that the loop, which selects with ?:,
// vectorises; neither option changes a computed value.
#include "engine/fourier_bins.h"

#include "engine/coefficient_rules.h"
#include "engine/setting_codes.h"
#include "signal/cpu_features.h"
#include "signal/polar_values.h"

namespace fourier_bins {

namespace {

using frame_steps::Thresholds;

// The threshold rules on magnitudes, as frame_steps::shapeParts applies them:
// what each part keeps of a bin's magnitude m.
struct Keep {
  [[gnu::always_inline]] float deterministic(float m) const { return m; }
  [[gnu::always_inline]] float stochastic(float m) const { return m; }
};

struct Hard {
  Thresholds t;
  [[gnu::always_inline]] float deterministic(float m) const { return m < t.d ? 0.0f : m; }
  [[gnu::always_inline]] float stochastic(float m) const { return m > t.s ? 0.0f : m; }
};

// A magnitude is never below zero, so the rules' branch for negative values
// (half their arithmetic) is left out; a NaN magnitude meets neither rule.
struct Ratio {
  Thresholds t;
  float shape;
  [[gnu::always_inline]] float deterministic(float m) const {
    return m < t.d ? coefficient_rules::shapeBelowNonNegative(m, t.d, shape) : m;
  }
  [[gnu::always_inline]] float stochastic(float m) const {
    return m > t.s ? coefficient_rules::shapeAboveNonNegative(m, t.s, shape) : m;
  }
};

// The stochastic part keeps what lies at least S below the largest magnitude and
// raises it by S; the deterministic part loses D from what is at least D.
struct Shift {
  using Rules = coefficient_rules::Magnitudes;
  Thresholds t;
  float limit;
  [[gnu::always_inline]] float deterministic(float m) const {
    return m < t.d ? 0.0f : Rules::shrink(m, t.d);
  }
  [[gnu::always_inline]] float stochastic(float m) const { return Rules::expand(m, t.s, limit); }
};

template <typename Rule>
[[gnu::always_inline]] inline void splitLoop(const float* __restrict phases,
                                             float* __restrict magnitudes,
                                             float* __restrict stochastic,
                                             SCplx* __restrict deterministicSpectrum,
                                             SCplx* __restrict stochasticSpectrum, int32_t n,
                                             Rule rule) {
  int slow = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float p = phases[i];
    const float m = magnitudes[i];
    const float d = rule.deterministic(m);
    const float s = rule.stochastic(m);
    magnitudes[i] = d;
    stochastic[i] = s;
    const polar_values::CosSin cs = polar_values::cosSinOf(p);
    deterministicSpectrum[i].re = d * cs.c;
    deterministicSpectrum[i].im = d * cs.s;
    stochasticSpectrum[i].re = s * cs.c;
    stochasticSpectrum[i].im = s * cs.s;
    slow |= polar_values::fastPhase(p) ? 0 : 1;
  }
  if (slow == 0) return;
  // Phases the vector sine and cosine do not take (a NaN bin's): the library's,
  // in double, as polarPairToCartesian computes them.
  for (int32_t i = 0; i < n; ++i) {
    if (polar_values::fastPhase(phases[i])) continue;
    const polar_values::Cartesian kept =
        polar_values::toCartesianInDouble(phases[i], magnitudes[i]);
    const polar_values::Cartesian rest =
        polar_values::toCartesianInDouble(phases[i], stochastic[i]);
    deterministicSpectrum[i] = SCplx{kept.re, kept.im};
    stochasticSpectrum[i] = SCplx{rest.re, rest.im};
  }
}

}  // namespace

// Each rule's loop once per instruction set; the AVX-512 build keeps to 512-bit vectors.
#define TOVRASK_SPLIT_BUILD(suffix, attributes)                                                   \
  attributes void splitBins##suffix(const float* phases, float* magnitudes, float* stochastic,    \
                                    SCplx* deterministicSpectrum, SCplx* stochasticSpectrum,      \
                                    int32_t n, Thresholds t, float shape) {                       \
    if (shape == kShapeShift) {                                                                   \
      const float limit = nspsMax(magnitudes, n) - t.s;                                           \
      splitLoop(phases, magnitudes, stochastic, deterministicSpectrum, stochasticSpectrum, n,     \
                Shift{t, limit});                                                                 \
    } else if (shape == kShapeHard) {                                                             \
      splitLoop(phases, magnitudes, stochastic, deterministicSpectrum, stochasticSpectrum, n,     \
                Hard{t});                                                                         \
    } else if (shape > kShapeShift && shape < kShapeHard) {                                       \
      splitLoop(phases, magnitudes, stochastic, deterministicSpectrum, stochasticSpectrum, n,     \
                Ratio{t, shape});                                                                 \
    } else {                                                                                      \
      splitLoop(phases, magnitudes, stochastic, deterministicSpectrum, stochasticSpectrum, n,     \
                Keep{});                                                                          \
    }                                                                                             \
  }

TOVRASK_SPLIT_BUILD(Portable, )
TOVRASK_SPLIT_BUILD(Avx2, [[gnu::target("avx2")]])
TOVRASK_SPLIT_BUILD(Avx512, [[gnu::target("avx512f,avx512vl,prefer-vector-width=512")]])
#undef TOVRASK_SPLIT_BUILD

void splitBins(const float* phases, float* magnitudes, float* stochastic,
               SCplx* deterministicSpectrum, SCplx* stochasticSpectrum, int32_t n,
               Thresholds thresholds, float shape) {
  if (n <= 0) return;
  signal_cpu::bestKernel(splitBinsAvx512, splitBinsAvx2, splitBinsPortable)(
      phases, magnitudes, stochastic, deterministicSpectrum, stochasticSpectrum, n, thresholds,
      shape);
}

}  // namespace fourier_bins
