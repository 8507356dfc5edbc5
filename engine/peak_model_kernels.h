// The per-bin arithmetic of the sinusoidal peak model: frequency estimates from a
// magnitude and its derivative's magnitude, and the Hann window's main lobe.
//
// The effect's own operations evaluate one value at a time through the inline
// functions; the peak picker evaluates whole arrays through the batch calls,
// whose loops are the same functions compiled for the x86-64 baseline and for
// AVX2 (picked once at load time). Every path does the same IEEE operations in
// the same order, so a value never depends on which path computed it.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/peak_math.h"

namespace peak_kernels {

// Twice the fixed rate: the derivative's scale and the sine's factor two.
inline constexpr float kTwiceFixedRate = 88200.0f;

// f = (Fs / pi) asin(|DX| / (2 Fs |X|)); a ratio above 1 has no arcsine and the
// NaN marks an estimate that cannot be a sinusoid. X must not be zero.
[[gnu::always_inline]] inline float frequencyEstimate(float x, float dx, float rateOverPi) {
  const float ratio = dx / x;
  const float r = ratio / kTwiceFixedRate;
  const float y = static_cast<float>(peak_math::arcsine(static_cast<double>(r)));
  return y * rateOverPi;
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

// The two builds behind each batch call, for the tests that check they agree.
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

}  // namespace peak_kernels
