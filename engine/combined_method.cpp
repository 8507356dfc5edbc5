// The combined method: sinusoidal peaks modelled from the spectrum are the
// deterministic part; the rest of the spectrum, shrunk in the wavelet domain,
// is the stochastic part.
//
// Peak frequencies come from the derivative frame: for a sinusoid of frequency f
// the first difference scaled by the rate Fs has |DX| = 2 Fs sin(pi f / Fs) |X|,
// so f = (Fs / pi) asin(|DX| / (2 Fs |X|)). Amplitudes come from the Hann
// window's main lobe, whatever window the frame actually had.
#include "engine/coefficient_rules.h"
#include "engine/decompose_effect.h"

#include <cmath>

#include "engine/peak_model_kernels.h"

namespace {

// The combined method's S threshold is a two-hundredth of the Fourier-scaled
// level, a tenth of the setting without level sensing.
constexpr float kLevelScale = 20.0f;
constexpr float kLevelSThreshold = 0.005f;
constexpr float kFixedSThreshold = 0.1f;
// Stands in for a silent bin's magnitude, so the estimate never divides by zero.
constexpr float kSilentMagnitude = 1e-12f;

}  // namespace

void DecomposeEffect::decomposeCombined(float* frame, float* derivative) {
  const int32_t n = FrameSize;
  const int32_t bins = BinCount;
  float* x = magnitudeBuffer;
  float* a = modelMagnitudeBuffer;
  nspsbZero(a, bins);
  nspsbZero(peakFrequencyBuffer, bins);

  const int32_t mode = windowMode;
  if (mode == kWindowInput || mode == kWindowBoth) {
    nspsbMpy2(windowBuffer, frame, n);
    nspsbMpy2(windowBuffer, derivative, n);
  }

  const float d = deterministicThreshold;
  const float s = stochasticThreshold;
  if (levelSense > 0.5f) {
    const float scaled = senseFrameLevel(frame, d, kLevelScale).perThreshold * kLevelSThreshold;
    effectiveSThreshold = scaled * s;
  } else {
    effectiveSThreshold = s * kFixedSThreshold;
  }
  const float ts = effectiveSThreshold;

  nspsRealFftNip(frame, spectrum(), FftOrder, NSP_Forw);
  nspcbCartToPolar(spectrum(), x, phaseBuffer, bins);
  nspsRealFftNip(derivative, derivativeSpectrum(), FftOrder, NSP_Forw);
  nspcbMag(derivativeSpectrum(), derivativeMagnitudeBuffer, bins);

  pickPeaks(x, derivativeMagnitudeBuffer, a, peakFrequencyBuffer);
  // Not clamped: where the model overshoots, the residual points against the phase.
  nspsbSub2(a, x, bins);
  // The residual is always shrunk, and the setting says so from now on.
  thresholdShape = kShapeShift;

  nspcbPolarToCart(a, phaseBuffer, spectrum(), bins);
  nspsCcsFftNip(spectrum(), deterministicBuffer, FftOrder, NSP_Inv);
  nspcbPolarToCart(x, phaseBuffer, spectrum(), bins);
  nspsCcsFftNip(spectrum(), stochasticBuffer, FftOrder, NSP_Inv);

  const bool ready = nspsWtInit(waveletParam1, waveletParam2, FftOrder, waveletLevels,
                                &waveletState, waveletKind) == 0;
  if (ready) {
    nspsWtDecompose(&waveletState, stochasticBuffer, coefficientBuffer);
    float* c = coefficientBuffer;
    for (int32_t i = 0; i < n; ++i)
      c[i] = std::fabs(c[i]) < ts ? 0.0f : coefficient_rules::shrink(c[i], ts);
    nspsWtReconstruct(&waveletState, coefficientBuffer, stochasticBuffer);
  } else {
    // Without a transform the residual cannot be shrunk: the part stays silent
    // rather than passing the residual through unshaped.
    nspsbZero(stochasticBuffer, n);
  }

  nspWtFree(&waveletState);
  mixParts(frame, mode);
}

void DecomposeEffect::pickPeaks(float* X, const float* DX, float* A, float* F) {
  const int32_t bins = BinCount;
  if (bins - 2 <= 2) return;
  // A zero magnitude is replaced while peaks are picked, which later candidates
  // may see; only then must the bins be taken strictly one after another.
  bool anyZero = false;
  for (int32_t j = 0; j < bins; ++j) anyZero |= X[j] == 0.0f;
  if (anyZero)
    pickPeaksInOrder(X, DX, A, F);
  else
    pickPeaksBatched(X, DX, A, F);
}

void DecomposeEffect::pickPeaksInOrder(float* X, const float* DX, float* A, float* F) {
  const int32_t bins = BinCount;
  // Bins 0, 1 and the last two never qualify: a peak needs two bins each side.
  for (int32_t k = 2; k < bins - 2; ++k) {
    const float peak = X[k];
    // Strict on every side, so a plateau is no peak.
    if (!(peak > X[k - 1] && peak > X[k + 1] && peak > X[k + 2] && peak > X[k - 2])) continue;

    const float f = estimateFrequency(X, DX, k);
    const float centre = static_cast<float>(k) * binWidth;
    const float lo = centre - halfBinWidth;
    const float hi = centre + halfBinWidth;
    // A NaN estimate fails both comparisons.
    if (!(lo < f && f < hi)) continue;

    F[k - 2] = estimateFrequency(X, DX, k - 2);
    F[k - 1] = estimateFrequency(X, DX, k - 1);
    F[k] = f;
    F[k + 1] = estimateFrequency(X, DX, k + 1);
    F[k + 2] = estimateFrequency(X, DX, k + 2);

    // Assigned, not added: where two neighbourhoods overlap, the later peak's
    // values replace the earlier one's. Every lobe takes the peak's frequency.
    const float amplitude = peakAmplitude(f, X, k);
    A[k] = amplitude;
    A[k - 1] = lobeAmplitude(f, amplitude, k - 1);
    A[k + 1] = lobeAmplitude(f, amplitude, k + 1);
    A[k - 2] = lobeAmplitude(f, amplitude, k - 2);
    A[k + 2] = lobeAmplitude(f, amplitude, k + 2);
  }
}

// The same peaks, lobes and estimates as in bin order: with no zero magnitude an
// estimate depends on its own bin alone, so every bin's estimate is taken at
// once, the peaks are listed, and their lobes evaluated together; only the final
// assignments keep the bin order that decides overlapping neighbourhoods.
void DecomposeEffect::pickPeaksBatched(const float* X, const float* DX, float* A, float* F) {
  const int32_t bins = BinCount;
  const float threshold = deterministicThreshold;
  float* estimate = frequencyEstimateBuffer;
  peak_kernels::estimateFrequencies(X, DX, estimate, bins, rateOverPi);

  std::uint8_t* flags = peakFlags.get();
  peak_kernels::markPeaks(X, estimate, flags, bins, binWidth, halfBinWidth);
  int32_t* peaks = peakBins.get();
  int32_t count = 0;
  for (int32_t k = 2; k < bins - 2; ++k) {
    peaks[count] = k;
    count += flags[k];
  }

  float* distance = lobeDistanceBuffer;
  float* lobe = lobeValueBuffer;
  peak_kernels::lobeDistances(peaks, estimate, distance, count, binsPerHertz);
  peak_kernels::hannLobes(distance, lobe, 5 * count, pi, twoPi);
  peak_kernels::lobeAmplitudes(peaks, X, lobe, count, threshold);

  // Bin order from here on: where two neighbourhoods overlap, the later peak's
  // values replace the earlier one's.
  const float* amplitude = lobe;
  const float* below = lobe + count;
  const float* above = lobe + 2 * count;
  const float* twoBelow = lobe + 3 * count;
  const float* twoAbove = lobe + 4 * count;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t p = peaks[i];
    for (int32_t j = p - 2; j <= p + 2; ++j) F[j] = estimate[j];
    A[p] = amplitude[i];
    A[p - 1] = below[i];
    A[p + 1] = above[i];
    A[p - 2] = twoBelow[i];
    A[p + 2] = twoAbove[i];
  }
}

float DecomposeEffect::estimateFrequency(float* X, const float* DX, int32_t k) {
  // The stand-in stays in the spectrum and so in the residual.
  if (X[k] == 0.0f) X[k] = kSilentMagnitude;
  return peak_kernels::frequencyEstimate(X[k], DX[k], rateOverPi);
}

float DecomposeEffect::peakAmplitude(float f, const float* X, int32_t k) {
  const float threshold = deterministicThreshold;
  const float position = f * binsPerHertz;
  float distance = position - std::trunc(position);
  if (distance > 0.5f) distance = 1.0f - distance;
  const float lobe = hannLobe(distance);
  // The peak bin carries the full amplitude, not its lobe value: off-centre
  // estimates leave a negative residual there.
  const float amplitude = X[k] / lobe;
  return amplitude < threshold ? 0.0f : amplitude;
}

float DecomposeEffect::lobeAmplitude(float f, float a, int32_t j) {
  const float threshold = deterministicThreshold;
  // The product is exact in double, so the distance is rounded once, from the
  // exact difference.
  const double position = static_cast<double>(f) * static_cast<double>(binsPerHertz);
  const float distance = static_cast<float>(std::fabs(position - static_cast<double>(j)));
  const float lobe = hannLobe(distance);
  const float r = std::fabs(lobe * a);
  return r < threshold ? 0.0f : r;
}

float DecomposeEffect::hannLobe(float distance) const {
  return peak_kernels::hannLobe(distance, pi, twoPi);
}
