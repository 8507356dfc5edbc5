// The three methods against an independent model of them in NumPy and PyWavelets
// (scripts/decomposition_model.py), on random frames, over every threshold shape,
// level sensing on and off and every window mode.
//
// The model makes the frames and picks D and S near the requested places such
// that no decision of the method lies within a few rounding errors of its
// threshold: there the engine's single-precision transforms and the model's
// double-precision ones could decide differently, and the comparison would test
// rounding luck instead of the method. What remains to differ is the rounding of
// the transforms, so the tolerances below are a few single-precision ulps of
// each array's largest value:
// - FFTW in single precision against NumPy in double: a transform's error is
//   spread over all bins, about 1e-7 of the frame's energy per pass;
// - the wavelets in single precision against PyWavelets in double: a few ulps
//   of the largest coefficient per level.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine/methods_support.h"

#ifndef TOVRASK_ORACLE_PYTHON
#define TOVRASK_ORACLE_PYTHON "/usr/bin/python3"
#endif

namespace {

using namespace methods_test;
namespace fs = std::filesystem;

struct ModelCase {
  const char* id;
  Method method;
  float shape;
  bool levelSense;
  int32_t windowMode;
  float originalGain, deterministicGain, stochasticGain;
  int32_t family, p1, p2, levels;
  // Where among the values D and S should fall (0..1); the model picks the
  // exact settings.
  float dPlace, sPlace;
};

const char* modelName(Method m) {
  switch (m) {
    case Method::Fourier: return "fourier";
    case Method::Wavelet: return "wavelet";
    case Method::Combined: return "combined";
  }
  return "?";
}

// Every shape with level sensing on and off, every window mode, for each method;
// the wavelet cases also vary the family, order and depth.
const ModelCase kCases[] = {
    {"fourier-hard-fixed-none", Method::Fourier, kShapeHard, false, 1, 0.5f, 1.0f, 1.0f, 1, 0, 0, 1, 0.6f, 0.4f},
    {"fourier-hard-level-output", Method::Fourier, kShapeHard, true, 3, 0.0f, 1.0f, 0.5f, 1, 0, 0, 1, 0.3f, 0.7f},
    {"fourier-shift-fixed-input", Method::Fourier, kShapeShift, false, 2, 0.25f, 1.0f, 1.0f, 1, 0, 0, 1, 0.7f, 0.3f},
    {"fourier-shift-level-both", Method::Fourier, kShapeShift, true, 4, 0.0f, 0.75f, 1.25f, 1, 0, 0, 1, 0.5f, 0.2f},
    {"fourier-ratio-fixed-both", Method::Fourier, 4.928843f, false, 4, 0.2f, 0.7f, 1.3f, 1, 0, 0, 1, 0.5f, 0.5f},
    {"fourier-ratio1-level-none", Method::Fourier, 1.0f, true, 1, 0.0f, 1.0f, 1.0f, 1, 0, 0, 1, 0.8f, 0.2f},
    {"fourier-ratio-level-input", Method::Fourier, 15.5f, true, 2, 0.0f, 1.0f, 1.0f, 1, 0, 0, 1, 0.4f, 0.6f},
    {"wavelet-hard-fixed-none-db4", Method::Wavelet, kShapeHard, false, 1, 0.5f, 1.0f, 1.0f, 2, 4, 0, 5, 0.6f, 0.4f},
    {"wavelet-hard-level-both-haar", Method::Wavelet, kShapeHard, true, 4, 0.0f, 1.0f, 0.5f, 1, 0, 0, 1, 0.3f, 0.7f},
    {"wavelet-shift-fixed-output-sym5", Method::Wavelet, kShapeShift, false, 3, 0.0f, 1.0f, 1.0f, 3, 5, 0, 3, 0.7f, 0.3f},
    {"wavelet-shift-level-input-coif2", Method::Wavelet, kShapeShift, true, 2, 0.25f, 1.0f, 1.0f, 4, 2, 0, 6, 0.5f, 0.1f},
    {"wavelet-ratio-fixed-both-bior35", Method::Wavelet, 4.5f, false, 4, 0.0f, 1.0f, 1.0f, 6, 3, 5, 3, 0.5f, 0.5f},
    {"wavelet-ratio-level-none-rbio22", Method::Wavelet, 2.0f, true, 1, 0.1f, 0.8f, 1.2f, 7, 2, 2, 4, 0.4f, 0.6f},
    {"combined-fixed-none-haar", Method::Combined, kShapeHard, false, 1, 0.0f, 1.0f, 1.0f, 1, 0, 0, 1, 0.0f, 0.5f},
    {"combined-level-input-db4", Method::Combined, kShapeShift, true, 2, 0.3f, 1.0f, 1.0f, 2, 4, 0, 4, 0.0f, 0.5f},
    {"combined-fixed-output-haar", Method::Combined, 4.0f, false, 3, 0.0f, 1.0f, 0.5f, 1, 0, 0, 3, 0.0f, 0.6f},
    {"combined-level-both-sym4", Method::Combined, kShapeHard, true, 4, 0.0f, 0.5f, 1.0f, 3, 4, 0, 5, 0.0f, 0.4f},
};

std::vector<float> readArray(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<float> values;
  if (!in) return values;
  in.seekg(0, std::ios::end);
  values.resize(static_cast<std::size_t>(in.tellg()) / sizeof(float));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(values.data()),
          static_cast<std::streamsize>(values.size() * sizeof(float)));
  return values;
}

struct Comparison {
  double worst = 0.0;  // largest difference, in units of the array's scale
};

// Compares element by element within tol times the scale (by default the
// largest magnitude among the model's values); NaN must meet NaN.
void expectClose(const char* what, const float* actual, const std::vector<float>& expected,
                 double tol, const std::string& where, double scale = 0.0) {
  ASSERT_FALSE(expected.empty()) << where << ": no model values for " << what;
  if (scale == 0.0) {
    for (float v : expected)
      if (std::isfinite(v)) scale = std::fmax(scale, std::fabs(v));
  }
  if (scale == 0.0) scale = 1.0;
  double worst = 0.0;
  std::size_t worstAt = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::isnan(expected[i]) || std::isnan(actual[i])) {
      ASSERT_EQ(std::isnan(expected[i]), std::isnan(actual[i]))
          << where << ": " << what << "[" << i << "] is " << actual[i] << ", model " << expected[i];
      continue;
    }
    const double difference = std::fabs(static_cast<double>(actual[i]) - expected[i]) / scale;
    if (difference > worst) {
      worst = difference;
      worstAt = i;
    }
  }
  EXPECT_LE(worst, tol) << where << ": " << what << "[" << worstAt << "] is " << actual[worstAt]
                        << ", model " << expected[worstAt] << " (scale " << scale << ")";
  testing::Test::RecordProperty(where + "." + what, std::to_string(worst));
}

// Frequency estimates, each within four times the spread the model gives it
// (from the rounding of the two magnitudes it divides); an infinite spread marks
// a bin whose estimate may come out either way.
void expectFrequencies(const float* actual, const std::vector<float>& expected,
                       const std::vector<float>& spread, const std::string& where) {
  ASSERT_EQ(expected.size(), spread.size()) << where;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::isinf(spread[i])) continue;
    if (std::isnan(expected[i]) || std::isnan(actual[i])) {
      ASSERT_EQ(std::isnan(expected[i]), std::isnan(actual[i]))
          << where << ": frequency[" << i << "] is " << actual[i] << ", model " << expected[i];
      continue;
    }
    ASSERT_NEAR(actual[i], expected[i], 4.0 * spread[i] + 1e-6 * std::fabs(expected[i]))
        << where << ": frequency[" << i << "]";
  }
}

class ModelComparison : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/tovrask-methods-model-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::ofstream request(folder_ / "request.txt");
    request << kN << "\n";
    int seed = 1;
    for (const ModelCase& c : kCases) {
      request << c.id << " " << modelName(c.method) << " " << c.shape << " " << c.levelSense
              << " " << c.windowMode << " " << c.originalGain << " " << c.deterministicGain << " "
              << c.stochasticGain << " " << c.family << " " << c.p1 << " " << c.p2 << " "
              << c.levels << " " << seed++ << " " << c.dPlace << " " << c.sPlace << "\n";
    }
    request.close();
    const std::string command = std::string(TOVRASK_ORACLE_PYTHON) + " " + TOVRASK_SOURCE_DIR +
                                "/scripts/decomposition_model.py " + folder_.string() + " 2> " +
                                (folder_ / "model.log").string();
    status_ = std::system(command.c_str());
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  static std::string modelLog() {
    std::ifstream in(folder_ / "model.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static fs::path folder_;
  static int status_;
};

fs::path ModelComparison::folder_;
int ModelComparison::status_ = -1;

TEST_F(ModelComparison, AllMethodsMatchTheModel) {
  ASSERT_EQ(status_, 0) << "the model did not run: " << modelLog();
  for (const ModelCase& c : kCases) {
    const std::string where = c.id;
    const fs::path base = folder_ / c.id;
    std::ifstream settingsFile(base.string() + ".settings");
    ASSERT_TRUE(settingsFile) << where;
    std::string dText, sText, tdText, tsText;
    settingsFile >> dText >> sText >> tdText >> tsText;
    auto parse = [](const std::string& hex) { return std::strtof(hex.c_str(), nullptr); };
    auto array = [&](const char* name) { return readArray(base.string() + "." + name + ".f32"); };

    EffectUnderTest effect;
    Settings s;
    s.d = parse(dText);
    s.s = parse(sText);
    s.shape = c.shape;
    s.levelSense = c.levelSense;
    s.windowMode = c.windowMode;
    s.originalGain = c.originalGain;
    s.deterministicGain = c.deterministicGain;
    s.stochasticGain = c.stochasticGain;
    s.waveletKind = c.family;
    s.waveletParam1 = c.p1;
    s.waveletParam2 = c.p2;
    s.waveletLevels = c.levels;
    apply(*effect, s);

    std::vector<float> frame = array("frame");
    std::vector<float> derivative = array("derivative");
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(kN)) << where;
    ASSERT_EQ(derivative.size(), static_cast<std::size_t>(kN)) << where;
    switch (c.method) {
      case Method::Fourier: effect->decomposeFourier(frame.data()); break;
      case Method::Wavelet: effect->decomposeWavelet(frame.data()); break;
      case Method::Combined: effect->decomposeCombined(frame.data(), derivative.data()); break;
    }

    const float ts = parse(tsText);
    EXPECT_NEAR(effect->effectiveSThreshold, ts, 2e-6 * std::fabs(ts)) << where;
    if (c.method != Method::Combined) {
      const float td = parse(tdText);
      EXPECT_NEAR(effect->effectiveDThreshold, td, 2e-6 * std::fabs(td)) << where;
    }
    // A ratio shape scales distances from the threshold by s, and their rounding with them.
    const double shaping = c.shape > kShapeShift && c.shape < kShapeHard ? 1.0 + c.shape : 1.0;
    switch (c.method) {
      case Method::Fourier:
        expectClose("output", frame.data(), array("output"), 2e-6 * shaping, where);
        expectClose("magnitude", effect->magnitudeBuffer, array("magnitude"), 2e-6 * shaping, where);
        expectClose("stochastic magnitude", effect->stochasticMagnitudeBuffer,
                    array("stochastic_magnitude"), 2e-6 * shaping, where);
        break;
      case Method::Wavelet:
        expectClose("output", frame.data(), array("output"), 2e-6 * shaping, where);
        expectClose("coefficient", effect->coefficientBuffer, array("coefficient"),
                    2e-6 * shaping, where);
        expectClose("stochastic coefficient", effect->stochasticCoefficientBuffer,
                    array("stochastic_coefficient"), 2e-6 * shaping, where);
        break;
      case Method::Combined: {
        // A peak's amplitude is its magnitude over the lobe at the estimate's
        // distance from the bin centre. An estimate a float ulp apart (about 1e-7
        // of the frequency) moves that distance by up to 5e-5 of a bin, and the
        // lobe's slope turns it into a few 1e-5 of the amplitude: the model and
        // its residual agree to 2e-4 of the largest amplitude, and so do the
        // time-domain parts, measured against the largest output sample.
        const std::vector<float> model = array("model");
        const std::vector<float> output = array("output");
        double amplitudeScale = 0.0, outputScale = 0.0;
        for (float v : model) amplitudeScale = std::fmax(amplitudeScale, std::fabs(v));
        for (float v : output) outputScale = std::fmax(outputScale, std::fabs(v));
        expectClose("windowed derivative", derivative.data(), array("windowed_derivative"), 0.0,
                    where);
        expectClose("output", frame.data(), output, 2e-4, where, outputScale);
        expectClose("model", effect->modelMagnitudeBuffer, model, 2e-4, where, amplitudeScale);
        expectClose("residual", effect->magnitudeBuffer, array("magnitude"), 2e-4, where,
                    amplitudeScale);
        expectClose("coefficient", effect->coefficientBuffer, array("coefficient"), 2e-4, where,
                    outputScale);
        expectFrequencies(effect->peakFrequencyBuffer, array("frequency"),
                          array("frequency_spread"), where);
        EXPECT_EQ(effect->thresholdShape, kShapeShift) << where;
        break;
      }
    }
  }
}

}  // namespace
