// The steps of a method's frame (see frame_steps.h). This file is built with
// -fno-trapping-math and -fno-math-errno, so that the shaping loops, which
// select with ?:, vectorise; neither option changes a computed value.
#include "engine/frame_steps.h"

#include "engine/coefficient_rules.h"
#include "engine/setting_codes.h"

namespace frame_steps {

namespace {

// The rules of one kind of value over a whole array, one rule a loop. Each loop
// is a function of its own, kept out of line: GCC vectorises a loop best when
// the rule is inlined straight into it, and the ratio loops grow by about a
// seventh (42 instructions a vector instead of 37) when they reach it through
// one more inlined layer.
template <typename Kind>
[[gnu::noinline]] void shrinkSmall(float* values, int32_t n, float threshold) {
  for (int32_t i = 0; i < n; ++i)
    values[i] = Kind::size(values[i]) < threshold ? 0.0f : Kind::shrink(values[i], threshold);
}

template <typename Kind>
[[gnu::noinline]] void expandUpTo(float* values, int32_t n, float threshold, float limit) {
  for (int32_t i = 0; i < n; ++i) values[i] = Kind::expand(values[i], threshold, limit);
}

template <typename Kind>
[[gnu::noinline]] void removeBelow(float* values, int32_t n, float threshold) {
  for (int32_t i = 0; i < n; ++i) values[i] = Kind::size(values[i]) < threshold ? 0.0f : values[i];
}

template <typename Kind>
[[gnu::noinline]] void removeAbove(float* values, int32_t n, float threshold) {
  for (int32_t i = 0; i < n; ++i) values[i] = Kind::size(values[i]) > threshold ? 0.0f : values[i];
}

template <typename Kind>
[[gnu::noinline]] void ratioBelow(float* values, int32_t n, float threshold, float shape) {
  for (int32_t i = 0; i < n; ++i) {
    const float v = values[i];
    values[i] =
        Kind::size(v) < threshold ? coefficient_rules::shapeBelow(v, threshold, shape) : v;
  }
}

template <typename Kind>
[[gnu::noinline]] void ratioAbove(float* values, int32_t n, float threshold, float shape) {
  for (int32_t i = 0; i < n; ++i) {
    const float v = values[i];
    values[i] =
        Kind::size(v) > threshold ? coefficient_rules::shapeAbove(v, threshold, shape) : v;
  }
}

template <typename Kind>
void shapeBoth(float* deterministic, float* stochastic, int32_t n, Thresholds t, float shape) {
  if (shape == kShapeShift) {
    // The stochastic part keeps what lies at least S below its largest value and
    // moves it away from zero by S, so nothing in it exceeds that value. The
    // largest signed value, not the largest in size: coefficients all at or below
    // zero leave no room and a silent part.
    const float limit = nspsMax(stochastic, n) - t.s;
    shrinkSmall<Kind>(deterministic, n, t.d);
    expandUpTo<Kind>(stochastic, n, t.s, limit);
  } else if (shape == kShapeHard) {
    removeBelow<Kind>(deterministic, n, t.d);
    removeAbove<Kind>(stochastic, n, t.s);
  } else if (shape > kShapeShift && shape < kShapeHard) {
    ratioBelow<Kind>(deterministic, n, t.d, shape);
    ratioAbove<Kind>(stochastic, n, t.s, shape);
  }
}

}  // namespace

void buildHannWindow(float* window, int32_t n) {
  nspsbSet(1.0f, window, n);
  nspsWinHann(window, n);
}

void windowInput(float* frame, const float* window, int32_t n, int32_t mode) {
  if (windowsInput(mode)) nspsbMpy2(window, frame, n);
}

FrameLevel senseLevel(const float* frame, float* scratch, int32_t n, float d, float scale) {
  nspsbAbs2(frame, scratch, n);
  const float mean = nspsMean(scratch, n);
  const float e = (mean * d) * scale;
  // e / d is the mean times the scale; with d = 0 that quotient is 0 / 0, so the
  // S threshold takes the value it has for any other d instead.
  return {e, d == 0.0f ? mean * scale : e / d};
}

void shapeParts(ValueKind kind, float* deterministic, float* stochastic, int32_t n,
                Thresholds thresholds, float shape) {
  if (kind == ValueKind::Magnitudes)
    shapeBoth<coefficient_rules::Magnitudes>(deterministic, stochastic, n, thresholds, shape);
  else
    shapeBoth<coefficient_rules::SignedCoefficients>(deterministic, stochastic, n, thresholds,
                                                     shape);
}

void shrinkSmallValues(ValueKind kind, float* values, int32_t n, float threshold) {
  if (kind == ValueKind::Magnitudes)
    shrinkSmall<coefficient_rules::Magnitudes>(values, n, threshold);
  else
    shrinkSmall<coefficient_rules::SignedCoefficients>(values, n, threshold);
}

namespace {

// One value of the mix, in the order and with the operands the mix has always
// used: each part scaled by its gain, the stochastic part plus the deterministic
// one, the frame plus that sum, then the window.
struct MixedValue {
  float deterministic;
  float stochastic;
  float frame;
};
template <bool kWindowed>
[[gnu::always_inline]] inline MixedValue mixValue(float frame, float deterministic,
                                                  float stochastic, Gains gains, float window) {
  const float d = deterministic * gains.deterministic;
  const float s = stochastic * gains.stochastic;
  const float f = frame * gains.original;
  const float parts = s + d;
  const float mixed = f + parts;
  return {d, parts, kWindowed ? mixed * window : mixed};
}

template <bool kWindowed>
void mixInPlace(float* __restrict frame, float* __restrict deterministic,
                float* __restrict stochastic, int32_t n, Gains gains,
                const float* __restrict window) {
  for (int32_t i = 0; i < n; ++i) {
    const MixedValue v = mixValue<kWindowed>(frame[i], deterministic[i], stochastic[i], gains,
                                             kWindowed ? window[i] : 1.0f);
    deterministic[i] = v.deterministic;
    stochastic[i] = v.stochastic;
    frame[i] = v.frame;
  }
}

template <bool kWindowed>
void mixInto(float* __restrict target, const float* __restrict frame,
             const float* __restrict deterministic, const float* __restrict stochastic, int32_t n,
             Gains gains, const float* __restrict window) {
  for (int32_t i = 0; i < n; ++i)
    target[i] = mixValue<kWindowed>(frame[i], deterministic[i], stochastic[i], gains,
                                    kWindowed ? window[i] : 1.0f)
                    .frame;
}

}  // namespace

void mixParts(float* frame, float* deterministic, float* stochastic, int32_t n, Gains gains,
              const float* window, int32_t mode) {
  // One pass instead of six over the frame; the buffers end as the six left them.
  if (windowsOutput(mode))
    mixInPlace<true>(frame, deterministic, stochastic, n, gains, window);
  else
    mixInPlace<false>(frame, deterministic, stochastic, n, gains, window);
}

void mixPartsInto(float* target, const float* frame, const float* deterministic,
                  const float* stochastic, int32_t n, Gains gains, const float* window,
                  int32_t mode) {
  if (windowsOutput(mode))
    mixInto<true>(target, frame, deterministic, stochastic, n, gains, window);
  else
    mixInto<false>(target, frame, deterministic, stochastic, n, gains, window);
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
