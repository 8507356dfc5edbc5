// The steps of a method's frame (see frame_steps.h). This file is built with
// -fno-trapping-math and -fno-math-errno, so that the shaping loops, which
// select with ?:, vectorise; neither option changes a computed value.
#include "engine/frame_steps.h"

#include "engine/coefficient_rules.h"
#include "engine/setting_codes.h"

namespace frame_steps {

namespace {

// The rules of one kind of value, applied in whole-array loops the compiler can
// vectorise (every rule is inline and free of branches).
template <typename Kind>
void shrinkSmall(float* values, int32_t n, float threshold) {
  for (int32_t i = 0; i < n; ++i)
    values[i] = Kind::size(values[i]) < threshold ? 0.0f : Kind::shrink(values[i], threshold);
}

template <typename Kind>
void shape(float* deterministic, float* stochastic, int32_t n, Thresholds t, float shape) {
  float* c = deterministic;
  float* q = stochastic;
  if (shape == kShapeShift) {
    // The stochastic part keeps what lies at least S below its largest value and
    // moves it away from zero by S, so nothing in it exceeds that value. The
    // largest signed value, not the largest in size: coefficients all at or below
    // zero leave no room and a silent part.
    const float limit = nspsMax(q, n) - t.s;
    shrinkSmall<Kind>(c, n, t.d);
    for (int32_t i = 0; i < n; ++i) q[i] = Kind::expand(q[i], t.s, limit);
  } else if (shape == kShapeHard) {
    for (int32_t i = 0; i < n; ++i) c[i] = Kind::size(c[i]) < t.d ? 0.0f : c[i];
    for (int32_t i = 0; i < n; ++i) q[i] = Kind::size(q[i]) > t.s ? 0.0f : q[i];
  } else if (shape > kShapeShift && shape < kShapeHard) {
    for (int32_t i = 0; i < n; ++i)
      c[i] = Kind::size(c[i]) < t.d ? coefficient_rules::shapeBelow(c[i], t.d, shape) : c[i];
    for (int32_t i = 0; i < n; ++i)
      q[i] = Kind::size(q[i]) > t.s ? coefficient_rules::shapeAbove(q[i], t.s, shape) : q[i];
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
                Thresholds thresholds, float shapeValue) {
  if (kind == ValueKind::Magnitudes)
    shape<coefficient_rules::Magnitudes>(deterministic, stochastic, n, thresholds, shapeValue);
  else
    shape<coefficient_rules::SignedCoefficients>(deterministic, stochastic, n, thresholds,
                                                 shapeValue);
}

void shrinkSmallValues(ValueKind kind, float* values, int32_t n, float threshold) {
  if (kind == ValueKind::Magnitudes)
    shrinkSmall<coefficient_rules::Magnitudes>(values, n, threshold);
  else
    shrinkSmall<coefficient_rules::SignedCoefficients>(values, n, threshold);
}

void mixParts(float* frame, float* deterministic, float* stochastic, int32_t n, Gains gains,
              const float* window, int32_t mode) {
  nspsbMpy1(gains.deterministic, deterministic, n);
  nspsbMpy1(gains.stochastic, stochastic, n);
  nspsbMpy1(gains.original, frame, n);
  nspsbAdd2(deterministic, stochastic, n);
  nspsbAdd2(stochastic, frame, n);
  if (windowsOutput(mode)) nspsbMpy2(window, frame, n);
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
