// The wavelet method's thresholds at exact coefficient values, and the Shift
// rule's signed maximum.
#include <algorithm>
#include <cmath>

#include "engine/aligned_buffer.h"
#include "tests/engine/methods_support.h"

namespace {

using namespace methods_test;

// The coefficients the method will see for a frame, from a transform of our own.
std::vector<float> coefficientsOf(const std::vector<float>& frame, int32_t family, int32_t p1,
                                  int32_t levels) {
  AlignedBuffer workspace(nspsWtWorkspaceLength(build::FftOrder));
  NSPWtState state{};
  nspsWtAttachWorkspace(&state, workspace, static_cast<int>(workspace.size()));
  EXPECT_EQ(nspsWtInit(p1, 0, build::FftOrder, levels, &state, family), 0);
  std::vector<float> c(kN);
  nspsWtDecompose(&state, frame.data(), c.data());
  nspWtFree(&state);
  return c;
}

struct ExactCase {
  const char* what;
  float shape;
};

// D and S set exactly to the size of chosen coefficients: a coefficient equal to
// its threshold is kept (Hard, ratio) or pulled to exactly zero (Shift), and
// in Shift a stochastic coefficient equal to the limit L is still expanded.
TEST(WaveletThresholds, ExactCoefficientsTable) {
  const ExactCase rows[] = {{"Hard", kShapeHard}, {"ratio 1", 1.0f}, {"ratio 3", 3.0f},
                            {"Shift", kShapeShift}};
  const std::vector<float> frame = noiseFrame(61);
  const std::vector<float> c = coefficientsOf(frame, NSP_Daublet, 3, 4);
  std::vector<float> sizes(kN);
  for (int32_t i = 0; i < kN; ++i) sizes[i] = std::fabs(c[i]);
  std::vector<float> sorted = sizes;
  std::sort(sorted.begin(), sorted.end());
  const float td = sorted[kN / 2];
  const float largest = *std::max_element(c.begin(), c.end());
  // A positive coefficient in [M/2, M): M - c and M - (M - c) are exact.
  float atLimit = 0.0f;
  for (float v : c)
    if (v >= largest / 2 && v < largest) atLimit = std::max(atLimit, v);
  ASSERT_GT(atLimit, 0.0f);

  for (const ExactCase& row : rows) {
    EffectUnderTest effect;
    Settings s;
    s.shape = row.shape;
    s.d = td;
    s.s = row.shape == kShapeShift ? largest - atLimit : sorted[3 * kN / 4];
    s.waveletKind = NSP_Daublet;
    s.waveletParam1 = 3;
    s.waveletLevels = 4;
    apply(*effect, s);
    run(*effect, Method::Wavelet, frame);
    const float ts = effect->effectiveSThreshold;
    for (int32_t i = 0; i < kN; ++i) {
      const float det = effect->coefficientBuffer[i];
      const float sto = effect->stochasticCoefficientBuffer[i];
      if (sizes[i] == td) {
        if (row.shape == kShapeShift) {
          ASSERT_EQ(det, 0.0f) << row.what << " " << i;
        } else {
          ASSERT_EQ(det, c[i]) << row.what << ": equal to Td is kept, " << i;
        }
      }
      if (row.shape == kShapeShift) {
        if (c[i] == atLimit) {
          ASSERT_EQ(sto, atLimit + ts) << row.what << ": equal to L, " << i;
        }
        if (sizes[i] > atLimit) {
          ASSERT_EQ(sto, 0.0f) << row.what << ": beyond L, " << i;
        }
      } else if (sizes[i] == ts) {
        ASSERT_EQ(sto, c[i]) << row.what << ": equal to Ts is kept, " << i;
      }
    }
  }
}

// Shift takes the largest signed coefficient: a frame whose coefficients are
// all at or below zero leaves no room; otherwise even zero coefficients are
// lifted to +Ts.
TEST(WaveletThresholds, ShiftUsesTheSignedMaximum) {
  const struct {
    const char* what;
    float level;  // the frame is this constant
    bool silent;
  } rows[] = {{"negative frame", -0.5f, true}, {"positive frame", 0.5f, false}};
  for (const auto& row : rows) {
    EffectUnderTest effect;
    Settings s;
    s.shape = kShapeShift;
    s.d = 0.0f;
    s.s = 0.125f;
    s.originalGain = 0.0f;
    s.deterministicGain = 0.0f;
    s.stochasticGain = 1.0f;
    apply(*effect, s);
    const std::vector<float> out = run(*effect, Method::Wavelet, std::vector<float>(kN, row.level));
    // Haar, one level: the first half holds the approximation, the second the
    // details, which are all zero for a constant frame.
    for (int32_t i = 0; i < kN; ++i) {
      const float sto = effect->stochasticCoefficientBuffer[i];
      if (row.silent || i < kN / 2) {
        ASSERT_EQ(sto, 0.0f) << row.what << " " << i;
      } else {
        ASSERT_EQ(sto, 0.125f) << row.what << ": a zero detail is lifted to +Ts, " << i;
      }
    }
    EXPECT_EQ(maxAbs(out) == 0.0f, row.silent) << row.what;
  }
}

// A family and depth the transform does not take leave both parts silent.
TEST(WaveletMethod, UnusableTransformSettingsLeaveOnlyTheOriginal) {
  const struct {
    int32_t family, p1, levels;
  } rows[] = {{0, 0, 1}, {99, 0, 1}, {NSP_Daublet, 11, 1}, {NSP_Haar, 0, -1},
              {NSP_Haar, 0, build::FftOrder + 1}};
  const std::vector<float> frame = noiseFrame(62);
  for (const auto& row : rows) {
    for (Method m : {Method::Wavelet, Method::Combined}) {
      EffectUnderTest effect;
      Settings s;
      s.originalGain = 0.5f;
      s.waveletKind = row.family;
      s.waveletParam1 = row.p1;
      s.waveletLevels = row.levels;
      s.deterministicGain = m == Method::Wavelet ? 1.0f : 0.0f;
      apply(*effect, s);
      const std::vector<float> out = run(*effect, m, frame, noiseFrame(63, 1000.0f));
      for (int32_t i = 0; i < kN; ++i)
        ASSERT_EQ(out[i], 0.5f * frame[i]) << methodName(m) << " family " << row.family
                                           << " order " << row.p1 << " levels " << row.levels;
    }
  }
}

}  // namespace
