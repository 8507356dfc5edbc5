// Test signals and drivers shared by the scheduler, dump and allocation tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/decompose_effect.h"
#include "params/presets.h"
#include "tests/support/bit_equality.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/noise.h"

namespace scheduler_test {

inline constexpr int32_t kFrame = build::FrameSize;

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;

  explicit Stereo(std::size_t n = 0, float fill = 0.0f) : left(n, fill), right(n, fill) {}
  std::size_t size() const { return left.size(); }
};

// Uniform noise in [-1, 1] without exact zeros, so a sign or a lost sample shows.
// The right channel's seed is the left's complement, so the two never match.
inline Stereo noise(std::size_t n, uint32_t seed) {
  Stereo x;
  x.left = test_support::noiseAwayFromZero(n, seed, 0.001f);
  x.right = test_support::noiseAwayFromZero(n, ~seed, 0.001f);
  return x;
}

// A method whose frame comes back bit for bit: the original at gain 1, the parts
// at gain 0 (they add exact zeros, whichever method decomposes), set as a host
// sets them. The overlap is written directly: the scheduler's timing is tested
// without a window, and the Overlap parameter brings one with every factor above 1.
inline void preserveFrames(DecomposeEffect& effect, int32_t overlapFactor) {
  effect.setParameterValue(presets::kMethod, test_support::choice::kFourier);
  effect.setParameterValue(presets::kOriginal, 1.0f);
  effect.setParameterValue(presets::kDeterministic, 0.0f);
  effect.setParameterValue(presets::kStochastic, 0.0f);
  effect.windowMode = kWindowNone;
  effect.overlapFactor = overlapFactor;
}

// Feeds x through processBlock in blocks whose sizes cycle through `blocks`
// (a 0 is an empty call), from separate input and output arrays.
inline Stereo run(DecomposeEffect& effect, const Stereo& x, const std::vector<int32_t>& blocks) {
  Stereo y(x.size(), -99.0f);
  std::size_t t = 0;
  for (std::size_t b = 0; t < x.size(); b = (b + 1) % blocks.size()) {
    const int32_t n = static_cast<int32_t>(std::min<std::size_t>(blocks[b], x.size() - t));
    std::vector<float> inL(x.left.begin() + t, x.left.begin() + t + n);
    std::vector<float> inR(x.right.begin() + t, x.right.begin() + t + n);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {y.left.data() + t, y.right.data() + t};
    effect.processBlock(inputs, outputs, n);
    t += static_cast<std::size_t>(n);
  }
  return y;
}

using test_support::sameBits;

}  // namespace scheduler_test
