// The Fourier method: the frame's magnitudes are split at two thresholds, the
// phases kept, and both parts are transformed back and mixed with the frame.
#include "engine/coefficient_rules.h"
#include "engine/decompose_effect.h"

namespace {

// The Fourier thresholds are twenty times the settings, so that the settings'
// range meets the size of unscaled transform magnitudes.
constexpr float kFourierScale = 20.0f;

}  // namespace

void DecomposeEffect::decomposeFourier(float* frame) {
  const int32_t n = FrameSize;
  const int32_t bins = BinCount;
  const int32_t mode = windowMode;
  if (mode == kWindowInput || mode == kWindowBoth) nspsbMpy2(windowBuffer, frame, n);

  const float d = deterministicThreshold;
  const float s = stochasticThreshold;
  if (levelSense > 0.5f) {
    const FrameLevel level = senseFrameLevel(frame, d, kFourierScale);
    effectiveDThreshold = level.e;
    const float levelS = level.perThreshold * s;
    effectiveSThreshold = levelS * kFourierScale;
  } else {
    effectiveDThreshold = d * kFourierScale;
    effectiveSThreshold = s * kFourierScale;
  }
  const float td = effectiveDThreshold;
  const float ts = effectiveSThreshold;

  nspsRealFftNip(frame, spectrum(), FftOrder, NSP_Forw);
  nspcbCartToPolar(spectrum(), magnitudeBuffer, phaseBuffer, bins);
  nspsbCopy(magnitudeBuffer, stochasticMagnitudeBuffer, bins);
  float* m = magnitudeBuffer;
  float* q = stochasticMagnitudeBuffer;

  const float shape = thresholdShape;
  if (shape == kShapeShift) {
    // The stochastic part keeps what lies at least Ts below the loudest bin and
    // raises it by Ts, so nothing in it exceeds the loudest bin.
    const float limit = nspsMax(q, bins) - ts;
    for (int32_t k = 0; k < bins; ++k) m[k] = m[k] < td ? 0.0f : m[k] - td;
    for (int32_t k = 0; k < bins; ++k) q[k] = q[k] > limit ? 0.0f : q[k] + ts;
  } else if (shape == kShapeHard) {
    for (int32_t k = 0; k < bins; ++k) m[k] = m[k] < td ? 0.0f : m[k];
    for (int32_t k = 0; k < bins; ++k) q[k] = q[k] > ts ? 0.0f : q[k];
  } else if (shape > kShapeShift && shape < kShapeHard) {
    for (int32_t k = 0; k < bins; ++k)
      m[k] = m[k] < td ? coefficient_rules::shapeBelow(m[k], td, shape) : m[k];
    for (int32_t k = 0; k < bins; ++k)
      q[k] = q[k] > ts ? coefficient_rules::shapeAbove(q[k], ts, shape) : q[k];
  }

  nspcbPolarToCart(magnitudeBuffer, phaseBuffer, spectrum(), bins);
  nspsCcsFftNip(spectrum(), deterministicBuffer, FftOrder, NSP_Inv);
  nspcbPolarToCart(stochasticMagnitudeBuffer, phaseBuffer, spectrum(), bins);
  nspsCcsFftNip(spectrum(), stochasticBuffer, FftOrder, NSP_Inv);

  mixParts(frame, mode);
}
