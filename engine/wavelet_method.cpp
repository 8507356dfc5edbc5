// The wavelet method: the frame's wavelet coefficients are split at two
// thresholds, both parts are reconstructed and mixed with the frame.
#include "engine/decompose_effect.h"
#include "engine/frame_steps.h"

namespace {

frame_steps::Thresholds selectThresholds(const float* frame,
                                         const DecomposeEffect::FrameSettings& settings) {
  if (!settings.levelSense) return {settings.dThreshold, settings.sThreshold};
  const frame_steps::FrameLevel level =
      frame_steps::senseLevel(frame, build::FrameSize, settings.dThreshold, 1.0f);
  return {level.e, level.perThreshold * settings.sThreshold};
}

}  // namespace

void DecomposeEffect::decomposeWavelet(float* frame) {
  const int32_t n = FrameSize;
  const FrameSettings settings = readFrameSettings();
  float* deterministic = coefficientBuffer;
  float* stochastic = stochasticCoefficientBuffer;

  frame_steps::windowInput(frame, windowBuffer, n, settings.windowMode);
  const frame_steps::Thresholds thresholds = selectThresholds(frame, settings);
  effectiveDThreshold = thresholds.d;
  effectiveSThreshold = thresholds.s;

  const frame_steps::FrameWavelet wavelet(&waveletState, settings.wavelet, FftOrder);
  if (wavelet.ready()) {
    wavelet.decompose(frame, deterministic);
    nspsbCopy(deterministic, stochastic, n);
    frame_steps::shapeParts(frame_steps::ValueKind::SignedCoefficients, deterministic, stochastic,
                            n, thresholds, settings.shape);
    wavelet.reconstruct(deterministic, deterministicBuffer);
    wavelet.reconstruct(stochastic, stochasticBuffer);
  } else {
    // A combination the transform does not take leaves both parts silent rather
    // than reconstructing whatever the buffers held from an earlier frame.
    nspsbZero(deterministicBuffer, n);
    nspsbZero(stochasticBuffer, n);
  }

  finishFrame(frame, settings);
}
