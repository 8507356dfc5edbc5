// The combined method: peak picking, frequency estimates, the Hann-lobe model and
// the residual. Each case runs one step on spectra or a frame made by hand, at
// exact D thresholds no parameter value gives, so settings are written directly.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/peak_model_kernels.h"
#include "engine/peak_picking.h"
#include "tests/engine/methods_support.h"
#include "tests/support/unusual_floats.h"

namespace {

using namespace methods_test;

constexpr double kRate = 44100.0;
const double kBinWidth = kRate / kN;

// The Hann window's main lobe, normalised to 1 at its centre, in double.
double exactLobe(double delta) {
  if (delta == 0.0) return 1.0;
  if (std::fabs(std::fabs(delta) - 1.0) < 1e-12) return 0.5;
  return std::sin(M_PI * delta) / (M_PI * delta * (1.0 - delta * delta));
}

// The derivative magnitude that a sinusoid of frequency f with magnitude x has.
float derivativeMagnitude(float x, double f) {
  return static_cast<float>(x * 2.0 * kRate * std::sin(M_PI * f / kRate));
}

// The lobe as the engine evaluates it: the kernel at the effect's own constants.
float engineLobe(const DecomposeEffect& effect, float distance) {
  return peak_kernels::hannLobe(distance, effect.pi, effect.twoPi);
}

TEST(HannLobe, Table) {
  EffectUnderTest effect;
  EXPECT_EQ(engineLobe(*effect, 0.0f), 1.0f);
  EXPECT_EQ(engineLobe(*effect, 1.0f), 0.5f) << "the limit one bin out";
  EXPECT_EQ(engineLobe(*effect, -1.0f), 0.5f);
  const float inf = test_support::kInfinity;
  for (float far : {1e20f, std::numeric_limits<float>::max(), inf})
    EXPECT_EQ(engineLobe(*effect, far), 0.0f) << far;
  // Away from one bin the single-precision formula follows the exact lobe closely.
  for (int i = 1; i <= 8 * 512; ++i) {
    const float delta = static_cast<float>(i) / 512.0f;
    if (std::fabs(delta - 1.0f) < 0.01f) continue;
    ASSERT_NEAR(engineLobe(*effect, delta), exactLobe(delta), 2e-5) << delta;
  }
}

// Around one bin the formula divides two tiny numbers; every float there still
// gives a finite value no larger than the centre's.
TEST(HannLobe, FiniteForEveryDistanceNearOneBin) {
  EffectUnderTest effect;
  for (float delta = 0.999f; delta <= 1.001f; delta = std::nextafter(delta, 2.0f)) {
    const float w = engineLobe(*effect, delta);
    ASSERT_TRUE(std::isfinite(w)) << delta;
    ASSERT_LE(std::fabs(w), 1.0f) << delta;
  }
}

TEST(LobeAmplitude, OneBinFromAnExactCentreIsHalfTheAmplitude) {
  EffectUnderTest effect;
  effect->deterministicThreshold = 0.0f;
  EXPECT_EQ(effect->lobeAmplitude(0.0f, 2.0f, 1), 1.0f);
  EXPECT_EQ(effect->lobeAmplitude(0.0f, 2.0f, -1), 1.0f);
  EXPECT_EQ(effect->lobeAmplitude(0.0f, -2.0f, 1), 1.0f) << "the size, not the sign";
  effect->deterministicThreshold = 1.5f;
  EXPECT_EQ(effect->lobeAmplitude(0.0f, 2.0f, 1), 0.0f) << "below D";
}

// Spectra made by hand, so that each case decides exactly what the peak search sees.
struct Spectra {
  std::vector<float> x = std::vector<float>(kBins, 0.0f);
  std::vector<float> dx = std::vector<float>(kBins, 0.0f);
  std::vector<float> a = std::vector<float>(kBins, 0.0f);
  std::vector<float> f = std::vector<float>(kBins, 0.0f);

  // A peak at bin k with the lobe's falling neighbours, all read as frequency hz.
  void addPeak(int32_t k, float height, double hz) {
    const float shape[] = {0.1f, 0.5f, 1.0f, 0.5f, 0.1f};
    for (int32_t j = -2; j <= 2; ++j) {
      x[k + j] = height * shape[j + 2];
      dx[k + j] = derivativeMagnitude(x[k + j], hz);
    }
  }
  void pick(DecomposeEffect& effect) { effect.pickPeaks(x.data(), dx.data(), a.data(), f.data()); }
  bool modelIsEmpty() const {
    for (int32_t k = 0; k < kBins; ++k)
      if (a[k] != 0.0f || f[k] != 0.0f) return false;
    return true;
  }
};

// The model the peak search should write for a peak at bin k, frequency hz,
// magnitude x at the peak bin, in double.
void expectPeakModel(const Spectra& s, int32_t k, double hz, double xk, const std::string& where) {
  const double position = hz / kBinWidth;
  double delta = position - std::trunc(position);
  if (delta > 0.5) delta = 1.0 - delta;
  const double amplitude = xk / exactLobe(delta);
  EXPECT_NEAR(s.f[k], hz, 1e-6 * hz) << where;
  EXPECT_NEAR(s.a[k], amplitude, 1e-5 * amplitude) << where;
  for (int32_t j : {k - 2, k - 1, k + 1, k + 2}) {
    const double distance = std::fabs(position - j);
    const double lobe = amplitude * std::fabs(exactLobe(distance));
    // The single-precision lobe divides two small numbers near one bin out, and
    // loses digits in proportion.
    const double tolerance = 1e-5 + 1e-6 / std::fabs(1.0 - distance);
    EXPECT_NEAR(s.a[j], lobe, tolerance * amplitude) << where << " bin " << j;
  }
}

TEST(PickPeaks, CandidateRangeLeavesTwoBinsAtEachEnd) {
  const struct {
    int32_t bin;
    bool accepted;
  } rows[] = {{0, false}, {1, false}, {2, true}, {kBins - 3, true}, {kBins - 2, false},
              {kBins - 1, false}};
  for (const auto& row : rows) {
    EffectUnderTest effect;
    Spectra s;
    s.x[row.bin] = 1000.0f;
    s.dx[row.bin] = derivativeMagnitude(1000.0f, row.bin * kBinWidth);
    s.pick(*effect);
    if (!row.accepted) {
      EXPECT_TRUE(s.modelIsEmpty()) << "bin " << row.bin;
      continue;
    }
    // Near the top of the range the arcsine is steep, and the estimate coarser.
    EXPECT_NEAR(s.f[row.bin], row.bin * kBinWidth, 0.05 * kBinWidth) << "bin " << row.bin;
    EXPECT_GT(s.a[row.bin], 999.0f) << "bin " << row.bin;
    // Silent neighbours get the stand-in magnitude, which stays in the spectrum.
    for (int32_t j : {row.bin - 2, row.bin - 1, row.bin + 1, row.bin + 2}) {
      EXPECT_EQ(s.x[j], 1e-12f) << "bin " << j;
      EXPECT_EQ(s.f[j], 0.0f) << "bin " << j;
    }
  }
}

// Peaks are accepted only when their estimate lies strictly within half a bin of
// the bin's centre; estimates that are not numbers are rejected.
TEST(PickPeaks, AcceptsEstimatesWithinHalfABin) {
  const int32_t k = 40;
  const struct {
    const char* what;
    double offset;  // in bins from k
    bool accepted;
  } rows[] = {{"0.7 below", -0.7, false}, {"0.55 below", -0.55, false},
              {"0.45 below", -0.45, true}, {"on the centre", 0.0, true},
              {"0.3 above", 0.3, true},    {"0.45 above", 0.45, true},
              {"0.55 above", 0.55, false}, {"1.2 above", 1.2, false}};
  for (const auto& row : rows) {
    EffectUnderTest effect;
    Spectra s;
    const double hz = (k + row.offset) * kBinWidth;
    s.addPeak(k, 300.0f, hz);
    s.pick(*effect);
    if (!row.accepted) {
      EXPECT_TRUE(s.modelIsEmpty()) << row.what;
      continue;
    }
    expectPeakModel(s, k, hz, 300.0, row.what);
    for (int32_t j : {k - 2, k - 1, k + 1, k + 2}) EXPECT_NEAR(s.f[j], hz, 1e-5 * hz) << row.what;
  }
  for (float bad : {1e9f, test_support::kNaN}) {
    EffectUnderTest effect;
    Spectra s;
    s.addPeak(k, 300.0f, k * kBinWidth);
    s.dx[k] = bad;  // a ratio above one has no arcsine
    s.pick(*effect);
    EXPECT_TRUE(s.modelIsEmpty()) << bad;
  }
}

// The half-bin edges are strict: find the derivative magnitudes at which the
// estimate crosses each edge and check both sides of the crossing.
TEST(PickPeaks, HalfBinEdgesAreExclusive) {
  const int32_t k = 40;
  EffectUnderTest effect;
  const float centre = static_cast<float>(k) * effect->binWidth;
  const float lo = centre - effect->halfBinWidth;
  const float hi = centre + effect->halfBinWidth;
  Spectra base;
  base.addPeak(k, 300.0f, k * kBinWidth);

  auto estimate = [&](float dxk) {
    Spectra s = base;
    s.dx[k] = dxk;
    return effect->estimateFrequency(s.x.data(), s.dx.data(), k);
  };
  auto accepted = [&](float dxk) {
    Spectra s = base;
    s.dx[k] = dxk;
    s.pick(*effect);
    return !s.modelIsEmpty();
  };
  // The smallest positive float for which the test holds. The estimate never
  // decreases with the derivative magnitude, and past a ratio of one it is NaN,
  // which counts as beyond every edge.
  auto firstWhere = [&](auto test) {
    uint32_t low = 0, high = 0x7f000000u;
    while (low < high) {
      const uint32_t mid = low + (high - low) / 2;
      float value;
      std::memcpy(&value, &mid, sizeof value);
      const float f = estimate(value);
      if (std::isnan(f) || test(f)) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    float value;
    std::memcpy(&value, &low, sizeof value);
    return value;
  };

  const float aboveLo = firstWhere([&](float f) { return f > lo; });
  EXPECT_LE(estimate(std::nextafter(aboveLo, 0.0f)), lo);
  EXPECT_FALSE(accepted(std::nextafter(aboveLo, 0.0f))) << "an estimate at or below the lower edge";
  EXPECT_TRUE(accepted(aboveLo)) << "just above the lower edge";

  const float reachesHi = firstWhere([&](float f) { return f >= hi; });
  EXPECT_GE(estimate(reachesHi), hi);
  EXPECT_FALSE(accepted(reachesHi)) << "an estimate at or above the upper edge";
  EXPECT_TRUE(accepted(std::nextafter(reachesHi, 0.0f))) << "just below the upper edge";
}

// Where two peaks three bins apart share two bins, the later peak's values stand;
// a peak whose amplitude is below D writes zeros over its five bins, and every
// lobe value below D is zero too.
TEST(PickPeaks, OverlappingPeaksAndAmplitudesBelowD) {
  const int32_t k1 = 40, k2 = 43;
  const double hz1 = (k1 + 0.2) * kBinWidth, hz2 = (k2 - 0.3) * kBinWidth;
  const struct {
    const char* what;
    float h1, h2, d;
  } rows[] = {{"both above D", 300.0f, 500.0f, 0.0f},
              {"second below D", 700.0f, 150.0f, 400.0f},
              {"first below D", 300.0f, 500.0f, 400.0f}};
  for (const auto& row : rows) {
    EffectUnderTest effect;
    effect->deterministicThreshold = row.d;
    Spectra s;
    const float heights[] = {20.0f, 100.0f, row.h1, 60.0f, 40.0f, row.h2, row.h2 / 2, row.h2 / 10};
    for (int32_t j = k1 - 2; j <= k2 + 2; ++j) {
      s.x[j] = heights[j - (k1 - 2)];
      s.dx[j] = derivativeMagnitude(s.x[j], j <= k1 ? hz1 : hz2);
    }
    s.pick(*effect);

    const double first = row.h1 / exactLobe(0.2), second = row.h2 / exactLobe(0.3);
    auto model = [&](double amplitude, double position, int32_t j) {
      if (amplitude < row.d) return 0.0;
      const double r = amplitude * std::fabs(exactLobe(position - j));
      return r < row.d ? 0.0 : r;
    };
    // The second peak's five bins, the two shared ones included.
    for (int32_t j = k2 - 2; j <= k2 + 2; ++j) {
      const double expected = j == k2 ? (second < row.d ? 0.0 : second)
                                      : model(second, hz2 / kBinWidth, j);
      EXPECT_NEAR(s.a[j], expected, 1e-5 * second) << row.what << " bin " << j;
    }
    // The first peak's bins that the second does not reach.
    for (int32_t j = k1 - 2; j <= k1; ++j) {
      const double expected = j == k1 ? (first < row.d ? 0.0 : first)
                                      : model(first, hz1 / kBinWidth, j);
      EXPECT_NEAR(s.a[j], expected, 1e-5 * first) << row.what << " bin " << j;
    }
    EXPECT_NEAR(s.f[k1], hz1, 1e-6 * hz1) << row.what;
    EXPECT_NEAR(s.f[k2], hz2, 1e-6 * hz2) << row.what << ": estimates are written even below D";
  }
}

// The picker takes whole batches when no magnitude is zero and goes bin by bin
// otherwise; both must write exactly what the bin-by-bin definition writes,
// including where neighbourhoods overlap, estimates are NaN or magnitudes are tiny.
TEST(PickPeaks, EveryPathWritesWhatBinOrderWrites) {
  enum Pattern { kNoise, kPeaksThreeApart, kPoisoned, kRatiosPastOne, kTiny, kZerosAndTiny };
  const struct {
    const char* what;
    Pattern pattern;
    float d;
  } rows[] = {{"noise", kNoise, 0.0f},
              {"noise, amplitudes around D", kNoise, 40.0f},
              {"peaks three bins apart", kPeaksThreeApart, 0.0f},
              {"NaN and infinite bins", kPoisoned, 0.0f},
              {"ratios past one", kRatiosPastOne, 0.0f},
              {"tiny magnitudes", kTiny, 0.0f},
              {"zeros among tiny magnitudes", kZerosAndTiny, 0.0f}};
  for (const auto& row : rows) {
    test_support::NoiseSource random(21);
    std::vector<float> x(kBins), dx(kBins);
    for (int32_t k = 0; k < kBins; ++k) {
      x[k] = row.pattern == kPeaksThreeApart ? (k % 3 == 0 ? 50.0f : 1.0f + 0.01f * (k % 3))
                                             : random.between(0.01f, 100.0f);
      if (row.pattern == kTiny || row.pattern == kZerosAndTiny) x[k] *= 1e-14f;
      if (row.pattern == kZerosAndTiny && k % 5 == 1) x[k] = 0.0f;
      // Peaks three bins apart all lie near their centres: as many peaks as a
      // spectrum can hold, which fills the picker's work arrays to the end.
      const double hz =
          (k + (row.pattern == kPeaksThreeApart ? 0.1 : random.between(-0.7f, 0.7f))) * kBinWidth;
      dx[k] = derivativeMagnitude(x[k], hz);
      if (row.pattern == kRatiosPastOne && k % 2 == 0) dx[k] = x[k] * 1e6f;
    }
    if (row.pattern == kPoisoned) {
      for (int32_t k = 7; k < kBins; k += 37) x[k] = test_support::kNaN;
      for (int32_t k = 11; k < kBins; k += 41) dx[k] = test_support::kInfinity;
      for (int32_t k = 13; k < kBins; k += 43) x[k] = test_support::kInfinity;
    }

    EffectUnderTest effect;
    effect->deterministicThreshold = row.d;
    Spectra inOrder, picked;
    inOrder.x = picked.x = x;
    inOrder.dx = picked.dx = dx;
    peak_picking::pickPeaksInOrder(inOrder.x.data(), inOrder.dx.data(), inOrder.a.data(),
                                   inOrder.f.data(), effect->peakModel(row.d));
    picked.pick(*effect);
    int32_t peaks = 0;
    for (int32_t k = 0; k < kBins; ++k) {
      ASSERT_EQ(std::memcmp(&picked.a[k], &inOrder.a[k], sizeof(float)), 0)
          << row.what << " A bin " << k << ": " << picked.a[k] << " vs " << inOrder.a[k];
      ASSERT_EQ(std::memcmp(&picked.f[k], &inOrder.f[k], sizeof(float)), 0)
          << row.what << " F bin " << k << ": " << picked.f[k] << " vs " << inOrder.f[k];
      ASSERT_EQ(std::memcmp(&picked.x[k], &inOrder.x[k], sizeof(float)), 0)
          << row.what << " X bin " << k;
      peaks += inOrder.a[k] != 0.0f ? 1 : 0;
    }
    EXPECT_GT(peaks, 0) << row.what << ": the case picks peaks at all";
    if (row.pattern == kPeaksThreeApart) {
      for (int32_t k = 3; k < kBins - 2; k += 3)
        ASSERT_NE(inOrder.f[k], 0.0f) << "every possible peak is taken, bin " << k;
    }
  }
}

// A sinusoid on bin k, unwindowed, with a derivative whose size puts the estimate
// on k's centre to the float: the model takes the whole magnitude and the
// residual there is exactly zero.
TEST(CombinedMethod, SinusoidOnABinCentreLeavesNoResidualAtItsPeak) {
  EffectUnderTest effect;
  Settings settings;
  settings.d = 0.0f;
  settings.s = 0.0f;
  apply(*effect, settings);
  // Not every bin's centre is a value the estimate can take: try bins, and a few
  // derivative sizes a float apart around the exact one, until the estimate lands
  // on a centre.
  bool found = false;
  for (int32_t k = 40; k < 120 && !found; ++k) {
    std::vector<float> frame(kN);
    for (int32_t n = 0; n < kN; ++n)
      frame[n] = static_cast<float>(0.5 * std::cos(2.0 * M_PI * k * n / kN));
    // The first difference scaled by the rate has this size relative to the frame.
    const float exact = static_cast<float>(2.0 * kRate * std::sin(M_PI * k / kN));
    for (int step = -24; step <= 24 && !found; ++step) {
      float g = exact;
      for (int i = 0; i < std::abs(step); ++i) g = std::nextafter(g, step < 0 ? 0.0f : 1e30f);
      std::vector<float> derivative(kN);
      for (int32_t n = 0; n < kN; ++n) derivative[n] = frame[n] * g;
      std::vector<float> x = frame;
      effect->decomposeCombined(x.data(), derivative.data());
      const float f = effect->peakFrequencyBuffer[k];
      ASSERT_NEAR(f * effect->binsPerHertz, k, 1e-3) << "bin " << k;
      if (f * effect->binsPerHertz != static_cast<float>(k)) continue;
      found = true;
      EXPECT_EQ(effect->magnitudeBuffer[k], 0.0f) << "residual at the peak, bin " << k;
      EXPECT_NEAR(effect->modelMagnitudeBuffer[k], 0.25 * kN, 1e-3 * kN);
      EXPECT_TRUE(allFinite(effect->modelMagnitudeBuffer, kBins));
    }
  }
  EXPECT_TRUE(found) << "no sinusoid put the estimate on a centre";
}

// Between bins, the estimate from the windowed frame and its true derivative
// lands within a small fraction of a bin, and the lobe model recovers the
// amplitude; the peak bin's residual is then negative, not clamped.
TEST(CombinedMethod, EstimatesASinusoidBetweenBins) {
  const struct {
    double bin;
  } rows[] = {{30.1}, {30.25}, {30.4}, {29.7}, {kBins / 2 + 0.35}, {kBins * 3 / 4 - 0.45}};
  for (const auto& row : rows) {
    const double hz = row.bin * kBinWidth;
    const double amplitude = 0.3;
    auto sample = [&](int32_t n) { return amplitude * std::sin(2.0 * M_PI * hz * n / kRate + 0.4); };
    std::vector<float> frame(kN), derivative(kN);
    for (int32_t n = 0; n < kN; ++n) {
      frame[n] = static_cast<float>(sample(n));
      derivative[n] = static_cast<float>((sample(n) - sample(n - 1)) * kRate);
    }
    EffectUnderTest effect;
    Settings s;
    s.windowMode = kWindowInput;
    s.d = 0.0f;
    s.s = 0.0f;
    apply(*effect, s);
    effect->decomposeCombined(frame.data(), derivative.data());
    const int32_t k = static_cast<int32_t>(std::lround(row.bin));
    const double estimate = effect->peakFrequencyBuffer[k] / kBinWidth;
    EXPECT_NEAR(estimate, row.bin, 0.01) << row.bin;
    // The Hann window halves the mean level, and the bin holds half the energy.
    EXPECT_NEAR(effect->modelMagnitudeBuffer[k], amplitude * kN / 4.0, 0.005 * amplitude * kN / 4.0)
        << row.bin;
    EXPECT_LT(effect->magnitudeBuffer[k], 0.0f) << row.bin;
  }
}

// With every amplitude below D nothing is modelled; with Ts = 0 nothing is shrunk,
// so the stochastic part is the frame itself.
TEST(CombinedMethod, NoModelAndNoShrinkGivesTheFrame) {
  EffectUnderTest effect;
  Settings s;
  s.d = 1e9f;
  s.s = 0.0f;
  s.deterministicGain = 1.0f;
  s.stochasticGain = 1.0f;
  apply(*effect, s);
  const std::vector<float> frame = noiseFrame(51);
  const std::vector<float> out = run(*effect, Method::Combined, frame, noiseFrame(52, 2000.0f));
  for (int32_t i = 0; i < kBins; ++i) ASSERT_EQ(effect->modelMagnitudeBuffer[i], 0.0f) << i;
  for (int32_t i = 0; i < kN; ++i) {
    ASSERT_EQ(effect->deterministicBuffer[i], 0.0f) << i;
    ASSERT_NEAR(out[i], frame[i], 1e-5) << i;
  }
}

// The residual is always shrunk: the setting reads Shift after a combined frame.
TEST(CombinedMethod, LeavesTheShapeAtShift) {
  for (float shape : {kShapeHard, 3.5f}) {
    EffectUnderTest effect;
    Settings s;
    s.shape = shape;
    apply(*effect, s);
    run(*effect, Method::Combined, noiseFrame(53));
    EXPECT_EQ(effect->thresholdShape, kShapeShift) << shape;
    EXPECT_EQ(effect->spectrumReady, 1);
  }
}

}  // namespace
