// The render loop: latency compensation, block sizes, pre-roll, tail, channel
// mapping and samples that are not numbers, checked sample for sample.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/unusual_floats.h"
#include "tests/tools/render_test_files.h"
#include "tools/render/audio_files.h"
#include "tools/render/effect_library.h"
#include "tools/render/hosted_effect.h"
#include "tools/render/parameter_settings.h"
#include "tools/render/render_job.h"

namespace {

// Renders generated sound files through the gain-and-delay fixture plug-in and through both
// Tovrask libraries, then compares the file written with the input sample for sample. Every case
// goes through render, which builds its own scratch folder, input file, library, hosted effect and
// output file, so no state passes from one render to the next. The checks cover latency
// compensation at block sizes around and beyond the reported latency, dropped pre-roll and a
// silent tail, a mono file feeding two outputs, non-finite input samples written as zero, and an
// empty input.
const std::string kFixtures = TOVRASK_RENDER_FIXTURES;
// The delay in frames the fixture shows in its output: with compensation off, output frame i holds
// input frame i - 300.
constexpr int kFixtureLatency = 300;

// Bundles the file read back from disk with the counts renderLanes reported for the render.
struct Rendered {
  Sound sound;
  RenderResult result;
};

// Renders `samples` (interleaved, `channels` wide) through one effect.
Rendered render(const std::string& libraryPath, const std::vector<float>& samples, int channels,
                const RenderPlan& plan, const std::vector<ParameterRequest>& settings = {}) {
  // Declared first so it is destroyed last: the reader and the output file close before the folder
  // and its files are removed.
  ScratchFolder scratch;
  writeSound(scratch.path("in.wav"), samples, channels, 44100);
  AudioReader input(scratch.path("in.wav"));
  EffectLibrary library(libraryPath);
  // The effect gets the plan's block size when it is built, and its parameters are applied before
  // start().
  HostedEffect effect(library, 44100.0f, plan.blockSize);
  applyParameterRequests(effect, settings);
  PendingAudioFile output(scratch.path("out.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                          plan.outputChannels, 44100);
  effect.start();
  ProgressBar quiet(stderr, ProgressBar::Mode::Never, false, 44100.0);
  Rendered rendered;
  rendered.result = renderLanes(input, {RenderLane{&effect, &output}}, plan, quiet);
  // The output is read back from its path only after commit.
  output.commit();
  rendered.sound = readSound(scratch.path("out.wav"));
  return rendered;
}

TEST(RenderJob, CompensatedOutputLinesUpWithTheInputAtEveryBlockSize) {
  const long long frames = 5000;
  const std::vector<float> input = testSignal(frames, 2);
  // Sizes below, at and above the 300-frame latency, and 65536, larger than the whole 5000-frame
  // input.
  for (int32_t block : {1, 7, 64, 299, 300, 1024, 4096, 65536}) {
    RenderPlan plan;
    plan.blockSize = block;
    const Rendered out = render(kFixtures + "/fixture_gain_delay.so", input, 2, plan);
    EXPECT_EQ(out.sound.samples, input) << "block " << block;
    // Compensation keeps the length too: 5000 frames in, 5000 frames out.
    EXPECT_EQ(out.result.framesWritten, frames);
  }
}

TEST(RenderJob, WithoutCompensationTheReportedDelayStays) {
  const long long frames = 2000;
  const std::vector<float> input = testSignal(frames, 2);
  RenderPlan plan;
  plan.blockSize = 256;
  plan.compensateLatency = false;
  const Rendered out = render(kFixtures + "/fixture_gain_delay.so", input, 2, plan);
  ASSERT_EQ(out.sound.frames(), frames);
  for (long long i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      // The first 300 frames are silent; after that output frame i, channel c holds input frame i
      // - 300, e.g. output frame 300 channel 1 is input[1]. The last 300 input frames never reach
      // the output.
      const float expected = i < kFixtureLatency ? 0.0f : input[static_cast<size_t>((i - kFixtureLatency) * 2 + c)];
      ASSERT_EQ(out.sound.samples[static_cast<size_t>(i * 2 + c)], expected) << i;
    }
}

TEST(RenderJob, PrerollIsDroppedAndTheTailIsFlushed) {
  const long long frames = 1500;
  const std::vector<float> input = testSignal(frames, 2);
  RenderPlan plan;
  plan.blockSize = 512;
  plan.prerollFrames = 777;
  plan.tailFrames = 400;
  const Rendered out = render(kFixtures + "/fixture_gain_delay.so", input, 2, plan);
  // The 777 pre-roll frames do not appear in the output, and the 400 tail frames follow the input:
  // 1500 + 400 = 1900 frames.
  ASSERT_EQ(out.sound.frames(), frames + 400);
  std::vector<float> expected = input;
  // The tail is silence: 800 zero samples, two per tail frame.
  expected.resize(static_cast<size_t>((frames + 400) * 2), 0.0f);
  EXPECT_EQ(out.sound.samples, expected);
}

TEST(RenderJob, AMonoFileFeedsBothInputs) {
  const long long frames = 1000;
  const std::vector<float> mono = testSignal(frames, 1);
  RenderPlan plan;
  plan.outputChannels = 2;
  // "Mode" Right silences the left output: the right one must carry the file.
  const Rendered right = render(kFixtures + "/fixture_gain_delay.so", mono, 1, plan, {{"Mode", "Right"}});
  // With one output and the default Mode, the mono file comes straight back.
  plan.outputChannels = 1;
  const Rendered left = render(kFixtures + "/fixture_gain_delay.so", mono, 1, plan);
  ASSERT_EQ(right.sound.frames(), frames);
  for (long long i = 0; i < frames; ++i) {
    // Interleaved stereo: sample 2i is the left output, 2i + 1 the right.
    ASSERT_EQ(right.sound.samples[static_cast<size_t>(2 * i)], 0.0f);
    ASSERT_EQ(right.sound.samples[static_cast<size_t>(2 * i + 1)], mono[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(left.sound.samples, mono);
}

TEST(RenderJob, SamplesThatAreNotNumbersAreWrittenAsZeroAndCounted) {
  std::vector<float> input = testSignal(800, 2);
  // Indices 10 and 11 are both channels of frame 5; index 1001 is channel 1 of frame 500.
  input[10] = test_support::kNaN;
  input[11] = test_support::kInfinity;
  input[1001] = -test_support::kInfinity;
  RenderPlan plan;
  const Rendered out = render(kFixtures + "/fixture_gain_delay.so", input, 2, plan);
  // Each of the three non-finite samples is counted once, and every other sample passes unchanged.
  EXPECT_EQ(out.result.nonFiniteSamples, 3);
  std::vector<float> expected = input;
  expected[10] = expected[11] = expected[1001] = 0.0f;
  EXPECT_EQ(out.sound.samples, expected);
}

TEST(RenderJob, AnEmptyInputGivesAnEmptyOutput) {
  RenderPlan plan;
  const Rendered out = render(kFixtures + "/fixture_gain_delay.so", {}, 2, plan);
  EXPECT_EQ(out.sound.frames(), 0);
}

// Tovrask with the original alone and no overlap passes its input through,
// one frame late; compensated, the file comes back sample for sample.
class RenderTovrask : public testing::TestWithParam<std::string> {};

TEST_P(RenderTovrask, FramePreservingSettingsGiveTheInputBack) {
  const std::vector<float> input = testSignal(30000, 2);
  // 1000 is not a power of two, unlike the other two block sizes.
  for (int32_t block : {64, 1000, 1024}) {
    RenderPlan plan;
    plan.blockSize = block;
    const Rendered out = render(GetParam(), input, 2, plan,
                                {{"Original", "1"}, {"Deterministic", "0"}, {"Stochastic", "0"},
                                 {"Overlap", "off"}});
    EXPECT_EQ(out.sound.samples, input) << "block " << block;
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, RenderTovrask,
                         testing::Values(std::string(TOVRASK_BINARY_DIR) + "/vst/Tovrask-4096.so",
                                         std::string(TOVRASK_BINARY_DIR) + "/vst/Tovrask-1024.so"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Names each instance after the frame size in its library path; any
                           // path without 4096 is called Frame1024.
                           return info.param.find("4096") != std::string::npos ? "Frame4096"
                                                                               : "Frame1024";
                         });

}  // namespace
