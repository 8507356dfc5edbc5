// The Fourier method: the frame's magnitudes are split at two thresholds, the
// phases kept, and both parts are transformed back and mixed with the frame.
#include "engine/decompose_effect.h"
#include "engine/fourier_bins.h"
#include "engine/frame_steps.h"
#include "engine/polar_level.h"

namespace {

// The Fourier thresholds are twenty times the settings, so that the settings'
// range meets the size of unscaled transform magnitudes.
constexpr float kFourierScale = 20.0f;

// The frame's thresholds: from the settings, or from the windowed frame's mean
// level when level sensing is on (read while its bins go to polar form).
frame_steps::Thresholds selectThresholds(const DecomposeEffect::FrameSettings& settings,
                                         float meanLevel) {
  if (!settings.levelSense)
    return {settings.dThreshold * kFourierScale, settings.sThreshold * kFourierScale};
  const frame_steps::FrameLevel level =
      frame_steps::levelFromMean(meanLevel, settings.dThreshold, kFourierScale);
  const float levelS = level.perThreshold * settings.sThreshold;
  return {level.e, levelS * kFourierScale};
}

}  // namespace

void DecomposeEffect::decomposeFourier(float* frame) {
  const int32_t n = FrameSize;
  const int32_t bins = BinCount;
  const FrameSettings settings = readFrameSettings();
  float* deterministic = magnitudeBuffer;
  float* stochastic = stochasticMagnitudeBuffer;
  float* phase = phaseBuffer;

  frame_steps::windowInput(frame, windowBuffer, n, settings.windowMode);
  nspsRealFftNip(frame, spectrum(), FftOrder, NSP_Forw);
  const float meanLevel = polar_level::toPolarSensingLevel(settings.levelSense, spectrum(),
                                                          deterministic, phase, bins, frame, n);
  const frame_steps::Thresholds thresholds = selectThresholds(settings, meanLevel);
  effectiveDThreshold = thresholds.d;
  effectiveSThreshold = thresholds.s;

  // Both parts shaped and back to spectra in one pass over the bins, the second
  // into the derivative's spectrum, which this method has no use for; the
  // inverse transforms may then consume them.
  SCplx* stochasticSpectrum = derivativeSpectrum();
  fourier_bins::splitBins(phase, deterministic, stochastic, spectrum(), stochasticSpectrum, bins,
                          thresholds, settings.shape);
  // The inverse transforms' 1/n is left to the mix, which reads every sample anyway.
  unscaledInverseRealFftConsuming(spectrum(), deterministicBuffer, FftOrder);
  unscaledInverseRealFftConsuming(stochasticSpectrum, stochasticBuffer, FftOrder);
  FrameSettings scaled = settings;
  scaled.gains.deterministicScale = inverseScale(n);
  scaled.gains.stochasticScale = inverseScale(n);
  finishFrame(frame, scaled);
}
