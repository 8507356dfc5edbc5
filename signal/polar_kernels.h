// The loops behind nspcbCartToPolar, nspcbPolarToCart and nspcbMag, one build per
// instruction set (see cpu_features.h). The public calls pick one; the tests call
// both to check that they agree bit for bit.
#pragma once

#include "signal/signal_library.h"

namespace signal_polar {

// Largest |phase| that the vector sine and cosine take; anything beyond it (and
// every NaN or infinity) goes through the double-precision library functions.
inline constexpr float kFastPhaseLimit = 8192.0f;

void cartToPolarPortable(const SCplx* source, float* magnitudes, float* phases, int n);
void cartToPolarAvx2(const SCplx* source, float* magnitudes, float* phases, int n);
void polarToCartPortable(const float* magnitudes, const float* phases, SCplx* target, int n);
void polarToCartAvx2(const float* magnitudes, const float* phases, SCplx* target, int n);
void magnitudePortable(const SCplx* source, float* magnitudes, int n);
void magnitudeAvx2(const SCplx* source, float* magnitudes, int n);

}  // namespace signal_polar
