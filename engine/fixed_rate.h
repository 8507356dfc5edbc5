// The one sample rate the engine works at, whatever rate the host runs: the
// derivative frames, the bin frequencies and the peak model's estimates all
// assume it, so a recording gives the same split at every host rate.
#pragma once

namespace fixed_rate {

inline constexpr float kSampleRate = 44100.0f;
// The derivative's scale and the sine's factor two in the frequency estimate.
inline constexpr float kTwiceSampleRate = 2.0f * kSampleRate;
// Fs / pi rounded to float: turns an arcsine into hertz.
inline constexpr float kRateOverPi = 14037.4658f;

}  // namespace fixed_rate
