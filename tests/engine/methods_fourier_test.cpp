// The Fourier method's thresholds at and around exact magnitudes.
#include <cmath>

#include "tests/engine/methods_support.h"

namespace {

using namespace methods_test;

// An impulse of 10 on a constant of 5/16: every bin but DC has magnitude exactly
// 10 and phase 0, DC has 10 + N * 5/16. All of it is exact in single precision.
constexpr float kImpulse = 10.0f;
constexpr float kLevel = 0.3125f;
constexpr float kOffDc = kImpulse;
constexpr float kDc = kImpulse + kN * kLevel;
// Settings that put a threshold exactly on a magnitude (thresholds are 20 × setting).
constexpr float kAtTen = 0.5f;
const float kAboveTen = std::nextafter(0.5f, 1.0f);
const float kBelowTen = std::nextafter(0.5f, 0.0f);
constexpr float kAtDcMinusTen = kN * kLevel / 20.0f;  // Ts = DC - 10, so L = 10 exactly

std::vector<float> impulseOnConstant() {
  std::vector<float> frame(kN, kLevel);
  frame[0] += kImpulse;
  return frame;
}

// The inverse transform of magnitudes u at DC and v elsewhere, all with phase 0.
double twoLevelSignal(double u, double v, int32_t n) {
  return (u - v) / kN + (n == 0 ? v : 0.0);
}

struct ExactCase {
  const char* what;
  float shape, d, s;
  float detDc, detOther;  // expected deterministic magnitudes
  float stoDc, stoOther;  // expected stochastic magnitudes
};

const ExactCase kExactCases[] = {
    {"Hard: equal to both thresholds stays in both parts", kShapeHard, kAtTen, kAtTen,
     kDc, kOffDc, 0.0f, kOffDc},
    {"Hard: just below Td is removed", kShapeHard, kAboveTen, kAtTen, kDc, 0.0f, 0.0f, kOffDc},
    {"Hard: just above Ts is removed", kShapeHard, kAtTen, kBelowTen, kDc, kOffDc, 0.0f, 0.0f},
    {"Hard: Td = 0 keeps everything", kShapeHard, 0.0f, kAtTen, kDc, kOffDc, 0.0f, kOffDc},
    {"ratio 1: equal stays, DC mirrored past zero", 1.0f, kAtTen, kAtTen, kDc, kOffDc, 0.0f,
     kOffDc},
    {"ratio 1.5: below Td and above Ts scaled", 1.5f, 1.0f, 0.375f, kDc, 5.0f, 0.0f, 3.75f},
    {"Shift: equal to Td pulled to 0, equal to L raised by Ts", kShapeShift, kAtTen,
     kAtDcMinusTen, kDc - 10.0f, 0.0f, 0.0f, kDc},
    {"Shift: Ts above the largest magnitude silences the stochastic part", kShapeShift, kAtTen,
     kDc / 10.0f, kDc - 10.0f, 0.0f, 0.0f, 0.0f},
    {"Shift: Ts = 0 keeps every stochastic magnitude", kShapeShift, 0.0f, 0.0f, kDc, kOffDc, kDc,
     kOffDc},
};

TEST(FourierThresholds, ExactMagnitudesTable) {
  for (const ExactCase& row : kExactCases) {
    EffectUnderTest effect;
    Settings s;
    s.shape = row.shape;
    s.d = row.d;
    s.s = row.s;
    apply(*effect, s);
    const std::vector<float> out = run(*effect, Method::Fourier, impulseOnConstant());
    const float* det = effect->magnitudeBuffer;
    const float* sto = effect->stochasticMagnitudeBuffer;
    EXPECT_EQ(det[0], row.detDc) << row.what;
    EXPECT_EQ(sto[0], row.stoDc) << row.what;
    for (int32_t k = 1; k < kBins; ++k) {
      ASSERT_EQ(det[k], row.detOther) << row.what << " bin " << k;
      ASSERT_EQ(sto[k], row.stoOther) << row.what << " bin " << k;
    }
    for (int32_t n = 0; n < kN; ++n) {
      const double expected = twoLevelSignal(row.detDc, row.detOther, n) +
                              twoLevelSignal(row.stoDc, row.stoOther, n);
      ASSERT_NEAR(out[n], expected, 1e-5 * kDc) << row.what << " sample " << n;
    }
  }
}

// In Shift no stochastic magnitude exceeds the largest one, and with Ts below
// it the quiet bins of a loud frame are lifted to Ts.
TEST(FourierThresholds, ShiftFillsQuietBinsUpToTs) {
  EffectUnderTest effect;
  std::vector<float> frame(kN);
  const int32_t bin = kN / 16;
  for (int32_t n = 0; n < kN; ++n)
    frame[n] = static_cast<float>(std::cos(2.0 * M_PI * bin * n / kN));
  Settings s;
  s.shape = kShapeShift;
  s.d = 1e6f;
  s.s = kN / 2 / 20.0f / 4.0f;  // Ts a quarter of the peak's magnitude N/2
  apply(*effect, s);
  run(*effect, Method::Fourier, frame);
  const float ts = effect->effectiveSThreshold;
  const float* sto = effect->stochasticMagnitudeBuffer;
  EXPECT_EQ(sto[bin], 0.0f);
  for (int32_t k = 0; k < kBins; ++k) {
    if (k == bin) continue;
    ASSERT_GE(sto[k], ts) << "bin " << k;
    ASSERT_LE(sto[k], ts * 1.0001f) << "bin " << k;
  }
}

}  // namespace
