// Vector arithmetic, mean, maximum and the Hann window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "signal/signal_library.h"
#include "tests/signal/signal_test_support.h"

namespace {

using test_support::kNaN;
constexpr float kInf = test_support::kInfinity;

using test_support::sameBits;

// Each element-wise call against the one IEEE operation it stands for.
struct ElementwiseCase {
  const char* name;
  // The routine under test; cases that read no source leave that parameter unnamed and ignore it.
  std::function<void(const float* source, float* target, int n)> call;
  // Given one source element and the target element as it was before the call, returns what the
  // target must then hold, bit for bit; Sub2 is target minus source, not the reverse.
  std::function<float(float source, float target)> expected;
};

// One entry per element-wise routine; its name becomes the test suffix through the generator given
// to INSTANTIATE_TEST_SUITE_P, so a failure reads as Elementwise.<test>/Sub2.
const ElementwiseCase kElementwise[] = {
    {"Zero", [](const float*, float* t, int n) { nspsbZero(t, n); },
     [](float, float) { return 0.0f; }},
    {"Set", [](const float*, float* t, int n) { nspsbSet(-2.5f, t, n); },
     [](float, float) { return -2.5f; }},
    {"Copy", [](const float* s, float* t, int n) { nspsbCopy(s, t, n); },
     [](float s, float) { return s; }},
    {"Add2", [](const float* s, float* t, int n) { nspsbAdd2(s, t, n); },
     [](float s, float t) { return t + s; }},
    {"Sub2", [](const float* s, float* t, int n) { nspsbSub2(s, t, n); },
     [](float s, float t) { return t - s; }},
    {"Mpy1", [](const float*, float* t, int n) { nspsbMpy1(0.3f, t, n); },
     [](float, float t) { return t * 0.3f; }},
    {"Mpy2", [](const float* s, float* t, int n) { nspsbMpy2(s, t, n); },
     [](float s, float t) { return t * s; }},
    {"Abs2", [](const float* s, float* t, int n) { nspsbAbs2(s, t, n); },
     [](float s, float) { return std::fabs(s); }},
};

class Elementwise : public ::testing::TestWithParam<ElementwiseCase> {};

// Lengths around the vector widths, plus a frame, catch a lost tail element.
TEST_P(Elementwise, MatchesTheScalarOperationOnEveryElement) {
  const ElementwiseCase& c = GetParam();
  for (int n : {1, 3, 7, 8, 9, 17, 1023, 4096}) {
    std::vector<float> source =
        test_support::noiseBetween(static_cast<std::size_t>(n), 11, -3.0f, 3.0f);
    // The target has one element more than n, and that extra element is a guard whose bits must
    // survive: n = 8 gives nine elements, and index 8 is checked after the call.
    std::vector<float> target =
        test_support::noiseBetween(static_cast<std::size_t>(n) + 1, 12, -3.0f, 3.0f);
    // A negative zero in the first source element lets the bit comparison tell the signs of zero
    // apart, so Abs2 must give +0.0 and Copy must keep -0.0.
    source[0] = -0.0f;
    const float guard = target[static_cast<std::size_t>(n)];
    // The expected values depend on the target's old contents, which the call overwrites, so they
    // are read from this copy.
    const std::vector<float> before = target;
    c.call(source.data(), target.data(), n);
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(sameBits(target[i], c.expected(source[i], before[i])))
          << c.name << " n=" << n << " i=" << i;
    }
    EXPECT_TRUE(sameBits(target[static_cast<std::size_t>(n)], guard)) << c.name << " wrote past n";
  }
}

// Only a null target is passed here, because Zero and Set take no real source; null sources are
// checked separately for the routines that read one.
TEST_P(Elementwise, DoesNothingForZeroOrNegativeLengthOrNullPointers) {
  const ElementwiseCase& c = GetParam();
  std::vector<float> source = test_support::uniformNoise(8, 13);
  std::vector<float> target = test_support::uniformNoise(8, 14);
  const std::vector<float> before = target;
  c.call(source.data(), target.data(), 0);
  c.call(source.data(), target.data(), -5);
  c.call(source.data(), nullptr, 8);
  EXPECT_EQ(target, before);
}

TEST_P(Elementwise, PropagatesNaNAndInfinity) {
  const ElementwiseCase& c = GetParam();
  // Each position pairs a special value with an ordinary one; for Add2, index 1 gives 2 + inf =
  // inf, index 2 gives 3 + (-inf) = -inf, and index 3 keeps the target's NaN.
  std::vector<float> source = {kNaN, kInf, -kInf, 1.0f};
  std::vector<float> target = {1.0f, 2.0f, 3.0f, kNaN};
  const std::vector<float> before = target;
  c.call(source.data(), target.data(), 4);
  for (int i = 0; i < 4; ++i) {
    const float expected = c.expected(source[i], before[i]);
    // NaN never compares equal, so a NaN expectation is checked with isnan, which accepts any NaN
    // sign or payload.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(target[i])) << c.name << " i=" << i;
    } else {
      EXPECT_EQ(target[i], expected) << c.name << " i=" << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(VectorOps, Elementwise, ::testing::ValuesIn(kElementwise),
                         [](const auto& info) { return std::string(info.param.name); });

// Zero, Set and Mpy1 are left out because they take no source pointer.
TEST(VectorOps, NullSourceLeavesTheTargetAlone) {
  std::vector<float> target = test_support::uniformNoise(8, 15);
  const std::vector<float> before = target;
  nspsbCopy(nullptr, target.data(), 8);
  nspsbAdd2(nullptr, target.data(), 8);
  nspsbSub2(nullptr, target.data(), 8);
  nspsbMpy2(nullptr, target.data(), 8);
  nspsbAbs2(nullptr, target.data(), 8);
  EXPECT_EQ(target, before);
}

// The first copy moves data two places up, so a plain front-to-back loop would reread values it
// had just written and give 1, 2, 1, 2, ...; the expected results are those of copying through a
// temporary, in both directions.
TEST(VectorOps, CopyBetweenOverlappingRangesKeepsTheSourceValues) {
  std::vector<float> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  nspsbCopy(data.data(), data.data() + 2, 8);
  EXPECT_EQ(data, (std::vector<float>{1, 2, 1, 2, 3, 4, 5, 6, 7, 8}));
  nspsbCopy(data.data() + 2, data.data(), 8);
  EXPECT_EQ(data, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 7, 8}));
}

// The mean against a long double sum rounded once: correctly rounded in all cases
// below, including one that a float accumulator gets badly wrong.
TEST(VectorOps, MeanIsTheCorrectlyRoundedMean) {
  std::vector<std::vector<float>> cases;
  cases.push_back(test_support::noiseBetween(4096, 21, 0.0f, 1.0f));
  cases.push_back(test_support::noiseBetween(1024, 22, -1.0f, 1.0f));
  cases.push_back(test_support::noiseBetween(5, 23, 0.0f, 100.0f));
  cases.push_back(std::vector<float>(1000, 0.1f));
  std::vector<float> bigAndSmall(4096, 1.0f);
  bigAndSmall[0] = 1.0e8f;  // a float sum would lose every 1.0 after it
  // Worked case: 1e8 is a multiple of 8, the float spacing there, so 1e8 + 1 rounds back to 1e8. A
  // float sum therefore ends at 1e8, giving a mean of 24414.0625, while the true mean is 100004095
  // / 4096, about 24415.06.
  cases.push_back(bigAndSmall);
  for (const auto& values : cases) {
    // A long double sum keeps far more bits than a float one, and the mean is then rounded to
    // float only once.
    long double sum = 0.0L;
    for (float v : values) sum += v;
    const float expected = static_cast<float>(sum / static_cast<long double>(values.size()));
    EXPECT_EQ(nspsMean(values.data(), static_cast<int>(values.size())), expected)
        << "n=" << values.size();
  }
}

// A length of 0 or less, or a null pointer, must give 0; one NaN makes the whole mean NaN, and one
// infinity among finite values makes it infinite.
TEST(VectorOps, MeanOfNothingIsZeroAndNaNPropagates) {
  const float values[] = {1.0f, kNaN, 2.0f};
  EXPECT_EQ(nspsMean(values, 0), 0.0f);
  EXPECT_EQ(nspsMean(values, -1), 0.0f);
  EXPECT_EQ(nspsMean(nullptr, 3), 0.0f);
  EXPECT_TRUE(std::isnan(nspsMean(values, 3)));
  const float infinite[] = {1.0f, kInf};
  EXPECT_EQ(nspsMean(infinite, 2), kInf);
}

struct MaxCase {
  const char* name;
  std::vector<float> values;
  float expected;  // NaN: the answer must be NaN
};

TEST(VectorOps, MaxIgnoresNaNUnlessEveryValueIsNaN) {
  // Thirty-seven values are four groups of eight plus five, and the maximum sits at index 36, the
  // last of those five.
  std::vector<float> tail(37, -1.0f);
  tail[36] = 5.0f;  // in the part after the last full group of eight
  std::vector<float> frame = test_support::noiseBetween(2049, 31, -10.0f, 10.0f);
  // 11 lies outside the noise range [-10, 10], so it is the frame's only maximum.
  frame[1500] = 11.0f;
  const MaxCase cases[] = {
      {"plain", {1.0f, 3.0f, 2.0f}, 3.0f},
      {"all negative", {-4.0f, -2.0f, -3.0f}, -2.0f},
      {"single", {-7.0f}, -7.0f},
      {"max in tail", tail, 5.0f},
      {"frame", frame, 11.0f},
      {"NaN first", {kNaN, 1.0f, 2.0f}, 2.0f},
      {"NaN among many", {1, 2, 3, kNaN, 9, 4, 5, 6, 7, 8, kNaN}, 9.0f},
      {"only NaN", {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}, kNaN},
      {"minus infinity", {-kInf, kNaN}, -kInf},
      {"plus infinity", {1.0f, kInf, kNaN}, kInf},
  };
  for (const MaxCase& c : cases) {
    const float result = nspsMax(c.values.data(), static_cast<int>(c.values.size()));
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(result)) << c.name;
    } else {
      EXPECT_EQ(result, c.expected) << c.name;
    }
  }
  EXPECT_EQ(nspsMax(frame.data(), 0), 0.0f);
  EXPECT_EQ(nspsMax(nullptr, 4), 0.0f);
}

// Periodic Hann weight 0.5 - 0.5 cos(2 pi k / n), computed in long double; for n = 4 the weights
// are 0, 0.5, 1, 0.5.
long double hannWeight(int k, int n) {
  const long double pi = 3.141592653589793238462643383279502884L;
  return 0.5L - 0.5L * std::cos(2.0L * pi * static_cast<long double>(k) / static_cast<long double>(n));
}

TEST(Hann, OnesBecomeThePeriodicWindow) {
  // n = 1 gives the single weight 0, and odd n has no sample at weight 1, hence the even-only
  // check below.
  for (int n : {1, 2, 7, 1024, 4096}) {
    std::vector<float> window(static_cast<std::size_t>(n), 1.0f);
    nspsWinHann(window.data(), n);
    EXPECT_EQ(window[0], 0.0f) << "n=" << n;
    if (n % 2 == 0) {
      EXPECT_EQ(window[static_cast<std::size_t>(n / 2)], 1.0f) << "n=" << n;
    }
    for (int k = 0; k < n; ++k) {
      // The weight is formed in double and rounded once.
      ASSERT_LE(ulpError(window[static_cast<std::size_t>(k)], static_cast<double>(hannWeight(k, n))), 0.5001)
          << "n=" << n << " k=" << k;
      // Periodic symmetry pairs k with n - k, and % n maps k = 0 onto itself because index n does
      // not exist.
      ASSERT_EQ(window[static_cast<std::size_t>(k)], window[static_cast<std::size_t>((n - k) % n)])
          << "not symmetric, n=" << n << " k=" << k;
    }
  }
}

// Overlap-add of the periodic window: halves sum to 1, quarters to 2, to the
// rounding of the float weights.
TEST(Hann, ShiftedCopiesAddUpToAConstant) {
  const int n = 4096;
  std::vector<float> window(n, 1.0f);
  nspsWinHann(window.data(), n);
  for (int k = 0; k < n / 2; ++k) {
    // The sum is taken in double so that only the float weights' own rounding, not the addition,
    // counts against the bound.
    const double half = double{window[k]} + window[k + n / 2];
    ASSERT_NEAR(half, 1.0, 1.0e-7) << k;
  }
  for (int k = 0; k < n / 4; ++k) {
    const double quarter =
        double{window[k]} + window[k + n / 4] + window[k + n / 2] + window[k + 3 * n / 4];
    ASSERT_NEAR(quarter, 2.0, 2.0e-7) << k;
  }
}

TEST(Hann, MultipliesTheBufferWithOneRounding) {
  const int n = 1024;
  std::vector<float> buffer = test_support::noiseBetween(n, 41, -5.0f, 5.0f);
  const std::vector<float> before = buffer;
  nspsWinHann(buffer.data(), n);
  for (int k = 0; k < n; ++k) {
    // The sample times the long double weight is taken as exact; two roundings, such as a float
    // weight multiplied by a float sample, can exceed the half-unit bound.
    const double exact = static_cast<double>(before[k] * hannWeight(k, n));
    ASSERT_LE(ulpError(buffer[k], exact), 0.5001) << k;
  }
  std::vector<float> untouched = before;
  // A zero length and a null pointer must each leave the buffer as it was.
  nspsWinHann(untouched.data(), 0);
  nspsWinHann(nullptr, n);
  EXPECT_EQ(untouched, before);
}

}  // namespace
