// Polar and cartesian conversions against NumPy's double-precision hypot, arctan2,
// cos and sin, and their answers to zero bins, negative magnitudes, NaN and
// infinity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "signal/cpu_features.h"
#include "signal/polar_kernels.h"
#include "signal/signal_library.h"
#include "tests/signal/python_oracle.h"
#include "tests/signal/signal_test_support.h"

namespace {

constexpr float kInf = test_support::kInfinity;
using test_support::kNaN;
constexpr float kPi = 3.14159265358979f;

// Error limits in float ulps of the exact (double) value. The magnitude is
// formed in double and rounded once, so half an ulp plus a hair for the rare
// double rounding. The phase keeps the octant reduction's quotient as a float
// pair (measured at most 0.69 ulp). The cosine and sine are within 0.9 ulp and the
// product with the magnitude rounds once more (measured at most 1.6 ulp).
constexpr double kMagnitudeUlps = 0.5001;
constexpr double kPhaseUlps = 0.75;
constexpr double kCartesianUlps = 1.75;

// Spectrum-like values plus the awkward ones: zero bins of both zero signs, the
// axes, the diagonals, subnormal and huge parts.
std::vector<SCplx> testValues() {
  std::vector<SCplx> values;
  const std::vector<float> parts = test_support::noiseBetween(40000, 201, -1000.0f, 1000.0f);
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) values.push_back(SCplx{parts[i], parts[i + 1]});
  const std::vector<float> small = test_support::noiseBetween(2000, 202, -1e-3f, 1e-3f);
  for (std::size_t i = 0; i + 1 < small.size(); i += 2) values.push_back(SCplx{small[i] * 1e3f, small[i + 1]});
  const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 3.5f, 1e-40f, -1e-40f, 3e38f, -2e38f, 1e-30f};
  for (float re : special) {
    for (float im : special) values.push_back(SCplx{re, im});
  }
  return values;
}

std::vector<float> testPhases() {
  std::vector<float> phases = test_support::noiseBetween(20000, 203, -kPi, kPi);
  const std::vector<float> wide = test_support::noiseBetween(2000, 204, -8000.0f, 8000.0f);
  phases.insert(phases.end(), wide.begin(), wide.end());
  // Multiples of pi/2 and pi/4, where the cosine or sine is tiny or the quadrant
  // changes, and values past the fast path's limit.
  for (int k = -8; k <= 8; ++k) {
    phases.push_back(static_cast<float>(k * 3.14159265358979323846 / 4.0));
    phases.push_back(std::nextafter(static_cast<float>(k * 3.14159265358979323846 / 4.0), kInf));
  }
  phases.insert(phases.end(), {0.0f, -0.0f, 8192.0f, -8192.0f, 8193.0f, 1e6f, -3e7f, 1e30f});
  return phases;
}

class PolarOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oracle_ = new PythonOracle();
    values_ = new std::vector<SCplx>(testValues());
    phases_ = new std::vector<float>(testPhases());
    // Magnitudes: random of both signs, with zeros and a few large ones.
    magnitudes_ =
        new std::vector<float>(test_support::noiseBetween(phases_->size(), 205, -50.0f, 50.0f));
    (*magnitudes_)[0] = 0.0f;
    (*magnitudes_)[1] = -0.0f;
    (*magnitudes_)[2] = 3e38f;
    polarJob_ = oracle_->polar(*values_);
    cartJob_ = oracle_->cart(*magnitudes_, *phases_);
    ran_ = oracle_->run();
  }
  static void TearDownTestSuite() {
    delete oracle_;
    delete values_;
    delete phases_;
    delete magnitudes_;
  }
  void SetUp() override { ASSERT_TRUE(ran_) << oracle_->error(); }

  static PythonOracle* oracle_;
  static std::vector<SCplx>* values_;
  static std::vector<float>* phases_;
  static std::vector<float>* magnitudes_;
  static int polarJob_;
  static int cartJob_;
  static bool ran_;
};

PythonOracle* PolarOracle::oracle_ = nullptr;
std::vector<SCplx>* PolarOracle::values_ = nullptr;
std::vector<float>* PolarOracle::phases_ = nullptr;
std::vector<float>* PolarOracle::magnitudes_ = nullptr;
int PolarOracle::polarJob_ = 0;
int PolarOracle::cartJob_ = 0;
bool PolarOracle::ran_ = false;

TEST_F(PolarOracle, CartesianToPolarIsHypotAndArctan2) {
  const std::size_t n = values_->size();
  const std::vector<double> expected = oracle_->result(polarJob_);
  ASSERT_EQ(expected.size(), 2 * n);
  std::vector<float> magnitudes(n);
  std::vector<float> phases(n);
  std::vector<float> magnitudesOnly(n);
  nspcbCartToPolar(values_->data(), magnitudes.data(), phases.data(), static_cast<int>(n));
  nspcbMag(values_->data(), magnitudesOnly.data(), static_cast<int>(n));
  double worstMagnitude = 0.0;
  double worstPhase = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const SCplx v = (*values_)[i];
    worstMagnitude = std::max(worstMagnitude, ulpError(magnitudes[i], expected[i]));
    ASSERT_EQ(magnitudesOnly[i], magnitudes[i]) << i;
    if (v.re == 0.0f && v.im == 0.0f) {
      // A zero bin has phase 0 whatever the signs of its zeros (arctan2 says +-pi).
      ASSERT_TRUE(phases[i] == 0.0f && !std::signbit(phases[i])) << i;
      continue;
    }
    const double error = ulpError(phases[i], expected[n + i]);
    worstPhase = std::max(worstPhase, error);
    ASSERT_LE(error, kPhaseUlps) << "re " << v.re << " im " << v.im;
  }
  EXPECT_LE(worstMagnitude, kMagnitudeUlps);
  RecordProperty("worst_phase_ulps", std::to_string(worstPhase));
  RecordProperty("worst_magnitude_ulps", std::to_string(worstMagnitude));
}

TEST_F(PolarOracle, PolarToCartesianIsMagnitudeTimesCosineAndSine) {
  const std::size_t n = phases_->size();
  const std::vector<double> expected = oracle_->result(cartJob_);
  ASSERT_EQ(expected.size(), 2 * n);
  std::vector<SCplx> target(n);
  nspcbPolarToCart(magnitudes_->data(), phases_->data(), target.data(), static_cast<int>(n));
  double worst = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double re = ulpError(target[i].re, expected[2 * i]);
    const double im = ulpError(target[i].im, expected[2 * i + 1]);
    worst = std::max({worst, re, im});
    ASSERT_LE(std::max(re, im), kCartesianUlps)
        << "m " << (*magnitudes_)[i] << " p " << (*phases_)[i] << " -> " << target[i].re << ", "
        << target[i].im;
  }
  RecordProperty("worst_cartesian_ulps", std::to_string(worst));
}

// The engine splits a spectrum into magnitudes and phases, may keep them, and
// puts it back: unchanged values must come back to float precision.
TEST(Polar, RoundTripRestoresTheSpectrum) {
  const std::vector<SCplx> values = testValues();
  const int n = static_cast<int>(values.size());
  std::vector<float> magnitudes(values.size());
  std::vector<float> phases(values.size());
  std::vector<SCplx> back(values.size());
  nspcbCartToPolar(values.data(), magnitudes.data(), phases.data(), n);
  nspcbPolarToCart(magnitudes.data(), phases.data(), back.data(), n);
  for (int i = 0; i < n; ++i) {
    if (std::isinf(magnitudes[i])) continue;  // beyond FLT_MAX: the magnitude itself overflows
    const double scale = std::hypot(double{values[i].re}, double{values[i].im});
    ASSERT_LE(std::fabs(double{back[i].re} - values[i].re), 4e-7 * scale) << i;
    ASSERT_LE(std::fabs(double{back[i].im} - values[i].im), 4e-7 * scale) << i;
  }
}

// A negative magnitude points the value against its phase; a zero magnitude gives
// a zero value.
TEST(Polar, NegativeAndZeroMagnitudesAreUsedAsTheyAre) {
  const std::vector<float> phases = test_support::noiseBetween(100, 301, -kPi, kPi);
  std::vector<float> positive(phases.size(), 2.5f);
  std::vector<float> negative(phases.size(), -2.5f);
  std::vector<float> zero(phases.size(), 0.0f);
  std::vector<SCplx> a(phases.size()), b(phases.size()), c(phases.size());
  const int n = static_cast<int>(phases.size());
  nspcbPolarToCart(positive.data(), phases.data(), a.data(), n);
  nspcbPolarToCart(negative.data(), phases.data(), b.data(), n);
  nspcbPolarToCart(zero.data(), phases.data(), c.data(), n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(b[i].re, -a[i].re);
    EXPECT_EQ(b[i].im, -a[i].im);
    EXPECT_EQ(c[i].re, 0.0f);
    EXPECT_EQ(c[i].im, 0.0f);
  }
}

struct SpecialCase {
  const char* name;
  SCplx value;
  float magnitude;  // NaN: must be NaN
  float phase;      // NaN: must be NaN
};

// Not-a-number and infinite parts give what hypot and atan2 give: nothing is
// hidden behind a finite value.
TEST(Polar, NaNAndInfinityGiveWhatHypotAndArctan2Give) {
  const SpecialCase cases[] = {
      {"inf, inf", {kInf, kInf}, kInf, 0.78539816f},
      {"-inf, inf", {-kInf, kInf}, kInf, 2.3561945f},
      {"-inf, 1", {-kInf, 1.0f}, kInf, kPi},
      {"1, -inf", {1.0f, -kInf}, kInf, -1.5707964f},
      {"inf, NaN", {kInf, kNaN}, kInf, kNaN},
      {"NaN, 1", {kNaN, 1.0f}, kNaN, kNaN},
      {"1, NaN", {1.0f, kNaN}, kNaN, kNaN},
      {"-1, +0", {-1.0f, 0.0f}, 1.0f, kPi},
      {"-1, -0", {-1.0f, -0.0f}, 1.0f, -kPi},
      {"huge", {3e38f, 3e38f}, kInf, 0.78539816f},  // 4.2e38 overflows float, as hypotf does
  };
  for (const SpecialCase& c : cases) {
    float magnitude = 0.0f;
    float phase = 0.0f;
    float magnitudeOnly = 0.0f;
    nspcbCartToPolar(&c.value, &magnitude, &phase, 1);
    nspcbMag(&c.value, &magnitudeOnly, 1);
    if (std::isnan(c.magnitude)) {
      EXPECT_TRUE(std::isnan(magnitude) && std::isnan(magnitudeOnly)) << c.name;
    } else {
      EXPECT_EQ(magnitude, c.magnitude) << c.name;
      EXPECT_EQ(magnitudeOnly, c.magnitude) << c.name;
    }
    if (std::isnan(c.phase)) {
      EXPECT_TRUE(std::isnan(phase)) << c.name;
    } else {
      EXPECT_EQ(phase, c.phase) << c.name;
    }
  }
  const float magnitudes[] = {1.0f, 1.0f, 1.0f, kInf, kNaN};
  const float phases[] = {kNaN, kInf, -kInf, 0.5f, 0.5f};
  SCplx target[5];
  nspcbPolarToCart(magnitudes, phases, target, 5);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(target[i].re) && std::isnan(target[i].im)) << i;
  EXPECT_EQ(target[3].re, kInf);
  EXPECT_EQ(target[3].im, kInf);
  EXPECT_TRUE(std::isnan(target[4].re) && std::isnan(target[4].im));
}

TEST(Polar, NothingIsWrittenForZeroLengthOrNullPointers) {
  SCplx value{3.0f, 4.0f};
  float magnitude = -1.0f;
  float phase = -1.0f;
  nspcbCartToPolar(&value, &magnitude, &phase, 0);
  nspcbCartToPolar(nullptr, &magnitude, &phase, 1);
  nspcbCartToPolar(&value, nullptr, &phase, 1);
  nspcbCartToPolar(&value, &magnitude, nullptr, 1);
  nspcbMag(&value, &magnitude, -3);
  nspcbMag(nullptr, &magnitude, 1);
  EXPECT_EQ(magnitude, -1.0f);
  EXPECT_EQ(phase, -1.0f);
  nspcbPolarToCart(&magnitude, &phase, &value, 0);
  nspcbPolarToCart(nullptr, &phase, &value, 1);
  nspcbPolarToCart(&magnitude, nullptr, &value, 1);
  nspcbPolarToCart(&magnitude, &phase, nullptr, 1);
  EXPECT_EQ(value.re, 3.0f);
  EXPECT_EQ(value.im, 4.0f);
}

// Converting in place (outputs over the input) reads every element before
// writing it and gives the same numbers as separate arrays.
TEST(Polar, InPlaceConversionGivesTheSameNumbers) {
  const std::vector<SCplx> values = testValues();
  const int n = static_cast<int>(values.size());
  std::vector<float> magnitudes(values.size()), phases(values.size());
  nspcbCartToPolar(values.data(), magnitudes.data(), phases.data(), n);

  std::vector<SCplx> inPlace = values;
  std::vector<float> separatePhases(values.size());
  nspcbCartToPolar(inPlace.data(), reinterpret_cast<float*>(inPlace.data()), separatePhases.data(), n);
  EXPECT_EQ(std::memcmp(inPlace.data(), magnitudes.data(), sizeof(float) * values.size()), 0);
  EXPECT_EQ(separatePhases, phases);

  std::vector<SCplx> magnitudesInPlace = values;
  nspcbMag(magnitudesInPlace.data(), reinterpret_cast<float*>(magnitudesInPlace.data()), n);
  EXPECT_EQ(std::memcmp(magnitudesInPlace.data(), magnitudes.data(), sizeof(float) * values.size()), 0);

  // Phases in the upper half of the target array: every phase is read before the
  // values written so far reach it.
  std::vector<SCplx> expected(values.size());
  nspcbPolarToCart(magnitudes.data(), phases.data(), expected.data(), n);
  std::vector<SCplx> shared(values.size());
  float* storage = reinterpret_cast<float*>(shared.data());
  std::copy(phases.begin(), phases.end(), storage + n);
  nspcbPolarToCart(magnitudes.data(), storage + n, shared.data(), n);
  EXPECT_EQ(std::memcmp(shared.data(), expected.data(), sizeof(SCplx) * values.size()), 0);
}

// Every instruction-set build of each loop must agree with the baseline build
// bit for bit, so that the plug-in's output does not depend on the processor.
TEST(Polar, InstructionSetBuildsAgreeBitForBit) {
  struct Build {
    const char* name;
    bool available;
    decltype(&signal_polar::cartToPolarPortable) cartToPolar;
    decltype(&signal_polar::magnitudePortable) magnitude;
    decltype(&signal_polar::polarToCartPortable) polarToCart;
    decltype(&signal_polar::polarPairToCartPortable) polarPairToCart;
  };
  const Build builds[] = {
      {"AVX2", signal_cpu::hasAvx2(), signal_polar::cartToPolarAvx2, signal_polar::magnitudeAvx2,
       signal_polar::polarToCartAvx2, signal_polar::polarPairToCartAvx2},
      {"AVX-512", signal_cpu::hasAvx512(), signal_polar::cartToPolarAvx512,
       signal_polar::magnitudeAvx512, signal_polar::polarToCartAvx512,
       signal_polar::polarPairToCartAvx512},
  };
  const std::vector<SCplx> values = testValues();
  const int n = static_cast<int>(values.size());
  const std::vector<float> phases = testPhases();
  const int bins = static_cast<int>(phases.size());
  const std::vector<float> magnitudes = test_support::noiseBetween(phases.size(), 302, -5.0f, 5.0f);
  const std::vector<float> others = test_support::noiseBetween(phases.size(), 303, -5.0f, 5.0f);
  std::vector<float> m1(values.size()), p1(values.size()), o1(values.size());
  signal_polar::cartToPolarPortable(values.data(), m1.data(), p1.data(), n);
  signal_polar::magnitudePortable(values.data(), o1.data(), n);
  std::vector<SCplx> c1(phases.size()), a1(phases.size()), b1(phases.size());
  signal_polar::polarToCartPortable(magnitudes.data(), phases.data(), c1.data(), bins);
  signal_polar::polarPairToCartPortable(magnitudes.data(), others.data(), phases.data(), a1.data(),
                                        b1.data(), bins);
  bool any = false;
  for (const Build& build : builds) {
    if (!build.available) continue;
    any = true;
    std::vector<float> m2(values.size()), p2(values.size()), o2(values.size());
    build.cartToPolar(values.data(), m2.data(), p2.data(), n);
    build.magnitude(values.data(), o2.data(), n);
    EXPECT_EQ(std::memcmp(m1.data(), m2.data(), sizeof(float) * values.size()), 0) << build.name;
    EXPECT_EQ(std::memcmp(p1.data(), p2.data(), sizeof(float) * values.size()), 0) << build.name;
    EXPECT_EQ(std::memcmp(o1.data(), o2.data(), sizeof(float) * values.size()), 0) << build.name;
    std::vector<SCplx> c2(phases.size()), a2(phases.size()), b2(phases.size());
    build.polarToCart(magnitudes.data(), phases.data(), c2.data(), bins);
    build.polarPairToCart(magnitudes.data(), others.data(), phases.data(), a2.data(), b2.data(),
                          bins);
    EXPECT_EQ(std::memcmp(c1.data(), c2.data(), sizeof(SCplx) * phases.size()), 0) << build.name;
    EXPECT_EQ(std::memcmp(a1.data(), a2.data(), sizeof(SCplx) * phases.size()), 0) << build.name;
    EXPECT_EQ(std::memcmp(b1.data(), b2.data(), sizeof(SCplx) * phases.size()), 0) << build.name;
  }
  if (!any) GTEST_SKIP() << "this processor has neither AVX2 nor AVX-512";
}

// Bins whose root in double lies within a few double ulps of a point halfway
// between two floats (0: exactly on it, where rounding the double root to float
// rounds twice), or just either side of the distance below which the AVX-512
// build stops trusting its estimate of the root (found by search; the number is
// the root's offset from the halfway point in double ulps). Each takes every
// place in a block of sixteen bins whose other roots are exact, so that it meets
// each way a build may take a block's roots and no neighbour sends the block
// down the exact path on its behalf.
TEST(Polar, MagnitudesNearHalfwayBetweenFloatsAgreeInEveryBuild) {
  const SCplx awkward[] = {
      {0x1.bbf778p+9f, -0x1.a059c6p+9f},  // 0
      {0x1.3edc62p+0f, 0x1.a925d8p+0f},   // 0, and the estimate falls on the other side
      {0x1.7c8c0ap+0f, 0x1.a456dp+0f},    // 0
      {0x1.ea4ee8p+0f, 0x1.c94406p+0f},   // 0
      {0x1.8d826p+8f, 0x1.e8917p+7f},     // -4
      {0x1.eaffb2p+0f, 0x1.c41042p+0f},   // 6
      {-0x1.3719ap+5f, 0x1.5b975p+7f},    // -6
      {0x1.3aa592p+0f, 0x1.a3876ap+0f},   // 8
      {0x1.eedcc4p+0f, 0x1.73258ep+0f},   // 26
      {0x1.8bfefp+0f, 0x1.9062acp+0f},    // -36
      {0x1.619d9p+7f, 0x1.4defap+7f},     // 1006
      {0x1.89d564p+9f, -0x1.e5caacp+8f},  // 1040
      {0x1.6a3922p+0f, 0x1.e9c044p+0f},   // 1049
      {0x1.8518e2p+0f, 0x1.8357e8p+0f},   // 1074
  };
  std::vector<SCplx> values;
  for (const SCplx& bin : awkward) {
    for (int place = 0; place < 16; ++place) {
      values.insert(values.end(), 16, SCplx{3.0f, -4.0f});
      values[values.size() - 16 + place] = bin;
    }
  }
  const int n = static_cast<int>(values.size());
  std::vector<float> expected(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double re = values[i].re;
    const double im = values[i].im;
    expected[i] = static_cast<float>(std::sqrt(re * re + im * im));
  }
  struct Build {
    const char* name;
    bool available;
    decltype(&signal_polar::magnitudePortable) magnitude;
  };
  const Build builds[] = {
      {"baseline", true, signal_polar::magnitudePortable},
      {"AVX2", signal_cpu::hasAvx2(), signal_polar::magnitudeAvx2},
      {"AVX-512", signal_cpu::hasAvx512(), signal_polar::magnitudeAvx512},
  };
  for (const Build& build : builds) {
    if (!build.available) continue;
    std::vector<float> got(values.size());
    build.magnitude(values.data(), got.data(), n);
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(std::memcmp(&got[i], &expected[i], sizeof(float)), 0)
          << build.name << ": " << values[i].re << ", " << values[i].im << " gives " << got[i]
          << ", not " << expected[i];
    }
  }
}

// The paired conversion is the single one twice, bit for bit: on the phases that
// take the vector path and those that take the library's (NaN, infinity, past
// the limit), with separate arrays and with outputs written over the inputs.
TEST(Polar, PairedConversionIsTwoSingleOnes) {
  std::vector<float> phases = testPhases();
  phases.insert(phases.end(), {kNaN, kInf, -kInf});
  const int n = static_cast<int>(phases.size());
  std::vector<float> first = test_support::noiseBetween(phases.size(), 304, -5.0f, 5.0f);
  std::vector<float> second = test_support::noiseBetween(phases.size(), 305, -5.0f, 5.0f);
  first[0] = kNaN;
  second[1] = kInf;
  first[2] = -0.0f;
  std::vector<SCplx> expectedFirst(phases.size()), expectedSecond(phases.size());
  nspcbPolarToCart(first.data(), phases.data(), expectedFirst.data(), n);
  nspcbPolarToCart(second.data(), phases.data(), expectedSecond.data(), n);
  std::vector<SCplx> a(phases.size()), b(phases.size());
  polarPairToCartesian(first.data(), second.data(), phases.data(), a.data(), b.data(), n);
  EXPECT_EQ(std::memcmp(a.data(), expectedFirst.data(), sizeof(SCplx) * phases.size()), 0);
  EXPECT_EQ(std::memcmp(b.data(), expectedSecond.data(), sizeof(SCplx) * phases.size()), 0);

  // Inputs stored in the targets' second halves, where each bin is read before
  // it is overwritten: the phases in the first target, the second magnitudes in
  // the second.
  std::vector<SCplx> firstShared(phases.size()), secondShared(phases.size());
  float* firstStorage = reinterpret_cast<float*>(firstShared.data());
  float* secondStorage = reinterpret_cast<float*>(secondShared.data());
  std::copy(phases.begin(), phases.end(), firstStorage + n);
  std::copy(second.begin(), second.end(), secondStorage + n);
  polarPairToCartesian(first.data(), secondStorage + n, firstStorage + n, firstShared.data(),
                       secondShared.data(), n);
  EXPECT_EQ(std::memcmp(firstShared.data(), expectedFirst.data(), sizeof(SCplx) * phases.size()), 0);
  EXPECT_EQ(std::memcmp(secondShared.data(), expectedSecond.data(), sizeof(SCplx) * phases.size()), 0);

  // Bad requests write nothing.
  std::vector<SCplx> untouched(4, SCplx{7.0f, 7.0f});
  polarPairToCartesian(nullptr, second.data(), phases.data(), untouched.data(), untouched.data(), 4);
  polarPairToCartesian(first.data(), second.data(), nullptr, untouched.data(), untouched.data(), 4);
  polarPairToCartesian(first.data(), second.data(), phases.data(), untouched.data(), nullptr, 4);
  polarPairToCartesian(first.data(), second.data(), phases.data(), untouched.data(), untouched.data(), 0);
  for (const SCplx& v : untouched) EXPECT_TRUE(v.re == 7.0f && v.im == 7.0f);
}

}  // namespace
