// The signal-processing calls the engine makes: vector arithmetic, the Hann
// window, real Fourier transforms and discrete wavelet transforms.
//
// Conventions (checked against NumPy and PyWavelets by the tests):
// - data are 32-bit floats; complex values are (real, imaginary) pairs; n counts elements;
// - forward transform unscaled (numpy.fft.rfft), inverse divided by N (numpy.fft.irfft),
//   N/2 + 1 complex bins;
// - Hann window periodic: w[n] = 0.5 - 0.5 cos(2 pi n / N);
// - wavelets with periodic boundary, coefficients laid out [A_L | D_L | ... | D_1]
//   like numpy.concatenate(pywt.wavedec(x, name, mode='periodization', level=L)).
//
// Nothing here allocates or plans on the audio path: Fourier plans are prepared by
// nspsFftPrepare (called when an effect is constructed) and wavelet transforms work
// in a workspace their caller attaches once.
//
// Answers to bad requests (nothing crashes, nothing reads or writes memory it was
// not given):
// - n <= 0 or a null pointer: the call does nothing; nspsMean and nspsMax answer 0.
// - nspsMax skips NaN entries and answers NaN only when every entry is NaN.
// - nspsMean sums in double: the correctly rounded mean in all but contrived cases.
// - Fourier transforms: an order outside 1..12 or a null target writes nothing; an
//   order never prepared, a null source, the wrong flag, or source and target
//   sharing memory fill the target with zeros. Unaligned arrays are fine.
// - Polar conversions: arrays that overlap are converted element by element in
//   increasing order, each element read before it is written.
// - Wavelets: nspsWtInit answers a non-zero status (see signal/wavelet_status.h)
//   and leaves the state invalid for an unknown family or order/pair, levels
//   outside 0..order, order outside 1..24, or a workspace missing or shorter than
//   nspsWtWorkspaceLength(order). Decompose and reconstruct with an invalid state copy their
//   input (2^order samples, when the order is in range; nothing otherwise). A null
//   source gives zeros; source and target may be the same array.
#pragma once

#include <cstdint>

struct SCplx {
  float re;
  float im;
};

// Flags of the Fourier transforms.
inline constexpr int NSP_Forw = 1;
inline constexpr int NSP_Inv = 2;

// Wavelet family codes.
inline constexpr int NSP_Haar = 1;
inline constexpr int NSP_Daublet = 2;
inline constexpr int NSP_Symmlet = 3;
inline constexpr int NSP_Coiflet = 4;
inline constexpr int NSP_Vaidyanathan = 5;
inline constexpr int NSP_BSpline = 6;
inline constexpr int NSP_BSplineDual = 7;

// The longest filter of any family (Coifman 5 has 30 taps).
inline constexpr int kWaveletMaxTaps = 32;

// One tap of a filtered output, as the transforms sum it: weight times input
// `input` (0 or 1 of a level's two arrays) at the output's index plus `offset`.
struct NSPWtTap {
  int input;
  int offset;
  float weight;
};

// The taps one kind of output sums, in order, zero taps left out.
struct NSPWtTapList {
  NSPWtTap taps[kWaveletMaxTaps];
  int count;
  int lowest;   // smallest offset, at most 0
  int highest;  // largest offset, at least 0
};

// The two kinds of output a level computes; `shared` when both read the same
// inputs in the same order.
struct NSPWtTapPair {
  NSPWtTapList first;
  NSPWtTapList second;
  int shared;
  int lowest;
  int highest;
};

// The wavelet transform's state: filled in place by nspsWtInit, no heap memory.
struct NSPWtState {
  int valid;          // 1 when the last nspsWtInit accepted its arguments
  int family;
  int param1;
  int param2;
  int order;          // signal length is 2^order
  int levels;
  int filterLength;   // even; shorter filters are zero padded to it
  float decLo[kWaveletMaxTaps];
  float decHi[kWaveletMaxTaps];
  float recLo[kWaveletMaxTaps];
  float recHi[kWaveletMaxTaps];
  float* workspace;   // attached by the owner; nspsWtWorkspaceLength(order) floats
  int workspaceLength;
  // Which filter bank the filters and taps below were listed from (its index in
  // the bank table plus one; 0 for none). The engine sets a state up afresh for
  // every frame, nearly always with the same bank: nspsWtInit lists it again
  // only when it changes. nspsWtAttachWorkspace clears it, so a state that has
  // never been attached (and cannot be set up) carries no stale listing.
  int listedBank;
  // The filters as the transforms run them, listed by nspsWtInit once rather
  // than by every transform.
  NSPWtTapPair analysisTaps;   // lowpass and highpass outputs
  NSPWtTapPair synthesisTaps;  // even and odd outputs
};

// Vector operations.
void nspsbZero(float* buffer, int n);
void nspsbSet(float value, float* buffer, int n);
void nspsbCopy(const float* source, float* target, int n);
void nspsbAdd2(const float* source, float* target, int n);
void nspsbSub2(const float* source, float* target, int n);
void nspsbMpy1(float value, float* target, int n);
void nspsbMpy2(const float* source, float* target, int n);
void nspsbAbs2(const float* source, float* target, int n);
float nspsMean(const float* buffer, int n);
float nspsMax(const float* buffer, int n);
void nspsWinHann(float* buffer, int n);

// Fourier transforms of 2^order samples.
// Prepares whatever transforms of this order need; safe to call from several
// threads at once; false when the order is outside what the layer supports.
bool nspsFftPrepare(int order);
void nspsRealFftNip(const float* source, SCplx* target, int order, int flag);
void nspsCcsFftNip(const SCplx* source, float* target, int order, int flag);
void nspcbCartToPolar(const SCplx* source, float* magnitudes, float* phases, int n);
void nspcbPolarToCart(const float* magnitudes, const float* phases, SCplx* target, int n);
void nspcbMag(const SCplx* source, float* magnitudes, int n);
// nspcbPolarToCart of two magnitude arrays that share one phase array, in one
// pass: each bin's cosine and sine are computed once. Bit for bit the two calls.
void polarPairToCartesian(const float* first, const float* second, const float* phases,
                          SCplx* firstTarget, SCplx* secondTarget, int n);
// nspsCcsFftNip(spectrum, target, order, NSP_Inv) without keeping the spectrum:
// the transform runs on it in place of a copy and leaves it overwritten. The
// same samples, bit for bit. Bad requests as for nspsCcsFftNip.
void inverseRealFftConsuming(SCplx* spectrum, float* target, int order);
// inverseRealFftConsuming without its last step, for a caller that scales the
// samples in a pass of its own: each sample is n times as large (as FFTW's
// inverse leaves it), and multiplying it by inverseScale(n) gives
// inverseRealFftConsuming's sample bit for bit. Bad requests as for
// nspsCcsFftNip (zeros need no scaling).
void unscaledInverseRealFftConsuming(SCplx* spectrum, float* target, int order);
inline float inverseScale(int n) { return 1.0f / static_cast<float>(n); }

// Wavelet transforms.
// The floats of work space a transform of 2^order samples needs: the signal's
// length and a few more, for the short periodic extensions at the ends of each
// level's arrays. For orders kMinWaveletOrder .. kMaxWaveletOrder.
inline constexpr int kWaveletWorkspacePadding = 96;
inline constexpr int nspsWtWorkspaceLength(int order) {
  return (1 << order) + kWaveletWorkspacePadding;
}
// Gives the state its work space (at least nspsWtWorkspaceLength(order) floats
// for the largest order it will see); nspsWtInit keeps it.
void nspsWtAttachWorkspace(NSPWtState* state, float* workspace, int length);
// Returns 0 on success; a non-zero status leaves the state invalid.
int nspsWtInit(int param1, int param2, int order, int levels, NSPWtState* state, int family);
void nspsWtDecompose(const NSPWtState* state, const float* source, float* target);
void nspsWtReconstruct(const NSPWtState* state, const float* coefficients, float* target);
void nspWtFree(NSPWtState* state);
