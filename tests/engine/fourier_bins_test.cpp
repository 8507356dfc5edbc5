// The Fourier method's one pass over the bins against the steps it stands for:
// a copy of the magnitudes, the threshold rule on both copies, then the paired
// polar-to-cartesian conversion. Every rule, every instruction-set build, bit
// for bit, with NaN, infinite, zero and subnormal magnitudes, thresholds met
// exactly, and phases that take the library's sine and cosine.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/fourier_bins.h"
#include "engine/frame_steps.h"
#include "engine/setting_codes.h"
#include "signal/cpu_features.h"
#include "signal/signal_library.h"
#include "tests/support/bit_equality.h"
#include "tests/support/noise.h"
#include "tests/support/unusual_floats.h"

namespace {

using test_support::kInfinity;
using test_support::kNaN;

constexpr float kD = 3.0f;
constexpr float kS = 1.5f;

struct Bins {
  std::vector<float> magnitudes;
  std::vector<float> phases;
};

// Random magnitudes and phases, then the special values laid over the start:
// magnitudes on both thresholds, on the Shift limit's neighbourhood and at the
// unusual floats; phases past the vector sine's limit, infinite and NaN.
Bins testBins(int n) {
  Bins b{test_support::noiseBetween(static_cast<std::size_t>(n), 11, 0.0f, 8.0f),
         test_support::noiseBetween(static_cast<std::size_t>(n), 12, -3.2f, 3.2f)};
  const float magnitudes[] = {kD, kS, std::nextafter(kD, 0.0f), std::nextafter(kS, 9.0f), 0.0f,
                              -0.0f, kNaN, kInfinity, test_support::kSmallestSubnormal,
                              test_support::kLargest, 1e-30f};
  const float phases[] = {0.0f, -0.0f, 3.14159274f, -3.14159274f, 8192.0f, 8193.0f, -1e6f,
                          kInfinity, -kInfinity, kNaN, 1e-40f};
  for (int i = 0; i < n; ++i) {
    if (i < static_cast<int>(std::size(magnitudes))) b.magnitudes[i] = magnitudes[i];
    const int j = n - 1 - i;  // the special phases meet other magnitudes
    if (i < static_cast<int>(std::size(phases))) b.phases[j] = phases[i];
  }
  return b;
}

struct Parts {
  std::vector<float> deterministic;
  std::vector<float> stochastic;
  std::vector<SCplx> deterministicSpectrum;
  std::vector<SCplx> stochasticSpectrum;
};

Parts stepByStep(const Bins& b, frame_steps::Thresholds t, float shape) {
  const int n = static_cast<int>(b.magnitudes.size());
  Parts p{b.magnitudes, b.magnitudes, std::vector<SCplx>(n), std::vector<SCplx>(n)};
  frame_steps::shapeParts(frame_steps::ValueKind::Magnitudes, p.deterministic.data(),
                          p.stochastic.data(), n, t, shape);
  polarPairToCartesian(p.deterministic.data(), p.stochastic.data(), b.phases.data(),
                       p.deterministicSpectrum.data(), p.stochasticSpectrum.data(), n);
  return p;
}

Parts inOnePass(fourier_bins::SplitKernel* kernel, const Bins& b, frame_steps::Thresholds t,
                float shape) {
  const int n = static_cast<int>(b.magnitudes.size());
  Parts p{b.magnitudes, std::vector<float>(n), std::vector<SCplx>(n), std::vector<SCplx>(n)};
  kernel(b.phases.data(), p.deterministic.data(), p.stochastic.data(),
         p.deterministicSpectrum.data(), p.stochasticSpectrum.data(), n, t, shape);
  return p;
}

using test_support::sameBits;

bool sameBits(const std::vector<SCplx>& a, const std::vector<SCplx>& b) {
  return a.size() == b.size() && sameBits(reinterpret_cast<const float*>(a.data()),
                                          reinterpret_cast<const float*>(b.data()), 2 * a.size());
}

TEST(FourierBins, OnePassIsTheStepsBitForBitInEveryBuild) {
  struct Build {
    const char* name;
    bool available;
    fourier_bins::SplitKernel* kernel;
  };
  const Build builds[] = {
      {"baseline", true, fourier_bins::splitBinsPortable},
      {"AVX2", signal_cpu::hasAvx2(), fourier_bins::splitBinsAvx2},
      {"AVX-512", signal_cpu::hasAvx512(), fourier_bins::splitBinsAvx512},
      {"chosen", true, fourier_bins::splitBins},
  };
  struct Rule {
    const char* name;
    float shape;
    frame_steps::Thresholds t;
  };
  const Rule rules[] = {
      {"Shift", kShapeShift, {kD, kS}},
      {"Shift, S above every magnitude", kShapeShift, {kD, 1e30f}},
      {"Hard", kShapeHard, {kD, kS}},
      {"ratio 1", 1.0f, {kD, kS}},
      {"ratio 4.5", 4.5f, {kD, kS}},
      {"ratio 15.5", 15.5f, {kD, kS}},
      {"ratio, thresholds 0", 2.0f, {0.0f, 0.0f}},
      {"ratio, NaN thresholds (a NaN frame's level)", 2.0f, {kNaN, kNaN}},
      {"Hard, infinite thresholds", kShapeHard, {kInfinity, kInfinity}},
      {"NaN shape keeps both parts", kNaN, {kD, kS}},
      {"shape below Shift keeps both parts", -1.0f, {kD, kS}},
  };
  // A frame's bin counts and short lengths that leave a vector loop's remainder.
  for (const int n : {2049, 513, 11, 17, 33}) {
    const Bins b = testBins(n);
    for (const Rule& rule : rules) {
      const Parts expected = stepByStep(b, rule.t, rule.shape);
      for (const Build& build : builds) {
        if (!build.available) continue;
        const Parts got = inOnePass(build.kernel, b, rule.t, rule.shape);
        const std::string where = std::string(rule.name) + ", " + build.name + ", " +
                                  std::to_string(n) + " bins";
        EXPECT_TRUE(sameBits(got.deterministic, expected.deterministic)) << where;
        EXPECT_TRUE(sameBits(got.stochastic, expected.stochastic)) << where;
        EXPECT_TRUE(sameBits(got.deterministicSpectrum, expected.deterministicSpectrum)) << where;
        EXPECT_TRUE(sameBits(got.stochasticSpectrum, expected.stochasticSpectrum)) << where;
      }
    }
  }
}

TEST(FourierBins, NoBinsTouchesNothing) {
  float magnitude = 5.0f;
  float stochastic = 7.0f;
  const float phase = 1.0f;
  SCplx a{1.0f, 2.0f};
  SCplx b{3.0f, 4.0f};
  for (const int n : {0, -1}) {
    fourier_bins::splitBins(&phase, &magnitude, &stochastic, &a, &b, n, {kD, kS}, 4.5f);
    EXPECT_EQ(magnitude, 5.0f);
    EXPECT_EQ(stochastic, 7.0f);
    EXPECT_EQ(a.re, 1.0f);
    EXPECT_EQ(b.im, 4.0f);
  }
}

}  // namespace
