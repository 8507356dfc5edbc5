// The stepped parameters: which row each host value selects, what it writes and
// what the host reads back, including the band edges as 32-bit values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/decompose_effect.h"
#include "tests/params/effect_state.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"
#include "tests/support/unusual_floats.h"

namespace {

using test_support::kInfinity;
using test_support::kNaN;

// Indices of the five stepped parameters: Method, Wavelet, Overlap, and the two order parameters.
enum Index : int32_t { kMethod = 9, kWavelet = 10, kOverlap = 11, kParam1 = 12, kParam2 = 13 };

// The read-back value of each family, which selects it again.
constexpr float kHaar = 1.0f, kDaub = 0.835f, kSymlet = 0.668f, kCoifman = 0.501f,
                kVaid = 0.334f, kSpline = 0.167f, kSplineDual = 0.0f;
// Read-back values of the three methods, each in the middle of its own band.
constexpr float kCombined = 0.25f, kFourier = 0.5f, kWaveletMethod = 0.75f;

// The helpers read the current value and text of one parameter.
class SteppedParameters : public ::testing::Test, protected test_support::EffectUnderTest {
 protected:
  float get(int32_t index) { return effect.getParameterValue(index); }
  std::string text(int32_t index) { return displayText(effect, index); }
};

struct MethodCase {
  float v;
  int32_t kind;
  const char* text;
  float readBack;
};

// Values below 0.33 give Combined, values from 0.33 up to but not including 0.67 give Fourier, and
// values from 0.67 give Wavelet. The edges are tried as the floats just below them. Negative
// values and NaN fall into Combined, and every band reads back its centre value.
TEST_F(SteppedParameters, MethodBands) {
  const MethodCase cases[] = {
      {0.0f, kMethodCombined, "Combined", 0.25f},  {0.32f, kMethodCombined, "Combined", 0.25f},
      {0.33f, kMethodFourier, "Fourier", 0.5f},    {0.66f, kMethodFourier, "Fourier", 0.5f},
      {0.67f, kMethodWavelet, "Wavelet", 0.75f},   {1.0f, kMethodWavelet, "Wavelet", 0.75f},
      {0.32999998f, kMethodCombined, "Combined", 0.25f},  // the float below 0.33
      {0.66999996f, kMethodFourier, "Fourier", 0.5f},     // the float below 0.67
      {-1.0f, kMethodCombined, "Combined", 0.25f},  {5.0f, kMethodWavelet, "Wavelet", 0.75f},
      {kNaN, kMethodCombined, "Combined", 0.25f},
  };
  for (const MethodCase& c : cases) {
    set(kMethod, c.v);
    EXPECT_EQ(effect.methodKind, c.kind) << "v " << c.v;
    EXPECT_EQ(text(kMethod), c.text) << "v " << c.v;
    EXPECT_EQ(get(kMethod), c.readBack) << "v " << c.v;
  }
}

struct WaveletCase {
  float v;
  int32_t kind;
  const char* text;
  float readBack;
};

// The value range is cut into sixths: each band starts at the 32-bit k/6 and ends at the float
// just below the next edge. The top band holds only 1.0 and above, which is Haar. Values below
// zero, NaN and negative infinity select SplneD.
TEST_F(SteppedParameters, WaveletBands) {
  const WaveletCase cases[] = {
      {0.0f, NSP_BSplineDual, "SplneD", 0.0f},
      {0.16666666f, NSP_BSplineDual, "SplneD", 0.0f},  // floats just below k/6 ...
      {0.16666667f, NSP_BSpline, "Spline", 0.167f},   // ... and the 32-bit k/6
      {0.3333333f, NSP_BSpline, "Spline", 0.167f},
      {0.33333334f, NSP_Vaidyanathan, "Vaid", 0.334f},
      {0.49999997f, NSP_Vaidyanathan, "Vaid", 0.334f},
      {0.5f, NSP_Coiflet, "Coifman", 0.501f},
      {0.6666666f, NSP_Coiflet, "Coifman", 0.501f},
      {0.6666667f, NSP_Symmlet, "Symlet", 0.668f},
      {0.83333325f, NSP_Symmlet, "Symlet", 0.668f},
      {0.8333333f, NSP_Daublet, "Daub", 0.835f},
      {0.9999f, NSP_Daublet, "Daub", 0.835f},
      {0.99999994f, NSP_Daublet, "Daub", 0.835f},  // only 1.0 itself is Haar
      {1.0f, NSP_Haar, "Haar", 1.0f},
      {-0.5f, NSP_BSplineDual, "SplneD", 0.0f},
      {kNaN, NSP_BSplineDual, "SplneD", 0.0f},
      {7.0f, NSP_Haar, "Haar", 1.0f},
      {kInfinity, NSP_Haar, "Haar", 1.0f},
      {-kInfinity, NSP_BSplineDual, "SplneD", 0.0f},
  };
  for (const WaveletCase& c : cases) {
    set(kWavelet, c.v);
    EXPECT_EQ(effect.waveletKind, c.kind) << "v " << c.v;
    EXPECT_EQ(text(kWavelet), c.text) << "v " << c.v;
    EXPECT_EQ(get(kWavelet), c.readBack) << "v " << c.v;
  }
}

struct OverlapCase {
  float v;
  const char* text;
  int32_t mode;
  int32_t factor;
  float readBack;
};

// Values up to 0.125 give off. Above that, bands step through input, output and both windows,
// first at factor 2 and then at factor 4; 0.875 still gives (4) op and 0.876 gives (4) both. Each
// choice reads back its own value from 0, 0.19, 0.33, 0.49, 0.65, 0.81 and 1.0.
TEST_F(SteppedParameters, OverlapBands) {
  const OverlapCase cases[] = {
      {0.0f, "off", kWindowNone, 1, 0.0f},
      {0.125f, "off", kWindowNone, 1, 0.0f},
      {0.126f, "(2) ip", kWindowInput, 2, 0.19f},
      {0.25f, "(2) ip", kWindowInput, 2, 0.19f},
      {0.25000003f, "(2) op", kWindowOutput, 2, 0.33f},
      {0.375f, "(2) op", kWindowOutput, 2, 0.33f},
      {0.5f, "(2) both", kWindowBoth, 2, 0.49f},
      {0.54f, "(2) both", kWindowBoth, 2, 0.49f},
      {0.55f, "(4) ip", kWindowInput, 4, 0.65f},  // the 32-bit 0.55 lies above 0.55
      {0.75f, "(4) ip", kWindowInput, 4, 0.65f},
      {0.875f, "(4) op", kWindowOutput, 4, 0.81f},
      {0.876f, "(4) both", kWindowBoth, 4, 1.0f},
      {1.0f, "(4) both", kWindowBoth, 4, 1.0f},
      {-1.0f, "off", kWindowNone, 1, 0.0f},
      {kNaN, "off", kWindowNone, 1, 0.0f},
      {9.0f, "(4) both", kWindowBoth, 4, 1.0f},
  };
  for (const OverlapCase& c : cases) {
    set(kOverlap, c.v);
    EXPECT_EQ(text(kOverlap), c.text) << "v " << c.v;
    EXPECT_EQ(effect.windowMode, c.mode) << "v " << c.v;
    EXPECT_EQ(effect.overlapFactor, c.factor) << "v " << c.v;
    EXPECT_EQ(get(kOverlap), c.readBack) << "v " << c.v;
  }
}

// One first-order case: the family value, the value set, and the resulting order, text and
// read-back.
struct FirstOrderCase {
  float family;
  float v;
  int32_t order;  // 0: the family has none
  const char* text;
  float readBack;
};

// The first order is the value's tenths, rounded down, with a floor of 1, so 0.19 → 1, 0.29 → 2
// and 0.99 → 9. It is capped at the family's largest order: Daub 10, Symlet 7, Coifman 5, and 3
// for both splines. It reads back as order × 0.1. Haar and Vaid have no order, show NA and read
// back 0.
TEST_F(SteppedParameters, FirstOrderByFamily) {
  const FirstOrderCase cases[] = {
      {kDaub, 0.0f, 1, "      1", 0.1f},     {kDaub, 0.1f, 1, "      1", 0.1f},
      {kDaub, 0.19f, 1, "      1", 0.1f},    {kDaub, 0.2f, 2, "      2", 0.2f},
      {kDaub, 0.29f, 2, "      2", 0.2f},    {kDaub, 0.3f, 3, "      3", 0.3f},
      {kDaub, 0.7f, 7, "      7", 0.7f},     {kDaub, 0.99f, 9, "      9", 0.9f},
      {kDaub, 1.0f, 10, "     10", 1.0f},    {kSymlet, 1.0f, 7, "      7", 0.7f},
      {kSymlet, 0.5f, 5, "      5", 0.5f},   {kCoifman, 1.0f, 5, "      5", 0.5f},
      {kCoifman, 0.3f, 3, "      3", 0.3f},  {kSpline, 0.5f, 3, "      3", 0.3f},
      {kSpline, 0.2f, 2, "      2", 0.2f},   {kSplineDual, 0.1f, 1, "      1", 0.1f},
      {kSplineDual, 1.0f, 3, "      3", 0.3f}, {kHaar, 0.6f, 0, "NA", 0.0f},
      {kVaid, 0.6f, 0, "NA", 0.0f},
      {kDaub, -1.0f, 1, "      1", 0.1f},    {kDaub, kNaN, 1, "      1", 0.1f},
      {kDaub, 50.0f, 10, "     10", 1.0f},   {kSymlet, kInfinity, 7, "      7", 0.7f},
  };
  for (const FirstOrderCase& c : cases) {
    set(kWavelet, c.family);
    set(kParam1, c.v);
    EXPECT_EQ(effect.waveletParam1, c.order) << "family " << c.family << " v " << c.v;
    EXPECT_EQ(text(kParam1), c.text) << "family " << c.family << " v " << c.v;
    EXPECT_EQ(get(kParam1), c.readBack) << "family " << c.family << " v " << c.v;
  }
}

// One second-order case: the spline family, the first-order value, the value set, and the
// resulting order, text and read-back.
struct SecondOrderCase {
  float family;
  float firstOrderValue;
  float v;
  int32_t order;
  const char* text;
  float readBack;
};

// Each spline first order allows its own list of second orders. The value picks the largest order
// in the list whose tenth does not exceed it, and values below the list, negative values and NaN
// pick the smallest. For example, with first order 2, the value 0.5 lies between 0.4 and 0.6 and
// gives 4.
TEST_F(SteppedParameters, SecondOrderBySplineFirstOrder) {
  const SecondOrderCase cases[] = {
      // First order 1: 1, 3, 5.
      {kSpline, 0.1f, 0.0f, 1, "      1", 0.1f},
      {kSpline, 0.1f, 0.29f, 1, "      1", 0.1f},
      {kSpline, 0.1f, 0.3f, 3, "      3", 0.3f},  // the 32-bit 0.3 lies above 0.3
      {kSpline, 0.1f, 0.49999997f, 3, "      3", 0.3f},
      {kSpline, 0.1f, 0.5f, 5, "      5", 0.5f},  // 5's own read-back value
      {kSpline, 0.1f, 1.0f, 5, "      5", 0.5f},
      // First order 2: 2, 4, 6, 8.
      {kSpline, 0.2f, 0.39999998f, 2, "      2", 0.2f},
      {kSpline, 0.2f, 0.4f, 4, "      4", 0.4f},
      {kSpline, 0.2f, 0.5f, 4, "      4", 0.4f},
      {kSpline, 0.2f, 0.6f, 6, "      6", 0.6f},
      {kSpline, 0.2f, 0.79999995f, 6, "      6", 0.6f},
      {kSpline, 0.2f, 0.8f, 8, "      8", 0.8f},
      {kSpline, 0.2f, 1.0f, 8, "      8", 0.8f},
      // First order 3: 1, 3, 5, 7, 9.
      {kSplineDual, 0.3f, 0.29f, 1, "      1", 0.1f},
      {kSplineDual, 0.3f, 0.3f, 3, "      3", 0.3f},
      {kSplineDual, 0.3f, 0.49999997f, 3, "      3", 0.3f},
      {kSplineDual, 0.3f, 0.5f, 5, "      5", 0.5f},
      {kSplineDual, 0.3f, 0.6999999f, 5, "      5", 0.5f},
      {kSplineDual, 0.3f, 0.7f, 7, "      7", 0.7f},
      {kSplineDual, 0.3f, 0.70000005f, 7, "      7", 0.7f},
      {kSplineDual, 0.3f, 0.8999999f, 7, "      7", 0.7f},
      {kSplineDual, 0.3f, 0.9f, 9, "      9", 0.9f},
      {kSplineDual, 0.3f, 1.0f, 9, "      9", 0.9f},
      // Outside [0, 1].
      {kSpline, 0.3f, -2.0f, 1, "      1", 0.1f},
      {kSpline, 0.3f, kNaN, 1, "      1", 0.1f},
      {kSpline, 0.1f, 4.0f, 5, "      5", 0.5f},
  };
  for (const SecondOrderCase& c : cases) {
    set(kWavelet, c.family);
    set(kParam1, c.firstOrderValue);
    set(kParam2, c.v);
    // The message shows the first order the effect actually holds, not the value set, so a failure
    // shows which list was in force.
    const auto where = ::testing::Message() << "first " << effect.waveletParam1 << " v " << c.v;
    EXPECT_EQ(effect.waveletParam2, c.order) << where;
    EXPECT_EQ(text(kParam2), c.text) << where;
    EXPECT_EQ(get(kParam2), c.readBack) << where;
  }
}

// Second order 5 is established first, so the later zeros show that each family clears it, not
// that it was never set.
TEST_F(SteppedParameters, FamiliesWithoutSecondOrderShowNA) {
  set(kWavelet, kSpline);
  set(kParam2, 0.9f);
  ASSERT_EQ(effect.waveletParam2, 5);
  for (float family : {kHaar, kDaub, kSymlet, kCoifman, kVaid}) {
    set(kWavelet, family);
    set(kParam2, 0.9f);
    EXPECT_EQ(effect.waveletParam2, 0) << "family " << family;
    EXPECT_EQ(text(kParam2), "NA");
    EXPECT_EQ(get(kParam2), 0.0f);
  }
}

// Under Fourier, the wavelet family and both orders keep their values while the texts show NA and
// the orders read back 0. Sets made under Fourier leave the orders alone. Leaving Fourier
// re-applies the stored 0.0, which selects order 1 for both.
TEST_F(SteppedParameters, FourierShowsNAButKeepsTheOrders) {
  set(kWavelet, kSpline);
  set(kParam1, 0.2f);
  set(kParam2, 0.6f);
  ASSERT_EQ(effect.waveletParam1, 2);
  ASSERT_EQ(effect.waveletParam2, 6);

  set(kMethod, kFourier);
  EXPECT_EQ(effect.waveletParam1, 2);
  EXPECT_EQ(effect.waveletParam2, 6);
  EXPECT_EQ(effect.waveletKind, NSP_BSpline);
  for (int32_t index : {kWavelet, kParam1, kParam2}) EXPECT_EQ(text(index), "NA") << index;
  EXPECT_EQ(get(kParam1), 0.0f);
  EXPECT_EQ(get(kParam2), 0.0f);

  // Sets under Fourier change neither order.
  set(kParam1, 0.3f);
  set(kParam2, 0.8f);
  EXPECT_EQ(effect.waveletParam1, 2);
  EXPECT_EQ(effect.waveletParam2, 6);
  EXPECT_EQ(text(kParam1), "NA");

  // Leaving Fourier re-applies the stored 0.0: the lowest orders of the family.
  set(kMethod, kWaveletMethod);
  EXPECT_EQ(text(kWavelet), "Spline");
  EXPECT_EQ(effect.waveletParam1, 1);
  EXPECT_EQ(effect.waveletParam2, 1);
  EXPECT_EQ(text(kParam1), "      1");
  EXPECT_EQ(text(kParam2), "      1");
}

// Switching family re-applies the stored first-order value 1.0. Spline caps it at 3, so it reads
// back 0.3. Param 2 had read back 0.0 under Daub, so the spline second order becomes 1. Haar then
// clears both orders.
TEST_F(SteppedParameters, NewFamilyReappliesTheStoredFirstOrder) {
  set(kWavelet, kDaub);
  set(kParam1, 1.0f);
  ASSERT_EQ(effect.waveletParam1, 10);
  ASSERT_EQ(get(kParam1), 1.0f);

  set(kWavelet, kSpline);
  EXPECT_EQ(effect.waveletParam1, 3);
  EXPECT_EQ(get(kParam1), 0.3f);
  EXPECT_EQ(effect.waveletParam2, 1);  // Param 2 held 0.0 under Daub
  EXPECT_EQ(get(kParam2), 0.1f);

  set(kWavelet, kHaar);
  EXPECT_EQ(effect.waveletParam1, 0);
  EXPECT_EQ(effect.waveletParam2, 0);
  EXPECT_EQ(text(kParam1), "NA");
  EXPECT_EQ(text(kParam2), "NA");
}

// A host restores a project by setting the read-back values. Every choice of
// every family, first order and second order must come back unchanged, also
// through the re-applications that follow each set.
TEST_F(SteppedParameters, EveryReadBackValueSelectsItsOwnChoiceAgain) {
  struct Family {
    float value;
    int32_t largestOrder;
  };
  const Family families[] = {{kHaar, 0},    {kDaub, 10},  {kSymlet, 7},      {kCoifman, 5},
                             {kVaid, 0},    {kSpline, 3}, {kSplineDual, 3}};
  const std::vector<std::vector<float>> secondOrderValues = {
      {0.0f}, {0.1f, 0.3f, 0.5f}, {0.2f, 0.4f, 0.6f, 0.8f}, {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}};
  for (float method : {kCombined, kWaveletMethod}) {
    for (const Family& family : families) {
      for (int32_t first = 0; first <= family.largestOrder; ++first) {
        // First order 0 exists only for the families without orders, which have a largest order of
        // 0.
        if (first == 0 && family.largestOrder != 0) continue;
        const bool spline = family.value == kSpline || family.value == kSplineDual;
        // For splines, the row of second-order values is indexed by the first order. All other
        // families use row 0, which holds only 0.0.
        for (float second : secondOrderValues[spline ? first : 0]) {
          set(kMethod, method);
          set(kWavelet, family.value);
          set(kParam1, static_cast<float>(first) * 0.1f);
          set(kParam2, second);
          const ParameterState chosen = ParameterState::of(effect);
          const auto where = ::testing::Message()
                             << "method " << method << " family " << family.value << " first "
                             << first << " second value " << second;
          ASSERT_EQ(effect.waveletParam1, first) << where;
          if (spline) {
            // Only spline second orders read back the value set. For other families Param 2 shows
            // NA and reads back 0.
            ASSERT_EQ(chosen.readBack[kParam2], second) << where;
          }
          // The stepped parameters occupy the contiguous indices 9 to 13.
          for (int32_t index = kMethod; index <= kParam2; ++index) {
            set(index, get(index));
            ASSERT_EQ(ParameterState::of(effect), chosen) << where << " re-set " << index;
          }
        }
      }
    }
  }
}

// Pairs missing from the lists (first order 1 with 7, first order 2 with 3) give 0. The valid
// pair, first order 3 with 9, gives that choice's read-back value, 0.9.
TEST_F(SteppedParameters, SecondOrderValueOfAPairNoTableHoldsIsZero) {
  EXPECT_EQ(effect.splineSecondOrderValue(1, 7), 0.0f);
  EXPECT_EQ(effect.splineSecondOrderValue(2, 3), 0.0f);
  EXPECT_EQ(effect.splineSecondOrderValue(3, 9), 0.9f);
  char text[16] = {};
  effect.copyParameterText(13, text);
  EXPECT_STREQ(text, "      9");
}

}  // namespace
