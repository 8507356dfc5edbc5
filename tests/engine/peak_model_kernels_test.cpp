// The peak model's arcsine and sine against the C library, and the batch calls
// (both instruction-set builds) against the one-value functions they vectorise.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "engine/fixed_rate.h"
#include "engine/peak_math.h"
#include "engine/peak_model_kernels.h"
#include "signal/cpu_features.h"
#include "tests/support/bit_equality.h"
#include "tests/support/noise.h"
#include "tests/support/unusual_floats.h"

namespace {

constexpr float kInf = test_support::kInfinity;
using test_support::kNaN;
constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.28318548f;
constexpr float kRateOverPi = 14037.4658f;

// Which NaN a vector instruction returns is the instruction set's choice.
using test_support::sameBitsOrBothNaN;

// Every stride-th float from lo to hi (bit patterns of non-negative floats are
// ordered like their values), and the same values negated.
template <typename Check>
void sweepFloats(float lo, float hi, std::uint32_t stride, Check check) {
  const std::uint32_t first = std::bit_cast<std::uint32_t>(lo);
  const std::uint32_t last = std::bit_cast<std::uint32_t>(hi);
  for (std::uint32_t b = first; b <= last; b += stride) {
    const float x = std::bit_cast<float>(b);
    check(x);
    check(-x);
  }
  check(hi);
  check(-hi);
}

// Rounded to float, the double-precision functions give the C library's result.
// (Checked offline for every float in these ranges; here a dense sample.)
TEST(PeakMath, RoundsToTheCLibrarysFloat) {
  const struct {
    const char* name;
    double (*ours)(double);
    double (*library)(double);
    float hi;
    std::uint32_t stride;
  } rows[] = {
      {"asin", [](double x) { return peak_math::arcsine(x); },
       [](double x) { return std::asin(x); }, 1.0f, 211},
      {"sin", [](double x) { return peak_math::sine(x); }, [](double x) { return std::sin(x); },
       static_cast<float>(peak_math::kSineLimit), 149},
  };
  for (const auto& row : rows) {
    int mismatches = 0;
    sweepFloats(0.0f, row.hi, row.stride, [&](float x) {
      const float ours = static_cast<float>(row.ours(x));
      const float library = static_cast<float>(row.library(x));
      if (!sameBitsOrBothNaN(ours, library) && ++mismatches < 5)
        ADD_FAILURE() << row.name << "(" << x << "): " << ours << " vs " << library;
    });
    EXPECT_EQ(mismatches, 0) << row.name;
  }
}

// The short form for arguments below 1/2 is the arcsine's own small branch: the
// same double, bit for bit, for every float argument in a dense sample and for
// doubles between floats.
TEST(PeakMath, ArcsineBelowHalfIsTheArcsinesSmallBranch) {
  int mismatches = 0;
  auto check = [&](double x) {
    const auto ours = std::bit_cast<std::uint64_t>(peak_math::arcsineBelowHalf(x));
    if (ours != std::bit_cast<std::uint64_t>(peak_math::arcsine(x)) && ++mismatches < 5)
      ADD_FAILURE() << "x " << x;
  };
  sweepFloats(0.0f, std::nextafter(0.5f, 0.0f), 997, [&](float x) {
    check(x);
    check(std::nextafter(static_cast<double>(x), 1.0));
  });
  for (const double x : {0.0, -0.0, 0x1p-1074, std::nextafter(0.5, 0.0), -std::nextafter(0.5, 0.0)})
    check(x);
  EXPECT_EQ(mismatches, 0);
}

// The sine's quotient by 2 Fs, taken as a double product: the float quotient for
// every float significand (scaling by a power of two changes neither side), and
// for a dense sample of the floats whose quotient is subnormal or flushed, with
// and without the flush-to-zero modes the engine runs in. (Every float, in both
// modes, was checked offline.)
TEST(PeakKernels, SineQuotientByTwiceTheRateIsTheFloatQuotient) {
  auto quotient = [](float ratio) {
    volatile float rate = fixed_rate::kTwiceSampleRate;  // a real division, not the product
    return ratio / rate;
  };
  int mismatches = 0;
  auto check = [&](float ratio) {
    const float ours = peak_kernels::sineOfEstimate(1.0f, ratio);
    if (!test_support::sameBits(ours, quotient(ratio)) && ++mismatches < 5)
      ADD_FAILURE() << "ratio " << ratio << ": " << ours << " vs " << quotient(ratio);
  };
  sweepFloats(1.0f, std::nextafter(2.0f, 0.0f), 1, check);
  const unsigned saved = _mm_getcsr();
  for (const unsigned mode : {saved, saved | 0x8040u}) {
    _mm_setcsr(mode);
    sweepFloats(0.0f, 0x1p-108f, 1 << 4, check);
  }
  _mm_setcsr(saved);
  EXPECT_EQ(mismatches, 0);
}

TEST(PeakMath, ArcsineEdges) {
  const struct {
    double x;
    double expected;  // NaN: must be NaN
  } rows[] = {
      {0.0, 0.0},
      {1.0, peak_math::kHalfPiHead},
      {-1.0, -peak_math::kHalfPiHead},
      {0.5, std::asin(0.5)},
      {0.975, std::asin(0.975)},
      {std::nextafter(1.0, 2.0), std::nan("")},
      {2.0, std::nan("")},
      {-2.0, std::nan("")},
      {static_cast<double>(kInf), std::nan("")},
      {static_cast<double>(kNaN), std::nan("")},
  };
  for (const auto& row : rows) {
    const double y = peak_math::arcsine(row.x);
    if (std::isnan(row.expected))
      EXPECT_TRUE(std::isnan(y)) << row.x;
    else
      EXPECT_EQ(static_cast<float>(y), static_cast<float>(row.expected)) << row.x;
  }
  EXPECT_TRUE(std::signbit(peak_math::arcsine(-0.0))) << "the sign of a zero is kept";
}

// Every build of each batch call the processor runs.
struct Build {
  const char* name;
  void (*estimate)(const float*, const float*, float*, int32_t, float);
  void (*mark)(const float*, const float*, std::uint8_t*, int32_t, float, float);
  void (*lobes)(const float*, float*, int32_t, float, float);
  void (*distances)(const int32_t*, const float*, float*, int32_t, float);
  void (*amplitudes)(const int32_t*, const float*, float*, int32_t, float);
};

std::vector<Build> builds() {
  std::vector<Build> list = {
      {"portable", peak_kernels::estimateFrequenciesPortable, peak_kernels::markPeaksPortable,
       peak_kernels::hannLobesPortable, peak_kernels::lobeDistancesPortable,
       peak_kernels::lobeAmplitudesPortable},
      {"dispatched", peak_kernels::estimateFrequencies, peak_kernels::markPeaks,
       peak_kernels::hannLobes, peak_kernels::lobeDistances, peak_kernels::lobeAmplitudes}};
  if (signal_cpu::hasAvx2())
    list.push_back({"avx2", peak_kernels::estimateFrequenciesAvx2, peak_kernels::markPeaksAvx2,
                    peak_kernels::hannLobesAvx2, peak_kernels::lobeDistancesAvx2,
                    peak_kernels::lobeAmplitudesAvx2});
  if (signal_cpu::hasAvx512())
    list.push_back({"avx512", peak_kernels::estimateFrequenciesAvx512,
                    peak_kernels::markPeaksAvx512, peak_kernels::hannLobesAvx512,
                    peak_kernels::lobeDistancesAvx512, peak_kernels::lobeAmplitudesAvx512});
  return list;
}

TEST(PeakKernels, EstimatesMatchTheOneValueFunction) {
  test_support::NoiseSource random(11);
  std::vector<float> x, dx;
  // Stretches of sines all below 1/2 take a shorter path: whole stretches of
  // them, sines just below 1/2, and a stretch that one sine of 1/2 or one NaN
  // sends down the full path.
  for (int i = 0; i < 64; ++i) {
    x.push_back(random.between(1e-3f, 10.0f));
    dx.push_back(x.back() * random.between(0.0f, 0.49f) * 88200.0f);
  }
  for (int i = 0; i < 16; ++i) {
    x.push_back(1.0f);
    dx.push_back(std::nextafter(44100.0f, 0.0f) - static_cast<float>(i));
  }
  for (const float odd : {44100.0f, kNaN}) {
    for (int i = 0; i < 16; ++i) {
      x.push_back(1.0f);
      dx.push_back(i == 7 ? odd : 1000.0f * static_cast<float>(i));
    }
  }
  for (int i = 0; i < 3001; ++i) {
    x.push_back(random.between(1e-6f, 100.0f));
    // Ratios past 1 belong to no sinusoid.
    dx.push_back(x.back() * random.between(0.0f, 1.2f) * 88200.0f);
  }
  const float awkward[][2] = {{1.0f, 0.0f},  {1.0f, 88200.0f}, {1e-30f, 1.0f}, {kInf, 1.0f},
                              {1.0f, kInf},  {kNaN, 1.0f},     {1.0f, kNaN},   {-1.0f, 100.0f},
                              {1e-12f, 0.0f}, {3e38f, 3e38f}};
  for (const auto& pair : awkward) {
    x.push_back(pair[0]);
    dx.push_back(pair[1]);
  }
  const auto n = static_cast<int32_t>(x.size());
  for (const Build& build : builds()) {
    std::vector<float> e(x.size(), -1.0f);
    build.estimate(x.data(), dx.data(), e.data(), n, kRateOverPi);
    for (int32_t j = 0; j < n; ++j)
      ASSERT_TRUE(
          sameBitsOrBothNaN(e[j], peak_kernels::frequencyEstimate(x[j], dx[j], kRateOverPi)))
          << build.name << " x " << x[j] << " dx " << dx[j];
  }
}

TEST(PeakKernels, LobesMatchTheOneValueFunction) {
  std::vector<float> d = test_support::noiseBetween(2003, 12, -3.0f, 3.0f);
  // The centre, one bin out (0 / 0), far out (beyond the vector sine, and where
  // the square overflows), and values that are not distances at all.
  const float awkward[] = {0.0f, -0.0f, 1.0f,  -1.0f,  std::nextafter(1.0f, 2.0f),
                           0.5f, 2.5f,  1e4f,  -3e5f,  1e20f,
                           kInf, kNaN,  1e-30f, 4096.0f / kPi};
  d.insert(d.end(), std::begin(awkward), std::end(awkward));
  const auto n = static_cast<int32_t>(d.size());
  for (const Build& build : builds()) {
    std::vector<float> lobes(d.size(), -1.0f);
    build.lobes(d.data(), lobes.data(), n, kPi, kTwoPi);
    for (int32_t i = 0; i < n; ++i)
      ASSERT_TRUE(sameBitsOrBothNaN(lobes[i], peak_kernels::hannLobe(d[i], kPi, kTwoPi)))
          << build.name << " distance " << d[i];
  }
}

// The marks against the rule written out: a strict maximum over two bins each side
// whose estimate lies strictly within half a bin of the bin's centre.
TEST(PeakKernels, MarksFollowThePeakRule) {
  constexpr int32_t kBins = 1025;
  const float width = 44100.0f / 2048.0f;
  const float half = 44100.0f / 4096.0f;
  test_support::NoiseSource random(13);
  std::vector<float> x(kBins), e(kBins);
  for (int32_t k = 0; k < kBins; ++k) {
    // Plateaus and ties now and then, and estimates on both sides of the edges.
    x[k] = (k % 17 == 5) ? x[k - 1] : std::floor(random.unit() * 50.0f);
    e[k] = (static_cast<float>(k) + random.between(-0.7f, 0.7f)) * width;
  }
  e[100] = kNaN;
  x[200] = kNaN;
  e[300] = 300.0f * width + half;  // exactly on the edge: out
  x[300] = 1000.0f;
  for (const Build& build : builds()) {
    std::vector<std::uint8_t> flags(kBins, 7);
    build.mark(x.data(), e.data(), flags.data(), kBins, width, half);
    for (int32_t k = 2; k < kBins - 2; ++k) {
      const float p = x[k];
      const bool larger = p > x[k - 1] && p > x[k + 1] && p > x[k - 2] && p > x[k + 2];
      const float centre = static_cast<float>(k) * width;
      const bool near = centre - half < e[k] && e[k] < centre + half;
      ASSERT_EQ(flags[k], (larger && near) ? 1 : 0) << build.name << " bin " << k;
    }
    EXPECT_EQ(flags[0], 7) << "outside the range nothing is written";
    EXPECT_EQ(flags[kBins - 1], 7);
  }
}

// The list of flagged bins, in order, from every build: flags as sparse as noise
// gives them, as dense as peaks can stand (one bin in three), none, and runs that
// end inside a vector or before the first one.
TEST(PeakKernels, ListsTheFlaggedBinsInOrder) {
  struct Lister {
    const char* name;
    bool available;
    int32_t (*list)(const std::uint8_t*, int32_t, int32_t, int32_t*);
  };
  const Lister listers[] = {
      {"portable", true, peak_kernels::listPeaksPortable},
      {"avx512", signal_cpu::hasAvx512(), peak_kernels::listPeaksAvx512},
      {"dispatched", true, peak_kernels::listPeaks},
  };
  struct Pattern {
    const char* name;
    int32_t bins;
    int32_t begin;
    int32_t end;
    int (*flag)(int32_t k, test_support::NoiseSource& random);
  };
  const Pattern patterns[] = {
      {"noise, one in eight", 2049, 2, 2047,
       [](int32_t, test_support::NoiseSource& r) { return r.unit() < 0.125f ? 1 : 0; }},
      {"noise, one in two", 513, 2, 511,
       [](int32_t, test_support::NoiseSource& r) { return r.unit() < 0.5f ? 1 : 0; }},
      {"every third bin", 2049, 2, 2047, [](int32_t k, test_support::NoiseSource&) {
         return k % 3 == 0 ? 1 : 0;
       }},
      {"none", 1025, 2, 1023, [](int32_t, test_support::NoiseSource&) { return 0; }},
      {"all, a range inside a vector's length", 40, 5, 17,
       [](int32_t, test_support::NoiseSource&) { return 1; }},
      {"all, fewer than a vector", 12, 2, 10,
       [](int32_t, test_support::NoiseSource&) { return 1; }},
      {"the last bin of the range only", 100, 2, 98,
       [](int32_t k, test_support::NoiseSource&) { return k == 97 ? 1 : 0; }},
      {"empty range", 10, 5, 5, [](int32_t, test_support::NoiseSource&) { return 1; }},
  };
  for (const Pattern& pattern : patterns) {
    test_support::NoiseSource random(31);
    std::vector<std::uint8_t> flags(pattern.bins);
    for (int32_t k = 0; k < pattern.bins; ++k) flags[k] = static_cast<std::uint8_t>(pattern.flag(k, random));
    std::vector<int32_t> expected;
    for (int32_t k = pattern.begin; k < pattern.end; ++k)
      if (flags[k] != 0) expected.push_back(k);
    for (const Lister& lister : listers) {
      if (!lister.available) continue;
      std::vector<int32_t> peaks(expected.size() + 1, -1);  // room for one more, as promised
      const int32_t count = lister.list(flags.data(), pattern.begin, pattern.end, peaks.data());
      const std::string where = std::string(lister.name) + ", " + pattern.name;
      ASSERT_EQ(count, static_cast<int32_t>(expected.size())) << where;
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), peaks.begin())) << where;
    }
  }
}

// The scan that sends a frame with a silent bin down the one-bin-at-a-time path:
// a zero of either sign anywhere (first, last, inside a vector, in the remainder)
// is found; NaN, subnormals and the smallest normals are not zeros.
TEST(PeakKernels, FindsAZeroMagnitudeAnywhere) {
  struct Scanner {
    const char* name;
    bool available;
    bool (*scan)(const float*, int32_t);
  };
  const Scanner scanners[] = {
      {"portable", true, peak_kernels::anyZeroPortable},
      {"avx2", signal_cpu::hasAvx2(), peak_kernels::anyZeroAvx2},
      {"avx512", signal_cpu::hasAvx512(), peak_kernels::anyZeroAvx512},
      {"dispatched", true, peak_kernels::anyZero},
  };
  struct Case {
    int32_t n;
    int32_t at;  // where the zero goes; -1 for none
    float value;
  };
  const Case cases[] = {
      {2049, -1, 0.0f},  {2049, 0, 0.0f},       {2049, 2048, -0.0f}, {2049, 1000, 0.0f},
      {513, 512, 0.0f},  {7, 6, -0.0f},          {1, 0, 0.0f},        {0, -1, 0.0f},
      {2049, 5, kNaN},   {2049, 6, test_support::kSmallestSubnormal},
      {2049, 7, std::numeric_limits<float>::min()},
  };
  for (const Case& c : cases) {
    std::vector<float> x(static_cast<std::size_t>(c.n) + 1, 0.0f);  // a zero just past the end
    for (int32_t j = 0; j < c.n; ++j) x[j] = 1.0f + static_cast<float>(j % 5);
    if (c.at >= 0) x[c.at] = c.value;
    const bool expected = c.at >= 0 && c.value == 0.0f;
    for (const Scanner& scanner : scanners) {
      if (!scanner.available) continue;
      EXPECT_EQ(scanner.scan(x.data(), c.n), expected)
          << scanner.name << ", " << c.n << " bins, " << c.value << " at " << c.at;
    }
  }
}

// Distances and amplitudes of a list of peaks, laid out in five planes, against
// the arithmetic written out one peak at a time.
TEST(PeakKernels, LobeDistancesAndAmplitudesFollowTheModel) {
  const float binsPerHertz = 4096.0f / 44100.0f;
  const float width = 44100.0f / 4096.0f;
  test_support::NoiseSource random(14);
  std::vector<int32_t> peaks;
  for (int32_t k = 2; k < 2040; k += random.integerIn(3, 12)) peaks.push_back(k);
  const auto count = static_cast<int32_t>(peaks.size());
  std::vector<float> estimates(2049), x(2049);
  for (int32_t k = 0; k < 2049; ++k) {
    estimates[k] = (static_cast<float>(k) + random.between(-0.5f, 0.5f)) * width;
    x[k] = random.between(0.0f, 10.0f);
  }
  estimates[peaks[3]] = static_cast<float>(peaks[3]) * width;  // on a centre
  const float threshold = 2.0f;
  for (const Build& build : builds()) {
    std::vector<float> d(5 * count), lobes(5 * count);
    build.distances(peaks.data(), estimates.data(), d.data(), count, binsPerHertz);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t k = peaks[i];
      const float position = estimates[k] * binsPerHertz;
      float fraction = position - std::trunc(position);
      if (fraction > 0.5f) fraction = 1.0f - fraction;
      ASSERT_TRUE(sameBitsOrBothNaN(d[i], fraction)) << build.name << " peak " << k;
      const double exact = static_cast<double>(estimates[k]) * binsPerHertz;
      const int32_t bins[] = {k - 1, k + 1, k - 2, k + 2};
      for (int32_t m = 1; m < 5; ++m)
        ASSERT_TRUE(
            sameBitsOrBothNaN(d[m * count + i], static_cast<float>(std::fabs(exact - bins[m - 1]))))
            << build.name << " peak " << k << " plane " << m;
    }
    for (int32_t i = 0; i < 5 * count; ++i) lobes[i] = peak_kernels::hannLobe(d[i], kPi, kTwoPi);
    const std::vector<float> values = lobes;
    build.amplitudes(peaks.data(), x.data(), lobes.data(), count, threshold);
    for (int32_t i = 0; i < count; ++i) {
      float amplitude = x[peaks[i]] / values[i];
      amplitude = amplitude < threshold ? 0.0f : amplitude;
      ASSERT_TRUE(sameBitsOrBothNaN(lobes[i], amplitude)) << build.name << " peak " << peaks[i];
      for (int32_t m = 1; m < 5; ++m) {
        float r = std::fabs(values[m * count + i] * amplitude);
        r = r < threshold ? 0.0f : r;
        ASSERT_TRUE(sameBitsOrBothNaN(lobes[m * count + i], r)) << build.name << " plane " << m;
      }
    }
  }
}

}  // namespace
