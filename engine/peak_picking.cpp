// The peak picker's two paths (see peak_picking.h). Built with -fno-trapping-math
// and -fno-math-errno like the kernels; neither option changes a computed value.
#include "engine/peak_picking.h"

#include <cstring>

#include "engine/peak_model_kernels.h"

namespace peak_picking {

void pickPeaks(float* X, const float* DX, float* A, float* F, const PeakModel& model,
               const PeakWorkspace& work) {
  if (model.bins - 2 <= 2) return;
  // A zero magnitude is replaced while peaks are picked, which later candidates
  // may see; only then must the bins be taken strictly one after another.
  if (peak_kernels::anyZero(X, model.bins))
    pickPeaksInOrder(X, DX, A, F, model);
  else
    pickPeaksBatched(X, DX, A, F, model, work);
}

void pickPeaksInOrder(float* X, const float* DX, float* A, float* F, const PeakModel& model) {
  using namespace peak_kernels;
  const float rate = model.rateOverPi;
  for (int32_t k = 2; k < model.bins - 2; ++k) {
    if (!risesAboveNeighbours(X, k)) continue;
    const float f = estimateReplacingSilence(X, DX, k, rate);
    if (!nearBinCentre(f, k, model.binWidth, model.halfBinWidth)) continue;

    F[k - 2] = estimateReplacingSilence(X, DX, k - 2, rate);
    F[k - 1] = estimateReplacingSilence(X, DX, k - 1, rate);
    F[k] = f;
    F[k + 1] = estimateReplacingSilence(X, DX, k + 1, rate);
    F[k + 2] = estimateReplacingSilence(X, DX, k + 2, rate);

    // Assigned, not added: where two neighbourhoods overlap, the later peak's
    // values replace the earlier one's. Every lobe takes the peak's frequency.
    auto lobeAt = [&](float distance) { return hannLobe(distance, model.pi, model.twoPi); };
    auto neighbour = [&](float amplitude, int32_t j) {
      return lobeAmplitude(lobeAt(distanceToBin(f, model.binsPerHertz, j)), amplitude,
                           model.threshold);
    };
    const float amplitude =
        peakAmplitude(X[k], lobeAt(foldedDistance(f, model.binsPerHertz)), model.threshold);
    A[k] = amplitude;
    A[k - 1] = neighbour(amplitude, k - 1);
    A[k + 1] = neighbour(amplitude, k + 1);
    A[k - 2] = neighbour(amplitude, k - 2);
    A[k + 2] = neighbour(amplitude, k + 2);
  }
}

void pickPeaksBatched(const float* X, const float* DX, float* A, float* F,
                      const PeakModel& model, const PeakWorkspace& work) {
  const int32_t bins = model.bins;
  float* estimate = work.estimates;
  peak_kernels::estimateFrequencies(X, DX, estimate, bins, model.rateOverPi);

  peak_kernels::markPeaks(X, estimate, work.flags, bins, model.binWidth, model.halfBinWidth);
  int32_t* peaks = work.peaks;
  const int32_t count = peak_kernels::listPeaks(work.flags, 2, bins - 2, peaks);

  float* lobe = work.lobes;
  peak_kernels::lobeDistances(peaks, estimate, work.distances, count, model.binsPerHertz);
  peak_kernels::hannLobes(work.distances, lobe, 5 * count, model.pi, model.twoPi);
  peak_kernels::lobeAmplitudes(peaks, X, lobe, count, model.threshold);

  // Bin order from here on: where two neighbourhoods overlap, the later peak's
  // values replace the earlier one's.
  const float* amplitude = lobe;
  const float* below = lobe + count;
  const float* above = lobe + 2 * count;
  const float* twoBelow = lobe + 3 * count;
  const float* twoAbove = lobe + 4 * count;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t p = peaks[i];
    // Five neighbouring estimates as one block move rather than five (what lands
    // there does not depend on which peak lays it).
    std::memcpy(F + p - 2, estimate + p - 2, 5 * sizeof(float));
    A[p] = amplitude[i];
    A[p - 1] = below[i];
    A[p + 1] = above[i];
    A[p - 2] = twoBelow[i];
    A[p + 2] = twoAbove[i];
  }
}

}  // namespace peak_picking
