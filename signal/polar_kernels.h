// The loops behind nspcbCartToPolar, nspcbPolarToCart, polarPairToCartesian and
// nspcbMag, one build per instruction set (see cpu_features.h). The public calls
// pick one; the tests call every build to check that they agree bit for bit.
#pragma once

#include "signal/signal_library.h"

namespace signal_polar {

// Largest |phase| that the vector sine and cosine take; anything beyond it (and
// every NaN or infinity) goes through the double-precision library functions.
inline constexpr float kFastPhaseLimit = 8192.0f;

#define TOVRASK_POLAR_DECLARE(suffix)                                                          \
  void cartToPolar##suffix(const SCplx* source, float* magnitudes, float* phases, int n);      \
  void polarToCart##suffix(const float* magnitudes, const float* phases, SCplx* target, int n); \
  void polarPairToCart##suffix(const float* first, const float* second, const float* phases,  \
                               SCplx* firstTarget, SCplx* secondTarget, int n);                \
  void magnitude##suffix(const SCplx* source, float* magnitudes, int n);
TOVRASK_POLAR_DECLARE(Portable)
TOVRASK_POLAR_DECLARE(Avx2)
TOVRASK_POLAR_DECLARE(Avx512)
#undef TOVRASK_POLAR_DECLARE

}  // namespace signal_polar
