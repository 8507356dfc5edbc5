// Wavelet transforms against pywt.wavedec(..., mode='periodization'), the filter
// tables' defining properties, and the answers to bad arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "signal/cpu_features.h"
#include "signal/signal_library.h"
#include "signal/wavelet_filters.h"
#include "signal/wavelet_kernels.h"
#include "signal/wavelet_status.h"
#include "tests/signal/python_oracle.h"
#include "tests/signal/signal_test_support.h"

namespace {

constexpr double kUnitRoundoff = 0x1p-24;

struct Wavelet {
  int family;
  int param1;
  int param2;
};

// Every family, order and pair the transform offers, listed here independently of
// the generated table so that a missing or misfiled bank shows.
std::vector<Wavelet> allWavelets() {
  std::vector<Wavelet> all = {{NSP_Haar, 0, 0}, {NSP_Vaidyanathan, 0, 0}};
  for (int p = 1; p <= 10; ++p) all.push_back({NSP_Daublet, p, 0});
  for (int p = 1; p <= 7; ++p) all.push_back({NSP_Symmlet, p, 0});
  for (int p = 1; p <= 5; ++p) all.push_back({NSP_Coiflet, p, 0});
  const int pairs[][2] = {{1, 1}, {1, 3}, {1, 5}, {2, 2}, {2, 4}, {2, 6},
                          {2, 8}, {3, 1}, {3, 3}, {3, 5}, {3, 7}, {3, 9}};
  for (int family : {NSP_BSpline, NSP_BSplineDual}) {
    for (const auto& pair : pairs) all.push_back({family, pair[0], pair[1]});
  }
  return all;
}

std::string describe(const Wavelet& w, int order, int levels) {
  return "family " + std::to_string(w.family) + " (" + std::to_string(w.param1) + "," +
         std::to_string(w.param2) + ") order " + std::to_string(order) + " levels " +
         std::to_string(levels);
}

// A state with its own workspace of exactly the length it asks for (so that the
// address sanitizer sees any access beyond it).
struct Transform {
  explicit Transform(int order) : workspace(static_cast<std::size_t>(nspsWtWorkspaceLength(order))) {
    nspsWtAttachWorkspace(&state, workspace.data(), static_cast<int>(workspace.size()));
  }
  NSPWtState state{};
  std::vector<float> workspace;
};

struct OracleCase {
  Wavelet wavelet;
  int order;
  int levels;
  int job;
};

class WaveletOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oracle_ = new PythonOracle();
    frames_ = new std::vector<std::vector<float>>();
    cases_ = new std::vector<OracleCase>();
    for (int order : {10, 12}) {
      frames_->push_back(
          test_support::uniformNoise(static_cast<std::size_t>(1) << order, 500 + order));
      for (const Wavelet& w : allWavelets()) {
        for (int levels : {1, 3, order}) {
          cases_->push_back({w, order, levels,
                             oracle_->wavedec(w.family, w.param1, w.param2, levels, frames_->back())});
        }
      }
    }
    ran_ = oracle_->run();
  }
  static void TearDownTestSuite() {
    delete oracle_;
    delete frames_;
    delete cases_;
  }
  void SetUp() override { ASSERT_TRUE(ran_) << oracle_->error(); }

  static const std::vector<float>& frame(int order) { return (*frames_)[order == 10 ? 0 : 1]; }

  static PythonOracle* oracle_;
  static std::vector<std::vector<float>>* frames_;
  static std::vector<OracleCase>* cases_;
  static bool ran_;
};

PythonOracle* WaveletOracle::oracle_ = nullptr;
std::vector<std::vector<float>>* WaveletOracle::frames_ = nullptr;
std::vector<OracleCase>* WaveletOracle::cases_ = nullptr;
bool WaveletOracle::ran_ = false;

// Coefficient for coefficient, in PyWavelets' order. A float sum of F products
// is within about F units of roundoff of the sum of the products' magnitudes,
// and rounding the filters to float adds one more; errors of earlier levels
// reach later ones through the same filters. So the limit for a coefficient of
// an L-level transform is (F + 1) * L * u * S, where S is the same cascade run
// with the filters' absolute values on |x| (computed by the oracle). A wrong tap,
// index or layout is off by far more than that.
TEST_F(WaveletOracle, CoefficientsArePywtWavedecWithPeriodization) {
  double worstShare = 0.0;
  for (const OracleCase& c : *cases_) {
    const std::vector<double> expected = oracle_->result(c.job, 0);
    const std::vector<double> scale = oracle_->result(c.job, 1);
    const std::vector<float>& x = frame(c.order);
    ASSERT_EQ(expected.size(), x.size()) << describe(c.wavelet, c.order, c.levels);
    Transform t(c.order);
    ASSERT_EQ(nspsWtInit(c.wavelet.param1, c.wavelet.param2, c.order, c.levels, &t.state, c.wavelet.family), kWtOk)
        << describe(c.wavelet, c.order, c.levels);
    std::vector<float> coefficients(x.size());
    nspsWtDecompose(&t.state, x.data(), coefficients.data());
    const double factor = (t.state.filterLength + 1) * c.levels * kUnitRoundoff;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double error = std::fabs(coefficients[i] - expected[i]);
      const double limit = factor * scale[i];
      worstShare = std::max(worstShare, error / limit);
      ASSERT_LE(error, limit) << describe(c.wavelet, c.order, c.levels) << " coefficient " << i;
    }
  }
  RecordProperty("worst_share_of_limit", std::to_string(worstShare));
}

// Unchanged coefficients give back the frame at every level count the transform
// allows, to float precision: within the same count of roundings as above, each
// way, relative to the frame's peak.
TEST_F(WaveletOracle, EveryFamilyReconstructsAtEveryLevel) {
  double worstShare = 0.0;
  for (int order : {10, 12}) {
    const std::vector<float>& x = frame(order);
    const double peak = 1.0;  // the frames are uniform on [-1, 1]
    for (const Wavelet& w : allWavelets()) {
      Transform t(order);
      for (int levels = 0; levels <= order; ++levels) {
        ASSERT_EQ(nspsWtInit(w.param1, w.param2, order, levels, &t.state, w.family), kWtOk)
            << describe(w, order, levels);
        std::vector<float> coefficients(x.size());
        std::vector<float> back(x.size());
        nspsWtDecompose(&t.state, x.data(), coefficients.data());
        nspsWtReconstruct(&t.state, coefficients.data(), back.data());
        if (levels == 0) {
          ASSERT_EQ(coefficients, x) << describe(w, order, levels);
          ASSERT_EQ(back, x) << describe(w, order, levels);
          continue;
        }
        double worst = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, double{std::fabs(back[i] - x[i])});
        // (F + 1) L u of the peak each way: the same count of roundings as above.
        const double limit = 2.0 * (t.state.filterLength + 1) * levels * kUnitRoundoff * peak;
        worstShare = std::max(worstShare, worst / limit);
        ASSERT_LE(worst, limit) << describe(w, order, levels);
      }
    }
  }
  RecordProperty("worst_share_of_limit", std::to_string(worstShare));
}

// The table holds PyWavelets' doubles; these are the properties that would show a
// mistyped or misplaced entry in it.
TEST(WaveletFilters, OrthogonalBanksAreOrthonormalAndSumToRootTwo) {
  const double root2 = std::sqrt(2.0);
  int orthogonal = 0;
  for (int b = 0; b < kWaveletFilterBankCount; ++b) {
    const WaveletFilterBank& bank = kWaveletFilterBanks[b];
    if (bank.family == NSP_BSpline || bank.family == NSP_BSplineDual) continue;
    ++orthogonal;
    const int f = bank.length;
    // PyWavelets' own symlet tables are orthonormal only to about 1e-12 and the
    // published Vaidyanathan taps carry 12 decimals; a mistyped digit anywhere in
    // the first nine places moves these sums by far more than the limits.
    const double tolerance = bank.family == NSP_Vaidyanathan ? 1e-10 : 1e-11;
    double sum = 0.0;
    double alternating = 0.0;
    for (int j = 0; j < f; ++j) {
      sum += bank.recLo[j];
      alternating += (j % 2 == 0 ? 1.0 : -1.0) * bank.recLo[j];
    }
    // For any filter orthonormal to its even shifts, sum^2 + alternating^2 = 2.
    // PyWavelets' families vanish at pi (alternating sum 0), so they sum to sqrt(2).
    // Vaidyanathan's optimised filter does not quite (alternating sum -1.3e-4), so
    // its taps sum to sqrt(2 - 1.6e-8), 5.8e-9 below sqrt(2).
    EXPECT_NEAR(sum * sum + alternating * alternating, 2.0, 2 * tolerance) << bank.name;
    if (bank.family == NSP_Vaidyanathan) {
      EXPECT_NEAR(alternating, -1.276803e-4, 1e-9) << bank.name;
      EXPECT_NEAR(sum, root2, 1e-8) << bank.name;
    } else {
      EXPECT_NEAR(alternating, 0.0, tolerance) << bank.name;
      EXPECT_NEAR(sum, root2, tolerance) << bank.name;
    }
    for (int shift = 0; shift < f; shift += 2) {
      double dot = 0.0;
      double cross = 0.0;
      for (int j = 0; j + shift < f; ++j) {
        dot += bank.recLo[j] * bank.recLo[j + shift];
        cross += bank.recLo[j] * bank.recHi[j + shift];
      }
      EXPECT_NEAR(dot, shift == 0 ? 1.0 : 0.0, tolerance) << bank.name << " shift " << shift;
      EXPECT_NEAR(cross, 0.0, tolerance) << bank.name << " shift " << shift;
    }
    for (int j = 0; j < f; ++j) {
      EXPECT_EQ(bank.decLo[j], bank.recLo[f - 1 - j]) << bank.name;
      EXPECT_EQ(bank.recHi[j], (j % 2 == 0 ? 1.0 : -1.0) * bank.decLo[j]) << bank.name;
      EXPECT_EQ(bank.decHi[j], bank.recHi[f - 1 - j]) << bank.name;
    }
  }
  EXPECT_EQ(orthogonal, 1 + 10 + 7 + 5 + 1);
}

// Biorthogonal banks: low-pass filters sum to sqrt(2), high-pass ones to 0, and
// analysis and synthesis low-pass filters are dual over even shifts.
TEST(WaveletFilters, SplineBanksAreBiorthogonal) {
  for (int b = 0; b < kWaveletFilterBankCount; ++b) {
    const WaveletFilterBank& bank = kWaveletFilterBanks[b];
    if (bank.family != NSP_BSpline && bank.family != NSP_BSplineDual) continue;
    const int f = bank.length;
    double lo = 0.0, recLo = 0.0, hi = 0.0, recHi = 0.0;
    for (int j = 0; j < f; ++j) {
      lo += bank.decLo[j];
      recLo += bank.recLo[j];
      hi += bank.decHi[j];
      recHi += bank.recHi[j];
    }
    EXPECT_NEAR(lo, std::sqrt(2.0), 1e-13) << bank.name;
    EXPECT_NEAR(recLo, std::sqrt(2.0), 1e-13) << bank.name;
    EXPECT_NEAR(hi, 0.0, 1e-13) << bank.name;
    EXPECT_NEAR(recHi, 0.0, 1e-13) << bank.name;
    for (int shift = -f + 2; shift < f; shift += 2) {
      double dual = 0.0;
      for (int j = 0; j < f; ++j) {
        const int k = j + shift;
        if (k >= 0 && k < f) dual += bank.decLo[f - 1 - j] * bank.recLo[k];
      }
      EXPECT_NEAR(dual, shift == 0 ? 1.0 : 0.0, 1e-13) << bank.name << " shift " << shift;
    }
  }
}

// nspsWtInit rounds the table once to float and pads with zeros.
TEST(WaveletFilters, InitCopiesTheBankRoundedToFloat) {
  for (const Wavelet& w : allWavelets()) {
    Transform t(4);
    ASSERT_EQ(nspsWtInit(w.param1, w.param2, 4, 2, &t.state, w.family), kWtOk) << describe(w, 4, 2);
    const WaveletFilterBank* bank = findWaveletFilterBank(w.family, w.param1, w.param2);
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(t.state.filterLength, bank->length);
    EXPECT_EQ(t.state.valid, 1);
    for (int j = 0; j < kWaveletMaxTaps; ++j) {
      const bool tap = j < bank->length;
      EXPECT_EQ(t.state.decLo[j], tap ? static_cast<float>(bank->decLo[j]) : 0.0f);
      EXPECT_EQ(t.state.decHi[j], tap ? static_cast<float>(bank->decHi[j]) : 0.0f);
      EXPECT_EQ(t.state.recLo[j], tap ? static_cast<float>(bank->recLo[j]) : 0.0f);
      EXPECT_EQ(t.state.recHi[j], tap ? static_cast<float>(bank->recHi[j]) : 0.0f);
    }
  }
  EXPECT_EQ(kWaveletFilterBankCount, static_cast<int>(allWavelets().size()))
      << "the table holds one bank per choice";
}

TEST(WaveletFilters, FamiliesWithoutOrdersIgnoreTheParameters) {
  const Wavelet cases[] = {{NSP_Haar, 7, -3}, {NSP_Vaidyanathan, 0, 9}, {NSP_Daublet, 4, 5},
                           {NSP_Symmlet, 3, -1}, {NSP_Coiflet, 2, 2}};
  for (const Wavelet& w : cases) {
    Transform t(5);
    EXPECT_EQ(nspsWtInit(w.param1, w.param2, 5, 5, &t.state, w.family), kWtOk) << describe(w, 5, 5);
  }
}

struct BadArguments {
  const char* name;
  int family;
  int param1;
  int param2;
  int order;
  int levels;
  int workspaceLength;  // -1: none attached
  int status;
};

// Refused set-ups leave the state invalid; transforms with it copy their input
// when the length 2^order is known and write nothing when it is not.
TEST(WaveletArguments, RefusedSetUpsLeaveAnIdentityTransform) {
  constexpr int kRoom = nspsWtWorkspaceLength(6);  // what a transform of 64 samples needs
  const BadArguments cases[] = {
      {"family 0", 0, 1, 0, 6, 2, kRoom, kWtBadWavelet},
      {"family 8", 8, 1, 0, 6, 2, kRoom, kWtBadWavelet},
      {"family -1", -1, 1, 0, 6, 2, kRoom, kWtBadWavelet},
      {"Daub 0", NSP_Daublet, 0, 0, 6, 2, kRoom, kWtBadWavelet},
      {"Daub 11", NSP_Daublet, 11, 0, 6, 2, kRoom, kWtBadWavelet},
      {"Symlet 0", NSP_Symmlet, 0, 0, 6, 2, kRoom, kWtBadWavelet},
      {"Symlet 8", NSP_Symmlet, 8, 0, 6, 2, kRoom, kWtBadWavelet},
      {"Coifman 0", NSP_Coiflet, 0, 0, 6, 2, kRoom, kWtBadWavelet},
      {"Coifman 6", NSP_Coiflet, 6, 0, 6, 2, kRoom, kWtBadWavelet},
      {"Spline 1,2", NSP_BSpline, 1, 2, 6, 2, kRoom, kWtBadWavelet},
      {"Spline 2,1", NSP_BSpline, 2, 1, 6, 2, kRoom, kWtBadWavelet},
      {"Spline 4,4", NSP_BSpline, 4, 4, 6, 2, kRoom, kWtBadWavelet},
      {"SplneD 3,11", NSP_BSplineDual, 3, 11, 6, 2, kRoom, kWtBadWavelet},
      {"SplneD 0,0", NSP_BSplineDual, 0, 0, 6, 2, kRoom, kWtBadWavelet},
      {"levels -1", NSP_Haar, 0, 0, 6, -1, kRoom, kWtBadLevels},
      {"levels above order", NSP_Haar, 0, 0, 6, 7, kRoom, kWtBadLevels},
      {"no workspace", NSP_Daublet, 4, 0, 6, 2, -1, kWtNoWorkspace},
      {"workspace one short", NSP_Daublet, 4, 0, 6, 2, kRoom - 1, kWtNoWorkspace},
      {"order 0", NSP_Haar, 0, 0, 0, 0, kRoom, kWtBadOrder},
      {"order 25", NSP_Haar, 0, 0, 25, 1, kRoom, kWtBadOrder},
      {"order -3", NSP_Haar, 0, 0, -3, 1, kRoom, kWtBadOrder},
  };
  const std::vector<float> source = test_support::uniformNoise(64, 700);
  for (const BadArguments& c : cases) {
    NSPWtState state{};
    std::vector<float> workspace(kRoom, 0.0f);
    if (c.workspaceLength >= 0) nspsWtAttachWorkspace(&state, workspace.data(), c.workspaceLength);
    EXPECT_EQ(nspsWtInit(c.param1, c.param2, c.order, c.levels, &state, c.family), c.status) << c.name;
    EXPECT_EQ(state.valid, 0) << c.name;
    std::vector<float> target(64, 9.0f);
    std::vector<float> back(64, 9.0f);
    nspsWtDecompose(&state, source.data(), target.data());
    nspsWtReconstruct(&state, source.data(), back.data());
    if (c.order >= kMinWaveletOrder && c.order <= kMaxWaveletOrder) {
      EXPECT_EQ(target, source) << c.name;
      EXPECT_EQ(back, source) << c.name;
    } else {
      EXPECT_EQ(target, std::vector<float>(64, 9.0f)) << c.name;
      EXPECT_EQ(back, std::vector<float>(64, 9.0f)) << c.name;
    }
  }
  EXPECT_EQ(nspsWtInit(0, 0, 6, 2, nullptr, NSP_Haar), kWtNoState);
}

// A state stops transforming when it is freed or when a smaller workspace is
// attached after the set-up; it must not run over the new workspace.
TEST(WaveletArguments, FreedStateOrShrunkWorkspaceFallsBackToTheIdentity) {
  const int order = 8;
  const std::vector<float> source = test_support::uniformNoise(256, 701);
  Transform t(order);
  ASSERT_EQ(nspsWtInit(4, 0, order, 3, &t.state, NSP_Daublet), kWtOk);
  // The signal's length, without the room the transform needs beyond it.
  std::vector<float> small(256);
  nspsWtAttachWorkspace(&t.state, small.data(), 256);
  std::vector<float> target(256);
  nspsWtDecompose(&t.state, source.data(), target.data());
  EXPECT_EQ(target, source);

  nspsWtAttachWorkspace(&t.state, t.workspace.data(), static_cast<int>(t.workspace.size()));
  ASSERT_EQ(nspsWtInit(4, 0, order, 3, &t.state, NSP_Daublet), kWtOk);
  nspWtFree(&t.state);
  EXPECT_EQ(t.state.valid, 0);
  nspsWtReconstruct(&t.state, source.data(), target.data());
  EXPECT_EQ(target, source);
  nspWtFree(nullptr);
}

TEST(WaveletArguments, NullPointersGiveZerosOrNothing) {
  Transform t(6);
  ASSERT_EQ(nspsWtInit(2, 0, 6, 3, &t.state, NSP_Coiflet), kWtOk);
  std::vector<float> target(64, 5.0f);
  nspsWtDecompose(&t.state, nullptr, target.data());
  EXPECT_EQ(target, std::vector<float>(64, 0.0f));
  target.assign(64, 5.0f);
  nspsWtReconstruct(&t.state, nullptr, target.data());
  EXPECT_EQ(target, std::vector<float>(64, 0.0f));
  const std::vector<float> source(64, 1.0f);
  nspsWtDecompose(&t.state, source.data(), nullptr);
  nspsWtReconstruct(&t.state, source.data(), nullptr);
  nspsWtDecompose(nullptr, source.data(), target.data());
  EXPECT_EQ(target, std::vector<float>(64, 0.0f)) << "no state: no length, nothing written";
  nspsWtAttachWorkspace(nullptr, nullptr, 4);
}

// Source and target may be one array: every level reads its input from the
// workspace once it has been copied there.
// The engine sets one state up afresh for every frame, freeing it in between;
// the set-up skips listing a bank it listed last time. Every step of a sequence
// that stays with a bank, changes it, or changes only the order or levels must
// transform as a state set up once from nothing.
TEST(WaveletTransforms, AStateSetUpAgainFollowsEveryChangeOfBank) {
  struct Step {
    Wavelet wavelet;
    int order;
    int levels;
  };
  const Step steps[] = {
      {{NSP_Coiflet, 5, 0}, 8, 8},      {{NSP_Coiflet, 5, 0}, 8, 8},
      {{NSP_Haar, 0, 0}, 8, 3},         {{NSP_Coiflet, 5, 0}, 6, 2},
      {{NSP_Coiflet, 4, 0}, 8, 8},      {{NSP_BSpline, 3, 9}, 8, 5},
      {{NSP_BSplineDual, 3, 9}, 8, 5},  {{NSP_BSplineDual, 3, 9}, 7, 7},
      {{NSP_Daublet, 10, 0}, 8, 4},     {{NSP_Coiflet, 5, 0}, 8, 8},
  };
  Transform reused(8);
  for (const Step& step : steps) {
    const Wavelet& w = step.wavelet;
    const int n = 1 << step.order;
    const std::vector<float> x = test_support::uniformNoise(static_cast<std::size_t>(n), 703);
    ASSERT_EQ(nspsWtInit(w.param1, w.param2, step.order, step.levels, &reused.state, w.family),
              kWtOk);
    Transform fresh(step.order);
    ASSERT_EQ(nspsWtInit(w.param1, w.param2, step.order, step.levels, &fresh.state, w.family),
              kWtOk);
    std::vector<float> got(static_cast<std::size_t>(n)), want(static_cast<std::size_t>(n));
    nspsWtDecompose(&reused.state, x.data(), got.data());
    nspsWtDecompose(&fresh.state, x.data(), want.data());
    EXPECT_TRUE(test_support::sameBits(got, want)) << describe(w, step.order, step.levels);
    nspsWtReconstruct(&reused.state, want.data(), got.data());
    nspsWtReconstruct(&fresh.state, want.data(), want.data());
    EXPECT_TRUE(test_support::sameBits(got, want)) << describe(w, step.order, step.levels);
    nspWtFree(&reused.state);
  }
}

TEST(WaveletTransforms, InPlaceGivesTheSameNumbers) {
  const int order = 10;
  const std::vector<float> x = test_support::uniformNoise(1024, 702);
  for (const Wavelet& w : {Wavelet{NSP_Coiflet, 5, 0}, Wavelet{NSP_BSplineDual, 3, 9}, Wavelet{NSP_Haar, 0, 0}}) {
    Transform t(order);
    ASSERT_EQ(nspsWtInit(w.param1, w.param2, order, 7, &t.state, w.family), kWtOk);
    std::vector<float> coefficients(1024), back(1024);
    nspsWtDecompose(&t.state, x.data(), coefficients.data());
    nspsWtReconstruct(&t.state, coefficients.data(), back.data());
    std::vector<float> inPlace = x;
    nspsWtDecompose(&t.state, inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, coefficients) << describe(w, order, 7);
    nspsWtReconstruct(&t.state, inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, back) << describe(w, order, 7);
  }
}

// The transforms keep NaN and infinity visible instead of turning them into
// plausible numbers.
TEST(WaveletTransforms, NaNInTheFrameShowsInTheCoefficients) {
  Transform t(8);
  ASSERT_EQ(nspsWtInit(3, 0, 8, 8, &t.state, NSP_Daublet), kWtOk);
  std::vector<float> x = test_support::uniformNoise(256, 703);
  x[100] = test_support::kNaN;
  std::vector<float> coefficients(256);
  nspsWtDecompose(&t.state, x.data(), coefficients.data());
  EXPECT_TRUE(std::isnan(coefficients[0])) << "the last approximation sees every sample";
  EXPECT_TRUE(std::isnan(coefficients[128 + 50]) || std::isnan(coefficients[128 + 49]));
}

// Every instruction-set build against the baseline one, bit for bit: at every
// level count of short frames, where the filters wrap around the signal many
// times, and deep into the frames the effect uses.
TEST(WaveletTransforms, InstructionSetBuildsAgreeBitForBit) {
  struct Build {
    const char* name;
    bool available;
    void (*decompose)(const NSPWtState&, const float*, float*);
    void (*reconstruct)(const NSPWtState&, const float*, float*);
  };
  const Build builds[] = {
      {"AVX2", signal_cpu::hasAvx2(), signal_wavelet::decomposeAvx2,
       signal_wavelet::reconstructAvx2},
      {"AVX-512", signal_cpu::hasAvx512(), signal_wavelet::decomposeAvx512,
       signal_wavelet::reconstructAvx512},
  };
  bool any = false;
  for (const Build& build : builds) {
    if (!build.available) continue;
    any = true;
    for (const int order : {1, 2, 3, 5, 10, 12}) {
      const int n = 1 << order;
      const std::vector<float> x = test_support::uniformNoise(n, 704 + order);
      for (const Wavelet& w : allWavelets()) {
        for (const int levels : {1, (order + 1) / 2, order}) {
          Transform t(order);
          ASSERT_EQ(nspsWtInit(w.param1, w.param2, order, levels, &t.state, w.family), kWtOk);
          std::vector<float> c1(n), c2(n), b1(n), b2(n);
          signal_wavelet::decomposePortable(t.state, x.data(), c1.data());
          build.decompose(t.state, x.data(), c2.data());
          signal_wavelet::reconstructPortable(t.state, c1.data(), b1.data());
          build.reconstruct(t.state, c1.data(), b2.data());
          EXPECT_EQ(std::memcmp(c1.data(), c2.data(), sizeof(float) * n), 0)
              << build.name << " " << describe(w, order, levels);
          EXPECT_EQ(std::memcmp(b1.data(), b2.data(), sizeof(float) * n), 0)
              << build.name << " " << describe(w, order, levels);
        }
      }
    }
  }
  if (!any) GTEST_SKIP() << "this processor has neither AVX2 nor AVX-512";
}

}  // namespace
