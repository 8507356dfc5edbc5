// A frame's bins to magnitudes and phases, with the windowed frame's mean level
// summed in the same pass.
//
// The level is nspsMean of the frame's absolute values: four chains of dependent
// double additions, each as long as a quarter of the frame, whose order fixes
// the threshold's rounding. Alone they run at the adder's latency with nothing
// else to do; here a few links of each chain go with every vector of bins, so
// their wait overlaps the conversion's own work.
#pragma once

#include <cstdint>

#include "signal/signal_library.h"

namespace polar_level {

// What nspcbCartToPolar(spectrum, magnitudes, phases, bins) gives, and returns
// what frame_steps' level sensing reads from `frame` (n values, already
// windowed): the mean of their absolute values, summed in the same order. No
// output may overlap an input; bins <= 0 converts nothing, n <= 0 gives 0.
float cartToPolarSensingLevel(const SCplx* spectrum, float* magnitudes, float* phases,
                              int32_t bins, const float* frame, int32_t n);

// What the methods call: the pass above with level sensing, nspcbCartToPolar
// alone (and a level of 0) without.
float toPolarSensingLevel(bool levelSense, const SCplx* spectrum, float* magnitudes,
                          float* phases, int32_t bins, const float* frame, int32_t n);

// The pass once per instruction set (see signal/cpu_features.h); the call above
// picks one. The tests call each to check that they agree bit for bit.
using Kernel = float(const SCplx* spectrum, float* magnitudes, float* phases, int32_t bins,
                     const float* frame, int32_t n);
Kernel cartToPolarSensingLevelPortable;
Kernel cartToPolarSensingLevelAvx2;
Kernel cartToPolarSensingLevelAvx512;

}  // namespace polar_level
