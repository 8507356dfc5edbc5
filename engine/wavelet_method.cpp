// The wavelet method: the frame's wavelet coefficients are split at two
// thresholds, both parts are reconstructed and mixed with the frame.
#include "engine/coefficient_rules.h"
#include "engine/decompose_effect.h"

#include <cmath>

void DecomposeEffect::decomposeWavelet(float* frame) {
  const int32_t n = FrameSize;
  const int32_t mode = windowMode;
  if (mode == kWindowInput || mode == kWindowBoth) nspsbMpy2(windowBuffer, frame, n);

  // A fresh set-up every frame, so a change of family, order or depth is heard
  // from the next frame on. It fills the state in place and takes no memory.
  const bool ready = nspsWtInit(waveletParam1, waveletParam2, FftOrder, waveletLevels,
                                &waveletState, waveletKind) == 0;
  if (!ready) {
    // A combination the transform does not take leaves both parts silent rather
    // than reconstructing whatever the buffers held from an earlier frame.
    nspsbZero(deterministicBuffer, n);
    nspsbZero(stochasticBuffer, n);
  } else {
    nspsWtDecompose(&waveletState, frame, coefficientBuffer);
    nspsbCopy(coefficientBuffer, stochasticCoefficientBuffer, n);
  }

  const float d = deterministicThreshold;
  const float s = stochasticThreshold;
  if (levelSense > 0.5f) {
    const FrameLevel level = senseFrameLevel(frame, d, 1.0f);
    effectiveDThreshold = level.e;
    effectiveSThreshold = level.perThreshold * s;
  } else {
    effectiveDThreshold = d;
    effectiveSThreshold = s;
  }
  const float td = effectiveDThreshold;
  const float ts = effectiveSThreshold;

  if (ready) {
    float* c = coefficientBuffer;
    float* q = stochasticCoefficientBuffer;
    const float shape = thresholdShape;
    if (shape == kShapeShift) {
      // The largest signed coefficient, not the largest in size: a frame whose
      // coefficients are all at or below zero leaves no room and a silent part.
      const float limit = nspsMax(q, n) - ts;
      for (int32_t i = 0; i < n; ++i)
        c[i] = std::fabs(c[i]) < td ? 0.0f : coefficient_rules::shrink(c[i], td);
      for (int32_t i = 0; i < n; ++i) q[i] = coefficient_rules::expand(q[i], ts, limit);
    } else if (shape == kShapeHard) {
      for (int32_t i = 0; i < n; ++i) c[i] = std::fabs(c[i]) < td ? 0.0f : c[i];
      for (int32_t i = 0; i < n; ++i) q[i] = std::fabs(q[i]) > ts ? 0.0f : q[i];
    } else if (shape > kShapeShift && shape < kShapeHard) {
      for (int32_t i = 0; i < n; ++i)
        c[i] = std::fabs(c[i]) < td ? coefficient_rules::shapeBelow(c[i], td, shape) : c[i];
      for (int32_t i = 0; i < n; ++i)
        q[i] = std::fabs(q[i]) > ts ? coefficient_rules::shapeAbove(q[i], ts, shape) : q[i];
    }

    nspsWtReconstruct(&waveletState, coefficientBuffer, deterministicBuffer);
    nspsWtReconstruct(&waveletState, stochasticCoefficientBuffer, stochasticBuffer);
  }

  nspWtFree(&waveletState);
  mixParts(frame, mode);
}
