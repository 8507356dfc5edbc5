// Behaviour the three methods share: window modes, pass-through settings, silent
// frames, level sensing (including D = 0), scaling, and bad samples.
#include <cmath>
#include <limits>
#include <string>

#include "tests/engine/methods_support.h"
#include "tests/support/unusual_floats.h"

namespace {

using namespace methods_test;

// The engine's own window values, as the methods multiply by them.
std::vector<float> windowOf(DecomposeEffect& effect) { return copyOf(effect.windowBuffer, kN); }

struct WindowCase {
  Method method;
  int32_t mode;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
  *out << methodName(c.method) << " window mode " << c.mode;
}

std::string windowCaseName(const testing::TestParamInfo<WindowCase>& info) {
  return std::string(methodName(info.param.method)) + "Mode" + std::to_string(info.param.mode);
}

class WindowModes : public testing::TestWithParam<WindowCase> {};

// With only the original in the mix the output is the frame with the chosen
// windows applied, bit for bit: the parts enter with gain 0.
TEST_P(WindowModes, OriginalOnlyIsTheWindowedFrame) {
  const WindowCase c = GetParam();
  EffectUnderTest effect;
  Settings s;
  s.originalGain = 1.0f;
  s.deterministicGain = 0.0f;
  s.stochasticGain = 0.0f;
  s.windowMode = c.mode;
  s.shape = 4.0f;
  s.d = 0.01f;
  s.s = 0.02f;
  apply(*effect, s);
  const std::vector<float> frame = noiseFrame(11);
  const std::vector<float> w = windowOf(*effect);
  const std::vector<float> out = run(*effect, c.method, frame, noiseFrame(12, 1000.0f));
  for (int32_t i = 0; i < kN; ++i) {
    float expected = frame[i];
    if (windowsInput(c.mode)) expected *= w[i];
    if (windowsOutput(c.mode)) expected *= w[i];
    ASSERT_EQ(out[i], expected) << "sample " << i;
  }
  EXPECT_EQ(effect->spectrumReady, 1);
}

// Hard with Td = 0 and Ts above every value keeps everything in both parts, so
// the output is the sum of the gains times the (windowed) frame.
class OpenThresholds : public testing::TestWithParam<WindowCase> {};

TEST_P(OpenThresholds, HardReconstructsTheFrame) {
  const WindowCase c = GetParam();
  const struct {
    const char* wavelet;
    int32_t kind, p1, p2, levels;
  } transforms[] = {{"haar/1", NSP_Haar, 0, 0, 1}, {"db4/5", NSP_Daublet, 4, 0, 5}};
  for (const auto& t : transforms) {
    if (c.method == Method::Fourier && t.kind != NSP_Haar) continue;
    EffectUnderTest effect;
    Settings s;
    s.shape = kShapeHard;
    s.d = 0.0f;
    s.s = 1e9f;
    s.originalGain = 0.5f;
    s.deterministicGain = 0.25f;
    s.stochasticGain = 1.0f;
    s.windowMode = c.mode;
    s.waveletKind = t.kind;
    s.waveletParam1 = t.p1;
    s.waveletLevels = t.levels;
    apply(*effect, s);
    const std::vector<float> frame = noiseFrame(21);
    const std::vector<float> w = windowOf(*effect);
    const std::vector<float> out = run(*effect, c.method, frame);
    for (int32_t i = 0; i < kN; ++i) {
      double expected = frame[i];
      if (windowsInput(c.mode)) expected *= w[i];
      expected *= 1.75;
      if (windowsOutput(c.mode)) expected *= w[i];
      // Forward and inverse transforms in single precision: a few ulps of the
      // frame's largest sample.
      ASSERT_NEAR(out[i], expected, 1e-5) << t.wavelet << " sample " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllMethods, WindowModes,
                         testing::ValuesIn(std::vector<WindowCase>{
                             {Method::Fourier, 1}, {Method::Fourier, 2},
                             {Method::Fourier, 3}, {Method::Fourier, 4},
                             {Method::Wavelet, 1}, {Method::Wavelet, 2},
                             {Method::Wavelet, 3}, {Method::Wavelet, 4},
                             {Method::Combined, 1}, {Method::Combined, 2},
                             {Method::Combined, 3}, {Method::Combined, 4}}),
                         windowCaseName);

// The combined method always shrinks its residual, so it has no such setting.
INSTANTIATE_TEST_SUITE_P(FourierAndWavelet, OpenThresholds,
                         testing::ValuesIn(std::vector<WindowCase>{
                             {Method::Fourier, 1}, {Method::Fourier, 2},
                             {Method::Fourier, 3}, {Method::Fourier, 4},
                             {Method::Wavelet, 1}, {Method::Wavelet, 2},
                             {Method::Wavelet, 3}, {Method::Wavelet, 4}}),
                         windowCaseName);

// A silent frame stays silent in every shape, with level sensing on or off and
// D zero or not, and leaves nothing that is not a number behind.
TEST(SilentFrame, StaysSilentEverywhere) {
  const float shapes[] = {kShapeShift, kShapeHard, 1.0f, 4.0f};
  for (Method m : {Method::Fourier, Method::Wavelet, Method::Combined}) {
    for (float shape : shapes) {
      for (bool level : {false, true}) {
        for (float d : {0.0f, 0.5f}) {
          for (float sThreshold : {0.0f, 0.7f}) {
            EffectUnderTest effect;
            Settings s;
            s.shape = shape;
            s.levelSense = level;
            s.d = d;
            s.s = sThreshold;
            s.originalGain = 1.0f;
            s.windowMode = kWindowBoth;
            apply(*effect, s);
            const std::vector<float> out =
                run(*effect, m, std::vector<float>(kN, 0.0f), std::vector<float>(kN, 0.0f));
            const std::string where = std::string(methodName(m)) + " shape " +
                                      std::to_string(shape) + " level " + std::to_string(level) +
                                      " D " + std::to_string(d) + " S " + std::to_string(sThreshold);
            EXPECT_EQ(maxAbs(out), 0.0f) << where;
            EXPECT_TRUE(std::isfinite(effect->effectiveSThreshold)) << where;
            EXPECT_TRUE(allFinite(effect->magnitudeBuffer, kBins)) << where;
          }
        }
      }
    }
  }
}

// With level sensing the S threshold follows the frame's mean absolute value,
// with the method's own factor; D = 0 gives the same S threshold as any other D.
TEST(LevelSense, SThresholdIsTheMeanTimesTheMethodsFactorForAnyD) {
  const struct {
    Method method;
    double sFactor;
    double dFactor;  // 0: the method keeps no effective D threshold
  } rows[] = {{Method::Fourier, 400.0, 20.0}, {Method::Wavelet, 1.0, 1.0},
              {Method::Combined, 0.1, 0.0}};
  const std::vector<float> frame = noiseFrame(31, 0.8f);
  double mean = 0.0;
  for (float x : frame) mean += std::fabs(x);
  mean /= kN;
  for (const auto& row : rows) {
    for (float d : {0.0f, 0.3f, 2.5f, 7.0f}) {
      EffectUnderTest effect;
      Settings s;
      s.levelSense = true;
      s.d = d;
      s.s = 0.35f;
      apply(*effect, s);
      run(*effect, row.method, frame);
      const double expectedS = row.sFactor * mean * 0.35f;
      EXPECT_NEAR(effect->effectiveSThreshold, expectedS, 1e-6 * expectedS)
          << methodName(row.method) << " D " << d;
      if (row.dFactor != 0.0) {
        const double expectedD = row.dFactor * mean * d;
        EXPECT_NEAR(effect->effectiveDThreshold, expectedD, 1e-6 * expectedD)
            << methodName(row.method) << " D " << d;
      }
    }
  }
}

TEST(LevelSense, OffUsesTheSettingsWithTheMethodsFactor) {
  const struct {
    Method method;
    float s, d;
  } rows[] = {{Method::Fourier, 0.35f * 20.0f, 1.5f * 20.0f},
              {Method::Wavelet, 0.35f, 1.5f},
              {Method::Combined, 0.35f * 0.1f, -1.0f}};
  for (const auto& row : rows) {
    EffectUnderTest effect;
    Settings s;
    s.levelSense = false;
    s.d = 1.5f;
    s.s = 0.35f;
    apply(*effect, s);
    run(*effect, row.method, noiseFrame(32));
    EXPECT_EQ(effect->effectiveSThreshold, row.s) << methodName(row.method);
    if (row.d >= 0.0f) {
      EXPECT_EQ(effect->effectiveDThreshold, row.d) << methodName(row.method);
    }
  }
}

// With level sensing on (D > 0) the thresholds scale with the frame, so the whole
// decomposition scales with it; by powers of two every step is exact.
TEST(LevelSense, ScalingTheFrameScalesTheOutput) {
  const float shapes[] = {kShapeShift, kShapeHard, 3.0f};
  for (Method m : {Method::Fourier, Method::Wavelet}) {
    for (float shape : shapes) {
      Settings s;
      s.levelSense = true;
      s.shape = shape;
      s.d = 0.4f;
      s.s = 0.2f;
      s.originalGain = 0.5f;
      s.windowMode = kWindowBoth;
      s.waveletKind = NSP_Daublet;
      s.waveletParam1 = 3;
      s.waveletLevels = 4;
      const std::vector<float> frame = noiseFrame(33);
      EffectUnderTest reference;
      apply(*reference, s);
      const std::vector<float> base = run(*reference, m, frame);
      for (float k : {2.0f, 0.125f}) {
        std::vector<float> scaled = frame;
        for (float& x : scaled) x *= k;
        EffectUnderTest effect;
        apply(*effect, s);
        const std::vector<float> out = run(*effect, m, scaled);
        for (int32_t i = 0; i < kN; ++i)
          ASSERT_EQ(out[i], base[i] * k) << methodName(m) << " shape " << shape << " k " << k
                                         << " sample " << i;
      }
    }
  }
}

// Bad samples give a bad frame but never a crash, and leave nothing behind: the
// next clean frame comes out exactly as from a fresh effect.
TEST(BadSamples, DoNotCarryOverToTheNextFrame) {
  const float nan = test_support::kNaN;
  const float inf = test_support::kInfinity;
  const struct {
    const char* what;
    float value;
    bool everywhere;
    bool inDerivativeOnly;
  } bad[] = {{"one NaN", nan, false, false},     {"one +inf", inf, false, false},
             {"one -inf", -inf, false, false},   {"all NaN", nan, true, false},
             {"all +inf", inf, true, false},     {"NaN derivative", nan, true, true}};
  const float shapes[] = {kShapeShift, kShapeHard, 4.0f};
  const std::vector<float> clean = noiseFrame(41);
  const std::vector<float> cleanDerivative = noiseFrame(42, 3000.0f);
  for (Method m : {Method::Fourier, Method::Wavelet, Method::Combined}) {
    for (float shape : shapes) {
      for (bool level : {false, true}) {
        Settings s;
        s.shape = shape;
        s.levelSense = level;
        s.d = level ? 0.0f : 0.05f;
        s.s = 0.1f;
        s.originalGain = 0.5f;
        s.windowMode = kWindowBoth;
        EffectUnderTest fresh;
        apply(*fresh, s);
        const std::vector<float> expected = run(*fresh, m, clean, cleanDerivative);
        ASSERT_TRUE(allFinite(expected.data(), kN));
        for (const auto& b : bad) {
          if (b.inDerivativeOnly && m != Method::Combined) continue;
          std::vector<float> frame = clean;
          std::vector<float> derivative = cleanDerivative;
          std::vector<float>& target = b.inDerivativeOnly ? derivative : frame;
          if (b.everywhere) {
            for (float& x : target) x = b.value;
          } else {
            target[kN / 3] = b.value;
          }
          EffectUnderTest effect;
          apply(*effect, s);
          const std::vector<float> spoilt = run(*effect, m, frame, derivative);
          const std::string where = std::string(methodName(m)) + " shape " +
                                    std::to_string(shape) + " level " + std::to_string(level) +
                                    ", " + b.what;
          // A bad derivative only misleads the peak search; the frame itself is fine.
          if (b.inDerivativeOnly) {
            EXPECT_TRUE(allFinite(spoilt.data(), kN)) << where;
          }
          const std::vector<float> next = run(*effect, m, clean, cleanDerivative);
          for (int32_t i = 0; i < kN; ++i) ASSERT_EQ(next[i], expected[i]) << where << " sample " << i;
        }
      }
    }
  }
}

}  // namespace
