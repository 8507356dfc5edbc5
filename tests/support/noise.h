// Reproducible test signals: the same seed gives the same values on every run
// and every machine. The generator is fixed by the standard, but the standard's
// distributions are not (each library forms its floats and integers its own
// way), so every value here is formed from the generator's integers by hand.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace test_support {

// A stream of reproducible random values, for tests that draw several kinds of
// value from one seed (levels and offsets, block sizes, parameter values).
class NoiseSource {
 public:
  explicit NoiseSource(uint32_t seed) : random_(seed) {}

  // A value in [0, 1) from 24 random bits: every one is exact in float.
  float unit() { return static_cast<float>(random_() >> 8) * (1.0f / 16777216.0f); }

  // A value in [low, high]; the upper end only where rounding reaches it.
  float between(float low, float high) { return low + (high - low) * unit(); }

  // An integer in [low, high], by the multiply-and-shift reduction of 32 random
  // bits (uneven by less than (high - low + 1) / 2^32).
  int32_t integerIn(int32_t low, int32_t high) {
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
    return static_cast<int32_t>(
        low + static_cast<int64_t>((static_cast<uint64_t>(random_()) * span) >> 32));
  }

  // True or false, equally likely: the generator's top bit.
  bool coin() { return (random_() >> 31) != 0; }

 private:
  std::mt19937 random_;
};

// n samples spread evenly over [-amplitude, amplitude).
inline std::vector<float> uniformNoise(std::size_t n, uint32_t seed, float amplitude = 1.0f) {
  NoiseSource source(seed);
  std::vector<float> samples(n);
  for (float& x : samples) x = amplitude * (2.0f * source.unit() - 1.0f);
  return samples;
}

// n samples spread evenly over [low, high].
inline std::vector<float> noiseBetween(std::size_t n, uint32_t seed, float low, float high) {
  NoiseSource source(seed);
  std::vector<float> samples(n);
  for (float& x : samples) x = source.between(low, high);
  return samples;
}

// n samples whose sizes lie in [smallest, 1] with random signs: never zero, so
// a lost sample or a flipped sign always shows.
inline std::vector<float> noiseAwayFromZero(std::size_t n, uint32_t seed, float smallest) {
  NoiseSource source(seed);
  std::vector<float> samples(n);
  for (float& x : samples) {
    const float size = source.between(smallest, 1.0f);
    x = source.coin() ? -size : size;
  }
  return samples;
}

}  // namespace test_support
