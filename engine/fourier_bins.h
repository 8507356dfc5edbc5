// The Fourier method's work on the bins of one frame, after the forward
// transform and before the inverse ones: each bin's magnitude shaped into a
// deterministic and a stochastic part by the frame's threshold rule, and both
// parts turned back into spectra on the bin's phase, in one pass over the bins.
//
// The pass gives bit for bit what its steps give one after the other (a copy of
// the magnitudes, frame_steps::shapeParts on both copies, polarPairToCartesian),
// NaN and infinite bins included; it only reads each bin once instead of five times.
#pragma once

#include <cstdint>

#include "engine/frame_steps.h"
#include "signal/signal_library.h"

namespace fourier_bins {

// `magnitudes` holds each bin's magnitude (never below zero, as nspcbCartToPolar
// gives it; NaN and infinity are taken) and is left holding the deterministic
// part's, `stochastic` receives the stochastic part's (as the two shaped copies
// would be), and the two spectra receive both parts on `phases`. No array may
// overlap another; n <= 0 does nothing.
void splitBins(const float* phases, float* magnitudes, float* stochastic,
               SCplx* deterministicSpectrum, SCplx* stochasticSpectrum, int32_t n,
               frame_steps::Thresholds thresholds, float shape);

// The loop once per instruction set (see signal/cpu_features.h); splitBins picks
// one. The tests call each to check that they agree bit for bit.
using SplitKernel = void(const float* phases, float* magnitudes, float* stochastic,
                         SCplx* deterministicSpectrum, SCplx* stochasticSpectrum, int32_t n,
                         frame_steps::Thresholds thresholds, float shape);
SplitKernel splitBinsPortable;
SplitKernel splitBinsAvx2;
SplitKernel splitBinsAvx512;

}  // namespace fourier_bins
