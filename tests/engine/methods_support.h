// Shared pieces of the decomposition-method tests: an effect with a recording
// host, the settings a case needs, and frames to feed it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/decompose_effect.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/noise.h"

namespace methods_test {

inline constexpr int32_t kN = build::FrameSize;
inline constexpr int32_t kBins = build::BinCount;

enum class Method { Fourier, Wavelet, Combined };

inline const char* methodName(Method m) {
  switch (m) {
    case Method::Fourier: return "Fourier";
    case Method::Wavelet: return "Wavelet";
    case Method::Combined: return "Combined";
  }
  return "?";
}

// The settings the methods read; anything not named keeps the effect's default.
// The gains and level sensing go through the parameter operations, which store
// them unchanged. The rest is written directly: a case runs one method on a frame
// it chose, at exact thresholds (0.3, 1e9) no parameter value gives, with windows
// the Overlap parameter only sets together with a second stream, and with a
// wavelet family, orders and depth named as the transform takes them.
struct Settings {
  float d = 0.0f;
  float s = 1.0f;
  float shape = kShapeHard;
  bool levelSense = false;
  float originalGain = 0.0f;
  float deterministicGain = 1.0f;
  float stochasticGain = 1.0f;
  int32_t windowMode = kWindowNone;
  int32_t waveletKind = NSP_Haar;
  int32_t waveletParam1 = 0;
  int32_t waveletParam2 = 0;
  int32_t waveletLevels = 1;
};

inline void apply(DecomposeEffect& effect, const Settings& s) {
  effect.setParameterValue(presets::kLevelSense, s.levelSense ? 1.0f : 0.0f);
  effect.setParameterValue(presets::kOriginal, s.originalGain);
  effect.setParameterValue(presets::kDeterministic, s.deterministicGain);
  effect.setParameterValue(presets::kStochastic, s.stochasticGain);
  effect.deterministicThreshold = s.d;
  effect.stochasticThreshold = s.s;
  effect.thresholdShape = s.shape;
  effect.windowMode = s.windowMode;
  effect.waveletKind = s.waveletKind;
  effect.waveletParam1 = s.waveletParam1;
  effect.waveletParam2 = s.waveletParam2;
  effect.waveletLevels = s.waveletLevels;
}

using test_support::EffectUnderTest;

// Runs one method on copies of the frame (and derivative), returning the output frame.
inline std::vector<float> run(DecomposeEffect& effect, Method m, std::vector<float> frame,
                              std::vector<float> derivative = {}) {
  if (derivative.empty()) derivative.assign(frame.size(), 0.0f);
  switch (m) {
    case Method::Fourier: effect.decomposeFourier(frame.data()); break;
    case Method::Wavelet: effect.decomposeWavelet(frame.data()); break;
    case Method::Combined: effect.decomposeCombined(frame.data(), derivative.data()); break;
  }
  return frame;
}

inline std::vector<float> noiseFrame(uint32_t seed, float amplitude = 1.0f) {
  return test_support::uniformNoise(kN, seed, amplitude);
}

// The periodic Hann window, in double.
inline double hann(int32_t i) {
  return 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(kN));
}

inline float maxAbs(const std::vector<float>& v) {
  float m = 0.0f;
  for (float x : v) m = std::fmax(m, std::fabs(x));
  return m;
}

inline bool allFinite(const float* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

inline std::vector<float> copyOf(const float* v, std::size_t n) { return {v, v + n}; }

}  // namespace methods_test
