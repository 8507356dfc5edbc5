// Reproducible test signals: the same seed gives the same samples on every run
// and every machine (the generator and the distribution are fixed by the
// standard, and uniform values are formed from the generator's integers here).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace test_support {

// n samples spread evenly over [-amplitude, amplitude).
inline std::vector<float> uniformNoise(std::size_t n, uint32_t seed, float amplitude = 1.0f) {
  std::mt19937 random(seed);
  std::vector<float> samples(n);
  for (float& x : samples) {
    // 24 random bits: every value is exact in float, whatever the library's
    // uniform_real_distribution would do.
    const float unit = static_cast<float>(random() >> 8) * (1.0f / 16777216.0f);
    x = amplitude * (2.0f * unit - 1.0f);
  }
  return samples;
}

}  // namespace test_support
