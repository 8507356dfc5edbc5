// The combined method: sinusoidal peaks modelled from the spectrum are the
// deterministic part; the rest of the spectrum, shrunk in the wavelet domain,
// is the stochastic part.
//
// Peak frequencies come from the derivative frame: for a sinusoid of frequency f
// the first difference scaled by the rate Fs has |DX| = 2 Fs sin(pi f / Fs) |X|,
// so f = (Fs / pi) asin(|DX| / (2 Fs |X|)). Amplitudes come from the Hann
// window's main lobe, whatever window the frame actually had. The picker and its
// rules: peak_picking.h and peak_model_kernels.h.
#include "engine/decompose_effect.h"
#include "engine/frame_steps.h"
#include "engine/peak_model_kernels.h"
#include "engine/peak_picking.h"
#include "engine/polar_level.h"

namespace {

// The combined method's S threshold is a two-hundredth of the Fourier-scaled
// level, a tenth of the setting without level sensing. Its D threshold is the
// setting itself, the smallest amplitude a modelled peak or lobe keeps.
constexpr float kLevelScale = 20.0f;
constexpr float kLevelSThreshold = 0.005f;
constexpr float kFixedSThreshold = 0.1f;

// The thresholds from the settings or, with level sensing, from the windowed
// frame's mean level (read while its bins go to polar form).
frame_steps::Thresholds selectThresholds(const DecomposeEffect::FrameSettings& settings,
                                         float meanLevel) {
  if (!settings.levelSense)
    return {settings.dThreshold, settings.sThreshold * kFixedSThreshold};
  const float scaled =
      frame_steps::levelFromMean(meanLevel, settings.dThreshold, kLevelScale).perThreshold *
      kLevelSThreshold;
  return {settings.dThreshold, scaled * settings.sThreshold};
}

}  // namespace

void DecomposeEffect::decomposeCombined(float* frame, float* derivative) {
  const int32_t n = FrameSize;
  const int32_t bins = BinCount;
  const FrameSettings settings = readFrameSettings();
  float* x = magnitudeBuffer;
  float* a = modelMagnitudeBuffer;
  nspsbZero(a, bins);
  nspsbZero(peakFrequencyBuffer, bins);

  frame_steps::windowInput(frame, windowBuffer, n, settings.windowMode);
  frame_steps::windowInput(derivative, windowBuffer, n, settings.windowMode);
  nspsRealFftNip(frame, spectrum(), FftOrder, NSP_Forw);
  const float meanLevel = polar_level::toPolarSensingLevel(settings.levelSense, spectrum(), x,
                                                          phaseBuffer, bins, frame, n);
  const frame_steps::Thresholds thresholds = selectThresholds(settings, meanLevel);
  effectiveSThreshold = thresholds.s;
  nspsRealFftNip(derivative, derivativeSpectrum(), FftOrder, NSP_Forw);
  nspcbMag(derivativeSpectrum(), derivativeMagnitudeBuffer, bins);

  peak_picking::pickPeaks(x, derivativeMagnitudeBuffer, a, peakFrequencyBuffer,
                          peakModel(thresholds.d), peakWorkspace());
  // Not clamped: where the model overshoots, the residual points against the phase.
  nspsbSub2(a, x, bins);
  // The residual is always shrunk, and the setting says so from now on.
  thresholdShape = kShapeShift;

  // The model and the residual back to spectra in one pass over the bins, the
  // residual into the derivative's spectrum (its magnitudes are taken); the
  // inverse transforms may then consume both.
  SCplx* residualSpectrum = derivativeSpectrum();
  polarPairToCartesian(a, x, phaseBuffer, spectrum(), residualSpectrum, bins);
  // The residual must be at its level before it is shrunk; the model's 1/n is left
  // to the mix, which reads every sample anyway.
  unscaledInverseRealFftConsuming(spectrum(), deterministicBuffer, FftOrder);
  inverseRealFftConsuming(residualSpectrum, stochasticBuffer, FftOrder);

  const frame_steps::FrameWavelet wavelet(&waveletState, settings.wavelet, FftOrder);
  if (wavelet.ready()) {
    wavelet.decompose(stochasticBuffer, coefficientBuffer);
    frame_steps::shrinkSmallValues(frame_steps::ValueKind::SignedCoefficients, coefficientBuffer,
                                   n, thresholds.s);
    wavelet.reconstruct(coefficientBuffer, stochasticBuffer);
  } else {
    // Without a transform the residual cannot be shrunk: the part stays silent
    // rather than passing the residual through unshaped.
    nspsbZero(stochasticBuffer, n);
  }

  FrameSettings scaled = settings;
  scaled.gains.deterministicScale = inverseScale(n);
  finishFrame(frame, scaled);
}

void DecomposeEffect::pickPeaks(float* X, const float* DX, float* A, float* F) {
  peak_picking::pickPeaks(X, DX, A, F, peakModel(deterministicThreshold), peakWorkspace());
}

peak_picking::PeakModel DecomposeEffect::peakModel(float threshold) const {
  return {BinCount, binWidth, halfBinWidth, binsPerHertz, rateOverPi, pi, twoPi, threshold};
}

peak_picking::PeakWorkspace DecomposeEffect::peakWorkspace() {
  return {frequencyEstimateBuffer, peakFlags.get(), peakBins.get(), lobeDistanceBuffer,
          lobeValueBuffer};
}

// The model's rules one value at a time, at the current D threshold.
float DecomposeEffect::estimateFrequency(float* X, const float* DX, int32_t k) {
  return peak_kernels::estimateReplacingSilence(X, DX, k, rateOverPi);
}

float DecomposeEffect::peakAmplitude(float f, const float* X, int32_t k) {
  const float lobe =
      peak_kernels::hannLobe(peak_kernels::foldedDistance(f, binsPerHertz), pi, twoPi);
  return peak_kernels::peakAmplitude(X[k], lobe, deterministicThreshold);
}

float DecomposeEffect::lobeAmplitude(float f, float a, int32_t j) {
  const float lobe =
      peak_kernels::hannLobe(peak_kernels::distanceToBin(f, binsPerHertz, j), pi, twoPi);
  return peak_kernels::lobeAmplitude(lobe, a, deterministicThreshold);
}
