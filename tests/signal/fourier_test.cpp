// Real Fourier transforms against numpy.fft.rfft / irfft, and their answers to
// bad requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "signal/fourier_limits.h"
#include "signal/signal_library.h"
#include "tests/signal/python_oracle.h"
#include "tests/signal/signal_test_support.h"

namespace {

constexpr double kUnitRoundoff = 0x1p-24;
// Float offsets of (samples, spectrum) arrays from a 64-byte boundary: both
// aligned, as the engine's buffers are, and either one shifted, which takes
// FFTW's unaligned plans.
constexpr std::pair<std::size_t, std::size_t> kOffsets[] = {{0, 0}, {1, 0}, {0, 1}};
// No test in this program prepares this order, so it stays unprepared.
constexpr int kUnpreparedOrder = 11;

double norm(const std::vector<float>& values) {
  double sum = 0.0;
  for (float v : values) sum += double{v} * v;
  return std::sqrt(sum);
}

// Rounding errors of a radix-2 FFT in float grow with log2(N) times the unit
// roundoff, relative to the 2-norm of the data; spread over the N outputs the
// typical error of one output is about u * log2(N) * ||x||_2 (forward, unscaled)
// or u * log2(N) * ||x||_2 / sqrt(N) per sample of the inverse. The factors of 2
// give headroom for the spread; a wrong bin, sign, scaling or a lost imaginary
// part is off by orders of magnitude more.
double forwardTolerance(const std::vector<float>& x, int order) {
  return 2.0 * order * kUnitRoundoff * norm(x);
}

struct FrameCase {
  int order;
  std::vector<float> frame;
  std::vector<SCplx> spectrum;  // random, with non-zero imaginary DC and Nyquist parts
  int forwardJob;
  int inverseJob;
};

class FourierOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oracle_ = new PythonOracle();
    cases_ = new std::vector<FrameCase>();
    unsigned seed = 100;
    for (int order : {10, 12}) {
      ASSERT_TRUE(nspsFftPrepare(order));
      const int n = 1 << order;
      FrameCase c{order, test_support::uniformNoise(static_cast<std::size_t>(n), seed++), {}, 0, 0};
      const std::vector<float> parts =
          test_support::noiseBetween(static_cast<std::size_t>(n + 2), seed++, -30.0f, 30.0f);
      for (int k = 0; k <= n / 2; ++k) c.spectrum.push_back(SCplx{parts[2 * k], parts[2 * k + 1]});
      c.forwardJob = oracle_->rfft(c.frame);
      c.inverseJob = oracle_->irfft(c.spectrum, n);
      cases_->push_back(c);
    }
    oracleRan_ = oracle_->run();
  }
  static void TearDownTestSuite() {
    delete oracle_;
    delete cases_;
  }
  void SetUp() override { ASSERT_TRUE(oracleRan_) << oracle_->error(); }

  static PythonOracle* oracle_;
  static std::vector<FrameCase>* cases_;
  static bool oracleRan_;
};

PythonOracle* FourierOracle::oracle_ = nullptr;
std::vector<FrameCase>* FourierOracle::cases_ = nullptr;
bool FourierOracle::oracleRan_ = false;

// Both aligned (the engine's buffers) and shifted arrays, which take FFTW's
// unaligned plans, must give NumPy's spectrum and leave the frame as it was.
TEST_F(FourierOracle, ForwardTransformIsNumpyRfft) {
  for (const FrameCase& c : *cases_) {
    const int n = 1 << c.order;
    const std::vector<double> expected = oracle_->result(c.forwardJob);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(n + 2));
    const double tolerance = forwardTolerance(c.frame, c.order);
    for (const auto& [frameOffset, spectrumOffset] : kOffsets) {
      TestBuffer frame(static_cast<std::size_t>(n), frameOffset);
      TestBuffer spectrum(static_cast<std::size_t>(n + 2), spectrumOffset);
      std::copy(c.frame.begin(), c.frame.end(), frame.data());
      nspsRealFftNip(frame.data(), spectrum.complex(), c.order, NSP_Forw);
      EXPECT_EQ(frame.values(), c.frame) << "the forward transform changed its source";
      double worst = 0.0;
      for (int i = 0; i < n + 2; ++i) worst = std::max(worst, std::fabs(spectrum[i] - expected[i]));
      RecordProperty("forward_" + std::to_string(c.order) + "_" + std::to_string(frameOffset) +
                         std::to_string(spectrumOffset) + "_share_of_tolerance",
                     std::to_string(worst / tolerance));
      EXPECT_LE(worst, tolerance) << "order " << c.order << " offsets " << frameOffset << ","
                                  << spectrumOffset;
    }
  }
}

TEST_F(FourierOracle, InverseTransformIsNumpyIrfftAndLeavesTheSpectrumAlone) {
  for (const FrameCase& c : *cases_) {
    const int n = 1 << c.order;
    const std::vector<double> expected = oracle_->result(c.inverseJob);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(n));
    std::vector<float> parts;
    for (const SCplx& v : c.spectrum) parts.insert(parts.end(), {v.re, v.im});
    // The spectrum's norm is sqrt(N) times that of the samples it stands for.
    const double tolerance = 2.0 * c.order * kUnitRoundoff * norm(parts) * 2.0 / n;
    for (const auto& [samplesOffset, spectrumOffset] : kOffsets) {
      TestBuffer spectrum(parts.size(), spectrumOffset);
      TestBuffer samples(static_cast<std::size_t>(n), samplesOffset);
      std::copy(parts.begin(), parts.end(), spectrum.data());
      nspsCcsFftNip(spectrum.complex(), samples.data(), c.order, NSP_Inv);
      EXPECT_EQ(spectrum.values(), parts) << "the inverse transform changed its source";
      double worst = 0.0;
      for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(samples[i] - expected[i]));
      RecordProperty("inverse_" + std::to_string(c.order) + "_" + std::to_string(samplesOffset) +
                         std::to_string(spectrumOffset) + "_share_of_tolerance",
                     std::to_string(worst / tolerance));
      EXPECT_LE(worst, tolerance) << "order " << c.order << " offsets " << samplesOffset << ","
                                  << spectrumOffset;
    }
  }
}

TEST_F(FourierOracle, ForwardThenInverseReturnsTheFrame) {
  for (const FrameCase& c : *cases_) {
    const int n = 1 << c.order;
    TestBuffer spectrum(static_cast<std::size_t>(n + 2));
    TestBuffer back(static_cast<std::size_t>(n));
    nspsRealFftNip(c.frame.data(), spectrum.complex(), c.order, NSP_Forw);
    nspsCcsFftNip(spectrum.complex(), back.data(), c.order, NSP_Inv);
    double worst = 0.0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, double{std::fabs(back[i] - c.frame[i])});
    // Two transforms' worth of rounding, per sample (see forwardTolerance).
    EXPECT_LE(worst, 4.0 * c.order * kUnitRoundoff * norm(c.frame) / std::sqrt(double(n)))
        << "order " << c.order;
  }
}

// numpy.fft.irfft drops the imaginary parts of bin 0 and bin N/2; the inverse
// must give bit for bit the same samples whatever they hold, at every order.
TEST(Fourier, InverseIgnoresImaginaryPartsOfTheEndBins) {
  for (int order = kMinFftOrder; order <= kMaxFftOrder; ++order) {
    if (order == kUnpreparedOrder) continue;
    ASSERT_TRUE(nspsFftPrepare(order));
    const int n = 1 << order;
    const int bins = n / 2 + 1;
    for (std::size_t offset : {0u, 1u}) {
      TestBuffer withParts(static_cast<std::size_t>(2 * bins), offset);
      TestBuffer withoutParts(static_cast<std::size_t>(2 * bins), offset);
      const std::vector<float> values =
          test_support::uniformNoise(static_cast<std::size_t>(2 * bins), 7 + order);
      std::copy(values.begin(), values.end(), withParts.data());
      std::copy(values.begin(), values.end(), withoutParts.data());
      withParts.complex()[0].im = 123.0f;
      withParts.complex()[bins - 1].im = -77.0f;
      withoutParts.complex()[0].im = 0.0f;
      withoutParts.complex()[bins - 1].im = 0.0f;
      TestBuffer a(static_cast<std::size_t>(n), offset);
      TestBuffer b(static_cast<std::size_t>(n), offset);
      nspsCcsFftNip(withParts.complex(), a.data(), order, NSP_Inv);
      nspsCcsFftNip(withoutParts.complex(), b.data(), order, NSP_Inv);
      ASSERT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * static_cast<std::size_t>(n)), 0)
          << "order " << order << " offset " << offset;
    }
  }
}

// Where no valid transform can run, the target gets zeros, never stale data.
TEST(Fourier, RequestsThatCannotRunWriteZeros) {
  const int order = 10;
  const int n = 1 << order;
  ASSERT_TRUE(nspsFftPrepare(order));
  const std::vector<float> frame = test_support::uniformNoise(static_cast<std::size_t>(n), 3);
  std::vector<SCplx> spectrum(static_cast<std::size_t>(n / 2 + 1), SCplx{1.0f, 1.0f});
  std::vector<float> samples(static_cast<std::size_t>(n), 1.0f);
  auto spectrumIsZero = [&] {
    return std::all_of(spectrum.begin(), spectrum.end(),
                       [](const SCplx& v) { return v.re == 0.0f && v.im == 0.0f; });
  };
  auto samplesAreZero = [&] {
    return std::all_of(samples.begin(), samples.end(), [](float v) { return v == 0.0f; });
  };

  nspsRealFftNip(frame.data(), spectrum.data(), order, NSP_Inv);
  EXPECT_TRUE(spectrumIsZero()) << "wrong flag";
  std::fill(spectrum.begin(), spectrum.end(), SCplx{1.0f, 1.0f});
  nspsRealFftNip(nullptr, spectrum.data(), order, NSP_Forw);
  EXPECT_TRUE(spectrumIsZero()) << "null source";

  std::fill(spectrum.begin(), spectrum.end(), SCplx{1.0f, 1.0f});
  nspsCcsFftNip(spectrum.data(), samples.data(), order, NSP_Forw);
  EXPECT_TRUE(samplesAreZero()) << "wrong flag";
  std::fill(samples.begin(), samples.end(), 1.0f);
  nspsCcsFftNip(nullptr, samples.data(), order, NSP_Inv);
  EXPECT_TRUE(samplesAreZero()) << "null source";

  // Source and target sharing memory: FFTW's out-of-place plans cannot run in place.
  std::vector<float> shared(static_cast<std::size_t>(n + 2), 1.0f);
  nspsRealFftNip(shared.data(), reinterpret_cast<SCplx*>(shared.data()), order, NSP_Forw);
  EXPECT_TRUE(std::all_of(shared.begin(), shared.end(), [](float v) { return v == 0.0f; }));
  std::fill(shared.begin(), shared.end(), 1.0f);
  nspsCcsFftNip(reinterpret_cast<SCplx*>(shared.data()), shared.data() + 1, order, NSP_Inv);
  EXPECT_TRUE(std::all_of(shared.begin() + 1, shared.begin() + 1 + n, [](float v) { return v == 0.0f; }));

  nspsRealFftNip(frame.data(), nullptr, order, NSP_Forw);  // nothing to write: no crash
  nspsCcsFftNip(spectrum.data(), nullptr, order, NSP_Inv);
}

// The consuming inverse gives the same samples as the one that keeps its input,
// on aligned and unaligned arrays of every prepared order, and refuses what the
// other refuses: a null spectrum or one sharing memory with the target gives
// zeros, an order never prepared too, an order out of range writes nothing.
TEST(Fourier, ConsumingInverseGivesTheSameSamples) {
  for (const int order : {1, 2, 5, 10, 12}) {
    ASSERT_TRUE(nspsFftPrepare(order));
    const int n = 1 << order;
    const int bins = n / 2 + 1;
    const std::vector<float> parts =
        test_support::uniformNoise(static_cast<std::size_t>(2 * bins + 2), 40 + order);
    for (const int shift : {0, 1}) {  // a float's shift takes the arrays off FFTW's alignment
      std::vector<SCplx> kept(static_cast<std::size_t>(bins + 1));
      std::vector<SCplx> consumed(static_cast<std::size_t>(bins + 1));
      std::vector<float> expected(static_cast<std::size_t>(n + 1));
      std::vector<float> actual(static_cast<std::size_t>(n + 1));
      std::memcpy(kept.data(), parts.data(), sizeof(SCplx) * static_cast<std::size_t>(bins + 1));
      consumed = kept;
      SCplx* spectrum = reinterpret_cast<SCplx*>(reinterpret_cast<float*>(consumed.data()) + shift);
      const SCplx* source = reinterpret_cast<const SCplx*>(reinterpret_cast<float*>(kept.data()) + shift);
      nspsCcsFftNip(source, expected.data() + shift, order, NSP_Inv);
      inverseRealFftConsuming(spectrum, actual.data() + shift, order);
      EXPECT_EQ(std::memcmp(expected.data() + shift, actual.data() + shift, sizeof(float) * n), 0)
          << "order " << order << ", shift " << shift;
    }
  }
  const int order = 10;
  const int n = 1 << order;
  std::vector<float> samples(static_cast<std::size_t>(n), 1.0f);
  inverseRealFftConsuming(nullptr, samples.data(), order);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float v) { return v == 0.0f; }));
  std::vector<float> shared(static_cast<std::size_t>(n + 2), 1.0f);
  inverseRealFftConsuming(reinterpret_cast<SCplx*>(shared.data()), shared.data() + 1, order);
  EXPECT_TRUE(std::all_of(shared.begin() + 1, shared.begin() + 1 + n, [](float v) { return v == 0.0f; }));
  std::vector<SCplx> spectrum(static_cast<std::size_t>((1 << kUnpreparedOrder) / 2 + 1), SCplx{1.0f, 1.0f});
  std::vector<float> unprepared(static_cast<std::size_t>(1) << kUnpreparedOrder, 1.0f);
  inverseRealFftConsuming(spectrum.data(), unprepared.data(), kUnpreparedOrder);
  EXPECT_TRUE(std::all_of(unprepared.begin(), unprepared.end(), [](float v) { return v == 0.0f; }));
  std::vector<float> untouched(4, 3.0f);
  inverseRealFftConsuming(spectrum.data(), untouched.data(), kMaxFftOrder + 1);
  inverseRealFftConsuming(spectrum.data(), nullptr, order);
  for (float v : untouched) EXPECT_EQ(v, 3.0f);
}

// The unscaled consuming inverse leaves the 1/n to its caller: multiplied by
// inverseScale(n), its samples are the scaled inverse's bit for bit, aligned or
// not; it refuses what the scaled one refuses.
TEST(Fourier, UnscaledConsumingInverseTimesTheScaleIsTheScaledOne) {
  for (const int order : {1, 5, 10, 12}) {
    ASSERT_TRUE(nspsFftPrepare(order));
    const int n = 1 << order;
    const int bins = n / 2 + 1;
    for (const int shift : {0, 1}) {
      std::vector<float> spectrumA(static_cast<std::size_t>(2 * bins + 2));
      for (std::size_t k = 0; k < spectrumA.size(); ++k)
        spectrumA[k] = static_cast<float>(40.0 * std::sin(0.37 * static_cast<double>(k * k + 1)));
      std::vector<float> spectrumB = spectrumA;
      std::vector<float> scaled(static_cast<std::size_t>(n + 1));
      std::vector<float> unscaled(static_cast<std::size_t>(n + 1));
      inverseRealFftConsuming(reinterpret_cast<SCplx*>(spectrumA.data() + shift),
                              scaled.data() + shift, order);
      unscaledInverseRealFftConsuming(reinterpret_cast<SCplx*>(spectrumB.data() + shift),
                                      unscaled.data() + shift, order);
      for (int i = 0; i < n; ++i) unscaled[static_cast<std::size_t>(shift + i)] *= inverseScale(n);
      EXPECT_EQ(std::memcmp(scaled.data() + shift, unscaled.data() + shift, sizeof(float) * n), 0)
          << "order " << order << ", shift " << shift;
    }
  }
  const int order = 10;
  const int n = 1 << order;
  std::vector<float> samples(static_cast<std::size_t>(n), 1.0f);
  unscaledInverseRealFftConsuming(nullptr, samples.data(), order);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float v) { return v == 0.0f; }));
  std::vector<float> shared(static_cast<std::size_t>(n + 2), 1.0f);
  unscaledInverseRealFftConsuming(reinterpret_cast<SCplx*>(shared.data()), shared.data() + 1, order);
  EXPECT_TRUE(std::all_of(shared.begin() + 1, shared.begin() + 1 + n, [](float v) { return v == 0.0f; }));
  std::vector<SCplx> spectrum(static_cast<std::size_t>((1 << kUnpreparedOrder) / 2 + 1), SCplx{1.0f, 1.0f});
  std::vector<float> unprepared(static_cast<std::size_t>(1) << kUnpreparedOrder, 1.0f);
  unscaledInverseRealFftConsuming(spectrum.data(), unprepared.data(), kUnpreparedOrder);
  EXPECT_TRUE(std::all_of(unprepared.begin(), unprepared.end(), [](float v) { return v == 0.0f; }));
  std::vector<float> untouched(4, 3.0f);
  unscaledInverseRealFftConsuming(spectrum.data(), untouched.data(), kMaxFftOrder + 1);
  unscaledInverseRealFftConsuming(spectrum.data(), nullptr, order);
  for (float v : untouched) EXPECT_EQ(v, 3.0f);
}

// Transforms never plan: an order nobody prepared answers with zeros.
TEST(Fourier, UnpreparedOrderWritesZeros) {
  const int n = 1 << kUnpreparedOrder;
  const std::vector<float> frame = test_support::uniformNoise(static_cast<std::size_t>(n), 5);
  std::vector<SCplx> spectrum(static_cast<std::size_t>(n / 2 + 1), SCplx{1.0f, 1.0f});
  nspsRealFftNip(frame.data(), spectrum.data(), kUnpreparedOrder, NSP_Forw);
  EXPECT_TRUE(std::all_of(spectrum.begin(), spectrum.end(),
                          [](const SCplx& v) { return v.re == 0.0f && v.im == 0.0f; }));
  std::vector<float> samples(static_cast<std::size_t>(n), 1.0f);
  spectrum.assign(spectrum.size(), SCplx{1.0f, 1.0f});
  nspsCcsFftNip(spectrum.data(), samples.data(), kUnpreparedOrder, NSP_Inv);
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float v) { return v == 0.0f; }));
}

// An order outside the supported range has no length to trust: nothing is written.
TEST(Fourier, OrderOutOfRangeIsRefusedAndWritesNothing) {
  for (int order : {-1, 0, kMaxFftOrder + 1, 31, 1000}) {
    EXPECT_FALSE(nspsFftPrepare(order)) << order;
    std::vector<SCplx> spectrum(4, SCplx{1.0f, 2.0f});
    std::vector<float> samples(4, 3.0f);
    const std::vector<float> frame(4, 1.0f);
    nspsRealFftNip(frame.data(), spectrum.data(), order, NSP_Forw);
    nspsCcsFftNip(spectrum.data(), samples.data(), order, NSP_Inv);
    for (const SCplx& v : spectrum) EXPECT_TRUE(v.re == 1.0f && v.im == 2.0f) << order;
    for (float v : samples) EXPECT_EQ(v, 3.0f) << order;
  }
}

// Effects are constructed on several host threads at once.
TEST(Fourier, PreparingFromManyThreadsAtOnceGivesOneWorkingPlan) {
  const int order = 9;
  const int n = 1 << order;
  const std::vector<float> frame = test_support::uniformNoise(static_cast<std::size_t>(n), 9);
  std::vector<std::thread> threads;
  std::vector<int> prepared(8, 0);
  std::vector<std::vector<float>> results(8, std::vector<float>(static_cast<std::size_t>(n)));
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      prepared[t] = nspsFftPrepare(order) ? 1 : 0;
      std::vector<SCplx> spectrum(static_cast<std::size_t>(n / 2 + 1));
      nspsRealFftNip(frame.data(), spectrum.data(), order, NSP_Forw);
      nspsCcsFftNip(spectrum.data(), results[t].data(), order, NSP_Inv);
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(prepared[t], 1);
    EXPECT_EQ(results[t], results[0]) << "thread " << t;
  }
  double worst = 0.0;
  for (int i = 0; i < n; ++i) worst = std::max(worst, double{std::fabs(results[0][i] - frame[i])});
  EXPECT_LT(worst, 1e-5);
}

TEST(Fourier, NaNAndInfinityComeThroughWithoutCrashing) {
  const int order = 10;
  const int n = 1 << order;
  ASSERT_TRUE(nspsFftPrepare(order));
  std::vector<float> frame = test_support::uniformNoise(static_cast<std::size_t>(n), 4);
  frame[17] = test_support::kNaN;
  std::vector<SCplx> spectrum(static_cast<std::size_t>(n / 2 + 1));
  nspsRealFftNip(frame.data(), spectrum.data(), order, NSP_Forw);
  EXPECT_TRUE(std::isnan(spectrum[5].re) || std::isnan(spectrum[5].im));
  spectrum.assign(spectrum.size(), SCplx{0.0f, 0.0f});
  spectrum[3].re = test_support::kInfinity;
  std::vector<float> samples(static_cast<std::size_t>(n));
  nspsCcsFftNip(spectrum.data(), samples.data(), order, NSP_Inv);
  EXPECT_TRUE(std::none_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); }));
}

}  // namespace
