// The per-bin arithmetic of the sinusoidal peak model: frequency estimates from a
// magnitude and its derivative's magnitude, and the Hann window's main lobe.
//
// The effect's own operations evaluate one value at a time through the inline
// functions; the peak picker evaluates whole arrays through the batch calls,
// whose loops are the same functions compiled for the x86-64 baseline, AVX2 and
// AVX-512 (picked once at load time). Every path does the same IEEE operations in
// the same order, so a value never depends on which path computed it.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/fixed_rate.h"
#include "engine/peak_math.h"

namespace peak_kernels {

// f = (Fs / pi) asin(|DX| / (2 Fs |X|)); a ratio above 1 has no arcsine and the
// NaN marks an estimate that cannot be a sinusoid. X must not be zero.
// It is taken in two steps, which the batch call runs as separate passes.
//
// The float quotient ratio / 2Fs is formed as the double product ratio * (1 / 2Fs)
// rounded to float, which spares a division and is the same float: the product
// is within 2^-52 of the quotient, and a float divided by 88200 (odd part 11025)
// stays about 2^-42 or more, relatively, from any point where float rounding
// turns. A test checks every float significand, and the range of tiny quotients.
inline constexpr double kInverseTwiceSampleRate =
    1.0 / static_cast<double>(fixed_rate::kTwiceSampleRate);

[[gnu::always_inline]] inline float sineOfEstimate(float x, float dx) {
  const float ratio = dx / x;
  return static_cast<float>(static_cast<double>(ratio) * kInverseTwiceSampleRate);
}

[[gnu::always_inline]] inline float estimateFromSine(float r, float rateOverPi) {
  const float y = static_cast<float>(peak_math::arcsine(static_cast<double>(r)));
  return y * rateOverPi;
}

// The same for |r| < 1/2, the lower third of the spectrum for a sinusoid.
[[gnu::always_inline]] inline float estimateFromSmallSine(float r, float rateOverPi) {
  const float y = static_cast<float>(peak_math::arcsineBelowHalf(static_cast<double>(r)));
  return y * rateOverPi;
}

[[gnu::always_inline]] inline float frequencyEstimate(float x, float dx, float rateOverPi) {
  return estimateFromSine(sineOfEstimate(x, dx), rateOverPi);
}

// Whether the sine of this angle may come from peak_math::sine.
[[gnu::always_inline]] inline bool reducibleAngle(float angle) {
  return std::fabs(angle) <= static_cast<float>(peak_math::kSineLimit);
}

// The lobe 2 sin(pi d) / (2 pi d (1 - d^2)), normalised to 1 at its centre, with
// the limit 1/2 one bin out (where it reads 0 / 0) and 0 far out (where the
// square overflows and the sine of an infinite angle would make it NaN).
[[gnu::always_inline]] inline float lobeFromSine(float distance, float sine, float twoPi) {
  const float squared = distance * distance;
  const float edge = 1.0f - squared;
  const float twoPiDistance = twoPi * distance;
  const float denominator = twoPiDistance * edge;
  const float bracket = sine / denominator;
  const float lobe = 2.0f * bracket;
  const float far = std::fabs(squared) == INFINITY ? 0.0f : lobe;
  const float edged = edge == 0.0f ? 0.5f : far;
  return distance == 0.0f ? 1.0f : edged;
}

[[gnu::always_inline]] inline float hannLobe(float distance, float pi, float twoPi) {
  const float angle = pi * distance;
  const double wide = static_cast<double>(angle);
  const float sine =
      static_cast<float>(reducibleAngle(angle) ? peak_math::sine(wide) : std::sin(wide));
  return lobeFromSine(distance, sine, twoPi);
}

// The rules of the model, one value at a time. Both pickers (in bin order, and
// in batches) are written with these and nothing else, so they cannot drift apart.

// A magnitude of exactly zero stands in as this, so an estimate never divides by
// zero; the stand-in stays in the spectrum and so in the residual.
inline constexpr float kSilentMagnitude = 1e-12f;

// The estimate of bin k, replacing a zero magnitude there first.
[[gnu::always_inline]] inline float estimateReplacingSilence(float* x, const float* dx, int32_t k,
                                                             float rateOverPi) {
  if (x[k] == 0.0f) x[k] = kSilentMagnitude;
  return frequencyEstimate(x[k], dx[k], rateOverPi);
}

// Bin k stands above the two bins on each side of it, strictly, so a plateau is
// no peak. Bins 0, 1 and the last two never qualify.
[[gnu::always_inline]] inline bool risesAboveNeighbours(const float* x, int32_t k) {
  const float peak = x[k];
  return (peak > x[k - 1]) & (peak > x[k + 1]) & (peak > x[k + 2]) & (peak > x[k - 2]);
}

// The estimate lies strictly within half a bin of bin k's centre; a NaN estimate
// does not.
[[gnu::always_inline]] inline bool nearBinCentre(float f, int32_t k, float binWidth,
                                                 float halfBinWidth) {
  const float centre = static_cast<float>(k) * binWidth;
  return (centre - halfBinWidth < f) & (f < centre + halfBinWidth);
}

// The distance in bins from the estimate's position to the nearest bin centre,
// folded into [0, 1/2] in float arithmetic.
[[gnu::always_inline]] inline float foldedDistance(float f, float binsPerHertz) {
  const float position = f * binsPerHertz;
  const float fraction = position - std::trunc(position);
  return fraction > 0.5f ? 1.0f - fraction : fraction;
}

// The distance in bins from the estimate's position to bin j. The product of two
// floats is exact in double, so the distance is rounded once, from the exact
// difference.
[[gnu::always_inline]] inline float distanceToBin(float f, float binsPerHertz, int32_t j) {
  const double exact = static_cast<double>(f) * static_cast<double>(binsPerHertz);
  return static_cast<float>(std::fabs(exact - static_cast<double>(j)));
}

// The peak bin carries the full amplitude, not its lobe value: off-centre
// estimates leave a negative residual there. Below the D threshold it is 0.
[[gnu::always_inline]] inline float peakAmplitude(float x, float lobe, float threshold) {
  const float amplitude = x / lobe;
  return amplitude < threshold ? 0.0f : amplitude;
}

// A neighbour's value: the lobe times the peak's amplitude, in size; below the D
// threshold it is 0.
[[gnu::always_inline]] inline float lobeAmplitude(float lobe, float amplitude, float threshold) {
  const float r = std::fabs(lobe * amplitude);
  return r < threshold ? 0.0f : r;
}

// Whether any of x[0..n) is zero (of either sign).
bool anyZero(const float* x, int32_t n);

// estimates[j] = frequencyEstimate(x[j], dx[j]) for j < n; no x may be zero.
void estimateFrequencies(const float* x, const float* dx, float* estimates, int32_t n,
                         float rateOverPi);

// flags[k] = 1 where bin k (2 <= k < n - 2) is a peak of the model: larger than
// the two bins on each side (strictly, so a plateau is none) and with a frequency
// estimate strictly within half a bin of the bin's centre (a NaN estimate is
// not); flags[k] = 0 elsewhere in that range.
void markPeaks(const float* x, const float* estimates, std::uint8_t* flags, int32_t n,
               float binWidth, float halfBinWidth);

// The distances in bins from the position of each peak's frequency estimate to
// the bins its lobe is laid on, as five planes of `count` values each: plane 0
// the peak bin's distance folded into [0, 1/2] (float arithmetic), planes 1 to 4
// the exact distances to bins k - 1, k + 1, k - 2 and k + 2 (formed in double,
// rounded once). peaks holds the bins, estimates the per-bin estimates.
void lobeDistances(const int32_t* peaks, const float* estimates, float* distances, int32_t count,
                   float binsPerHertz);

// lobes[i] = hannLobe(distances[i]) for i < n.
void hannLobes(const float* distances, float* lobes, int32_t n, float pi, float twoPi);

// The model's amplitudes from the lobe planes, in place: plane 0 becomes each
// peak's amplitude x[k] / lobe, planes 1 to 4 the lobe values times it in size;
// every value below the threshold becomes 0.
void lobeAmplitudes(const int32_t* peaks, const float* x, float* lobes, int32_t count,
                    float threshold);

// Lists the bins k in [begin, end) whose flag is set, in increasing order, into
// peaks; returns how many. flags holds 0 or 1 per bin; peaks has room for one
// entry more than the list (the scalar tail writes each candidate before it
// counts it).
int32_t listPeaks(const std::uint8_t* flags, int32_t begin, int32_t end, int32_t* peaks);

// The builds behind each batch call, for the tests that check they agree.
void estimateFrequenciesPortable(const float* x, const float* dx, float* estimates, int32_t n,
                                 float rateOverPi);
void estimateFrequenciesAvx2(const float* x, const float* dx, float* estimates, int32_t n,
                             float rateOverPi);
void markPeaksPortable(const float* x, const float* estimates, std::uint8_t* flags, int32_t n,
                       float binWidth, float halfBinWidth);
void markPeaksAvx2(const float* x, const float* estimates, std::uint8_t* flags, int32_t n,
                   float binWidth, float halfBinWidth);
void lobeDistancesPortable(const int32_t* peaks, const float* estimates, float* distances,
                           int32_t count, float binsPerHertz);
void lobeDistancesAvx2(const int32_t* peaks, const float* estimates, float* distances,
                       int32_t count, float binsPerHertz);
void lobeAmplitudesPortable(const int32_t* peaks, const float* x, float* lobes, int32_t count,
                            float threshold);
void lobeAmplitudesAvx2(const int32_t* peaks, const float* x, float* lobes, int32_t count,
                        float threshold);
void hannLobesPortable(const float* distances, float* lobes, int32_t n, float pi, float twoPi);
void hannLobesAvx2(const float* distances, float* lobes, int32_t n, float pi, float twoPi);
void estimateFrequenciesAvx512(const float* x, const float* dx, float* estimates, int32_t n,
                               float rateOverPi);
void markPeaksAvx512(const float* x, const float* estimates, std::uint8_t* flags, int32_t n,
                     float binWidth, float halfBinWidth);
void lobeDistancesAvx512(const int32_t* peaks, const float* estimates, float* distances,
                         int32_t count, float binsPerHertz);
void lobeAmplitudesAvx512(const int32_t* peaks, const float* x, float* lobes, int32_t count,
                          float threshold);
void hannLobesAvx512(const float* distances, float* lobes, int32_t n, float pi, float twoPi);
bool anyZeroPortable(const float* x, int32_t n);
bool anyZeroAvx2(const float* x, int32_t n);
bool anyZeroAvx512(const float* x, int32_t n);
int32_t listPeaksPortable(const std::uint8_t* flags, int32_t begin, int32_t end, int32_t* peaks);
int32_t listPeaksAvx512(const std::uint8_t* flags, int32_t begin, int32_t end, int32_t* peaks);

}  // namespace peak_kernels
