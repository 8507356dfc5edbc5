// The wavelet method: the frame's wavelet coefficients are split at two
// thresholds, both parts are reconstructed and mixed with the frame.
#include "engine/decompose_effect.h"
#include "engine/frame_steps.h"

namespace {

// The frame takes the input window; then the thresholds come from the settings,
// or from the windowed frame's mean level when level sensing is on (summed in
// the same pass as the window).
frame_steps::Thresholds windowAndSelectThresholds(float* frame, const float* window,
                                                  const DecomposeEffect::FrameSettings& settings) {
  if (!settings.levelSense) {
    frame_steps::windowInput(frame, window, build::FrameSize, settings.windowMode);
    return {settings.dThreshold, settings.sThreshold};
  }
  const frame_steps::FrameLevel level = frame_steps::windowAndSenseLevel(
      frame, window, build::FrameSize, settings.windowMode, settings.dThreshold, 1.0f);
  return {level.e, level.perThreshold * settings.sThreshold};
}

}  // namespace

void DecomposeEffect::decomposeWavelet(float* frame) {
  const int32_t n = FrameSize;
  const FrameSettings settings = readFrameSettings();
  float* deterministic = coefficientBuffer;
  float* stochastic = stochasticCoefficientBuffer;

  const frame_steps::Thresholds thresholds =
      windowAndSelectThresholds(frame, windowBuffer, settings);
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
