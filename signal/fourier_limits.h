// The orders the Fourier transforms accept: 2^1 .. 2^12 samples, up to the
// engine's long frame. The inverse transform works on a copy of its spectrum on
// the stack (FFTW's input-keeping inverse plans take heap memory on every run),
// and 2^12 samples keep that copy at 16 KiB.
#pragma once

inline constexpr int kMinFftOrder = 1;
inline constexpr int kMaxFftOrder = 12;
