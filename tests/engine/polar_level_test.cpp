// The pass that turns a frame's bins into magnitudes and phases while it sums
// the frame's level, against the two steps it stands for: nspcbCartToPolar, and
// the level that frame_steps reads from a windowed frame. Every instruction-set
// build, bit for bit, with special values in both inputs and lengths that leave
// either the bins or the frame's values over when the other runs out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/frame_steps.h"
#include "engine/polar_level.h"
#include "engine/setting_codes.h"
#include "signal/cpu_features.h"
#include "signal/signal_library.h"
#include "tests/support/bit_equality.h"
#include "tests/support/noise.h"
#include "tests/support/unusual_floats.h"

namespace {

using test_support::sameBits;

// Noise over a wide range of sizes, so that the level's double sums round, with
// the unusual floats laid over the start of both inputs.
std::vector<float> frameValues(int n) {
  std::vector<float> values = test_support::noiseBetween(static_cast<std::size_t>(n), 21, -1.0f,
                                                         1.0f);
  for (int i = 0; i < n; ++i) values[i] *= std::ldexp(1.0f, (i * 7) % 61 - 40);
  return values;
}

std::vector<SCplx> binValues(int bins) {
  const std::vector<float> noise =
      test_support::noiseBetween(2 * static_cast<std::size_t>(bins), 22, -300.0f, 300.0f);
  std::vector<SCplx> spectrum(static_cast<std::size_t>(bins));
  for (int i = 0; i < bins; ++i) spectrum[i] = SCplx{noise[2 * i], noise[2 * i + 1]};
  int i = 0;
  for (const float special : test_support::kSpecialFloats) {
    if (i + 1 >= bins) break;
    spectrum[i++] = SCplx{special, 1.0f};
    spectrum[i++] = SCplx{-2.0f, special};
  }
  return spectrum;
}

// The level as frame_steps reads it from a frame already windowed (e = mean
// with d = 1 and scale = 1).
float stepLevel(std::vector<float> frame) {
  const std::vector<float> unused(frame.size(), 1.0f);
  return frame_steps::windowAndSenseLevel(frame.data(), unused.data(),
                                          static_cast<int32_t>(frame.size()), kWindowOutput,
                                          1.0f, 1.0f)
      .e;
}

TEST(PolarLevel, OnePassIsTheStepsBitForBitInEveryBuild) {
  struct Build {
    const char* name;
    bool available;
    polar_level::Kernel* kernel;
  };
  const Build builds[] = {
      {"baseline", true, polar_level::cartToPolarSensingLevelPortable},
      {"AVX2", signal_cpu::hasAvx2(), polar_level::cartToPolarSensingLevelAvx2},
      {"AVX-512", signal_cpu::hasAvx512(), polar_level::cartToPolarSensingLevelAvx512},
      {"chosen", true, polar_level::cartToPolarSensingLevel},
  };
  struct Lengths {
    int bins;
    int n;
  };
  // Both frame sizes; short ones with a remainder of bins, of quads or of single
  // values; the frame running out long before the bins, and long after them.
  const Lengths lengths[] = {{2049, 4096}, {513, 1024}, {17, 32}, {11, 23},
                             {300, 9},     {3, 301},    {0, 40},  {40, 0}};
  for (const bool special : {false, true}) {
    for (const Lengths& l : lengths) {
      const std::vector<SCplx> spectrum = binValues(l.bins);
      std::vector<float> frame = frameValues(l.n);
      if (special && l.n > 0) {
        frame[0] = test_support::kSmallestSubnormal;
        frame[l.n / 2] = (l.n % 2 == 0) ? test_support::kNaN : test_support::kInfinity;
      }
      std::vector<float> expectedMagnitudes(l.bins);
      std::vector<float> expectedPhases(l.bins);
      nspcbCartToPolar(spectrum.data(), expectedMagnitudes.data(), expectedPhases.data(), l.bins);
      const float expectedLevel = stepLevel(frame);
      for (const Build& build : builds) {
        if (!build.available) continue;
        std::vector<float> magnitudes(l.bins, -1.0f);
        std::vector<float> phases(l.bins, -1.0f);
        const float level = build.kernel(spectrum.data(), magnitudes.data(), phases.data(),
                                         l.bins, frame.data(), l.n);
        const std::string where = std::string(build.name) + ", " + std::to_string(l.bins) +
                                  " bins, " + std::to_string(l.n) + " values" +
                                  (special ? ", special values" : "");
        EXPECT_TRUE(sameBits(magnitudes, expectedMagnitudes)) << where;
        EXPECT_TRUE(sameBits(phases, expectedPhases)) << where;
        EXPECT_TRUE(sameBits(level, expectedLevel)) << where << ": " << level << " against "
                                                         << expectedLevel;
      }
    }
  }
}

}  // namespace
