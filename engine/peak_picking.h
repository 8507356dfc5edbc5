// The Combined method's peak picker: finds the spectrum's sinusoidal peaks and
// lays each one's modelled amplitude and frequency on its bin and the two bins
// each side of it.
//
// Two ways lead to the same result. In bin order, one estimate at a time, as the
// model is defined: a zero magnitude is replaced while peaks are picked, and
// later candidates see the replacement. In batches, valid when no magnitude is
// zero (nothing then changes the spectrum while peaks are picked): every bin's
// estimate at once, the peaks listed, their lobes evaluated together, and only
// the final assignments in bin order. Both are written with the rules of
// peak_model_kernels.h, so they cannot drift apart; a test holds them equal bit
// for bit.
#pragma once

#include <cstdint>

namespace peak_picking {

// The model's fixed quantities and the frame's D threshold, read once per frame.
struct PeakModel {
  int32_t bins;
  float binWidth;
  float halfBinWidth;
  float binsPerHertz;
  float rateOverPi;
  float pi;
  float twoPi;
  float threshold;
};

// The batched picker's work arrays: an estimate and a peak flag per bin, the bins
// of the accepted peaks (a third of the bins at most: peaks stand at least three
// apart), and five lobe distances and five lobe values per peak.
struct PeakWorkspace {
  float* estimates;
  std::uint8_t* flags;
  int32_t* peaks;
  float* distances;
  float* lobes;
};

// The most peaks a spectrum of `bins` bins holds.
constexpr int32_t maxPeaks(int32_t bins) { return bins / 3 + 1; }

// Fills A (amplitudes) and F (frequencies) at each peak and its four neighbours;
// the caller clears them first. X may have zero magnitudes replaced.
void pickPeaks(float* X, const float* DX, float* A, float* F, const PeakModel& model,
               const PeakWorkspace& work);

void pickPeaksInOrder(float* X, const float* DX, float* A, float* F, const PeakModel& model);
// No magnitude in X may be zero.
void pickPeaksBatched(const float* X, const float* DX, float* A, float* F,
                      const PeakModel& model, const PeakWorkspace& work);

}  // namespace peak_picking
