// Samples no real signal holds: not-a-number, infinities and denormals. Settings
// go through the parameter operations; the denormal case reads the frames directly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/decompose_effect.h"
#include "tests/engine/scheduler_signals.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"
#include "tests/support/unusual_floats.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

using scheduler_test::kFrame;
using scheduler_test::noise;
using scheduler_test::preserveFrames;
using scheduler_test::run;
using scheduler_test::Stereo;

// A method and an overlap, chosen as a host chooses them.
struct BadInput {
  const char* name;
  float method;
  float overlap;
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

class SchedulerBadSamples : public ::testing::TestWithParam<BadInput> {};

// Non-finite samples spoil the frames they land in, and only those: once they
// have been played out the output is finite again.
TEST_P(SchedulerBadSamples, OutputRecoversOnceTheyHaveLeftEveryFrame) {
  const BadInput& p = GetParam();
  test_support::EffectUnderTest fixture;
  DecomposeEffect* effect = &fixture.effect;
  fixture.set(presets::kMethod, p.method);
  fixture.set(presets::kOverlap, p.overlap);
  fixture.set(presets::kOriginal, 1.0f);
  fixture.set(presets::kDeterministic, 1.0f);
  fixture.set(presets::kStochastic, 1.0f);

  const float nan = test_support::kNaN;
  const float inf = test_support::kInfinity;
  Stereo x = noise(7 * kFrame, 81);
  const int64_t firstBad = kFrame + 17;
  const int64_t lastBad = kFrame + kFrame / 2 + 3;
  x.left[firstBad] = nan;
  x.right[firstBad] = inf;
  x.left[firstBad + 1] = -inf;
  x.right[firstBad + 1] = -nan;
  x.left[lastBad] = inf;
  x.right[lastBad] = nan;

  const Stereo y = run(*effect, x, {256});
  // A sample is played FrameSize samples after the boundary that closes its frame,
  // and its successor's derivative carries it one sample further.
  const int64_t clean = lastBad + 2 * kFrame + 1;
  for (int64_t t = clean; t < static_cast<int64_t>(x.size()); ++t) {
    ASSERT_TRUE(std::isfinite(y.left[t])) << "left sample " << t << " = " << y.left[t];
    ASSERT_TRUE(std::isfinite(y.right[t])) << "right sample " << t << " = " << y.right[t];
  }
}

using namespace test_support::choice;
const BadInput kBadInputs[] = {
    {"Combinedx1", kCombined, kOverlapOff},   {"Fourierx1", kFourier, kOverlapOff},
    {"Waveletx1", kWavelet, kOverlapOff},     {"Combinedx4", kCombined, kOverlap4Both},
    {"Fourierx4", kFourier, kOverlap4Both},   {"Waveletx4", kWavelet, kOverlap4Both},
};

INSTANTIATE_TEST_SUITE_P(Methods, SchedulerBadSamples, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(__SSE__) || defined(__x86_64__)

// While the engine runs denormal operands read as zero (the derivative of a
// denormal step is 0), and the caller gets its own floating-point mode back.
TEST(SchedulerDenormals, AreFlushedWhileProcessingAndTheCallersModeIsRestored) {
  constexpr unsigned kFlushModes = 0x8040;
  for (const unsigned callerMode : {0x1f80u, 0x1f80u | kFlushModes, 0x1f80u | 0x0040u}) {
    test_support::EffectUnderTest effect;
    preserveFrames(*effect, 1);
    const float tiny = std::numeric_limits<float>::denorm_min() * 1000.0f;
    ASSERT_EQ(std::fpclassify(tiny), FP_SUBNORMAL);
    float left[3] = {tiny, tiny, 0.5f};
    float right[3] = {0.25f, tiny, tiny};
    float outL[3];
    float outR[3];
    float* inputs[2] = {left, right};
    float* outputs[2] = {outL, outR};

    const unsigned saved = _mm_getcsr();
    _mm_setcsr(callerMode);
    effect->processBlock(inputs, outputs, 3);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after, callerMode);

    // Stream 1 fills bank 2 from index 1 after construction.
    const float* dL = effect->derivativeFrame[0][1][0].data();
    const float* dR = effect->derivativeFrame[0][1][1].data();
    EXPECT_EQ(dL[1], 0.0f) << "a denormal read as zero";
    EXPECT_EQ(dL[3], 0.5f * 44100.0f);
    EXPECT_EQ(dR[1], 0.25f * 44100.0f);
    EXPECT_EQ(dR[2], -0.25f * 44100.0f);
    // The frame stores the sample as it came.
    EXPECT_EQ(effect->signalFrame[0][1][0][1], tiny);
  }
}

#endif

}  // namespace
