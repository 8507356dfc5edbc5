// The orders the Fourier transforms accept: 2^1 .. 2^16 samples.
#pragma once

inline constexpr int kMinFftOrder = 1;
inline constexpr int kMaxFftOrder = 16;
