// The frame scheduler: latency, overlap-add, block independence, in-place
// processing, frame contents and boundaries, and the calls that must do nothing.
// Settings go through the parameter operations (but the window, see
// preserveFrames); the cursors, banks and frames are read directly, as no output
// shows them sample by sample.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <utility>

#include "engine/decompose_effect.h"
#include "tests/engine/scheduler_signals.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"

namespace {

using scheduler_test::kFrame;
using scheduler_test::noise;
using scheduler_test::preserveFrames;
using scheduler_test::run;
using scheduler_test::sameBits;
using scheduler_test::Stereo;
using test_support::firstBitDifference;
using test_support::makeEffect;

constexpr int32_t kBoundary[build::StreamCount] = {kFrame, kFrame / 2, kFrame / 4, 3 * kFrame / 4};

// Output of a frame-preserving method: the input one frame late, once per stream,
// summed in stream order as floats.
Stereo delayed(const Stereo& x, int32_t streams) {
  // Zero-filled, so the first kFrame expected samples are 0: nothing is played before the first
  // frame completes. The loop then starts at kFrame, where t - kFrame is never negative.
  Stereo y(x.size());
  for (std::size_t t = kFrame; t < x.size(); ++t) {
    // The sum is built by repeated float addition rather than as streams * x. The bitwise
    // comparisons at 287 and 516 need the same additions in the same order.
    float l = 0.0f;
    float r = 0.0f;
    for (int32_t s = 0; s < streams; ++s) {
      l = l + x.left[t - kFrame];
      r = r + x.right[t - kFrame];
    }
    y.left[t] = l;
    y.right[t] = r;
  }
  return y;
}

// A snapshot of the scheduler's timing state, compared field by field through the defaulted ==.
// Equal snapshots show that two effects reached the same point, or that a call moved nothing.
struct SchedulerState {
  int32_t frameCounter;
  std::array<int32_t, build::StreamCount> cursor;
  std::array<int32_t, build::StreamCount> playingBank;
  float previousLeft;
  float previousRight;
  bool operator==(const SchedulerState&) const = default;
};

SchedulerState stateOf(const DecomposeEffect& e) {
  // The two previous* fields belong to the snapshot. Two runs that differ only there still fail
  // the comparison, even when their outputs agree.
  SchedulerState s{e.frameCounter, {}, {}, e.previousLeft, e.previousRight};
  for (int32_t i = 0; i < build::StreamCount; ++i) {
    s.cursor[i] = e.streamCursor[i];
    s.playingBank[i] = e.playingBank[i];
  }
  return s;
}

// Compares, through sameBits over kFrame values, every stream's two banks, both channels, and both
// the signal and derivative frames. It returns false at the first mismatch.
bool sameFrames(DecomposeEffect& a, DecomposeEffect& b) {
  for (int32_t s = 0; s < build::StreamCount; ++s)
    for (int32_t bank = 0; bank < 2; ++bank)
      for (int32_t c = 0; c < 2; ++c)
        if (!sameBits(a.signalFrame[s][bank][c].data(), b.signalFrame[s][bank][c].data(), kFrame) ||
            !sameBits(a.derivativeFrame[s][bank][c].data(), b.derivativeFrame[s][bank][c].data(),
                      kFrame))
          return false;
  return true;
}

class Scheduler : public ::testing::Test {
 protected:
  // Parameterised suites derive from this fixture too, so each test gets its own host.
  RecordingHost host;  // every effect a test makes reports to it
};

// ---------------------------------------------------------------------------
// Output timing, per overlap factor.

class SchedulerOverlap : public Scheduler, public ::testing::WithParamInterface<int32_t> {};

// 5 frames plus 77 samples ends mid-frame, so the partial last frame's output is checked too.
// firstBitDifference giving -1 means no sample differs.
TEST_P(SchedulerOverlap, OutputIsTheInputOneFrameLateOncePerStream) {
  auto effect = makeEffect();
  preserveFrames(*effect, GetParam());
  const Stereo x = noise(5 * kFrame + 77, 11);
  const Stereo y = run(*effect, x, {512});
  const Stereo expected = delayed(x, GetParam());
  EXPECT_EQ(firstBitDifference(y.left, expected.left), -1);
  EXPECT_EQ(firstBitDifference(y.right, expected.right), -1);
}

TEST_P(SchedulerOverlap, BlockSizesDoNotChangeTheOutput) {
  const Stereo x = noise(6 * kFrame, 12);
  auto whole = makeEffect();
  preserveFrames(*whole, GetParam());
  const Stereo reference = run(*whole, x, {static_cast<int32_t>(x.size())});

  // Seeded with the factor, so each instantiation gets its own but repeatable list of block sizes.
  test_support::NoiseSource random(GetParam());
  // These come first: empty calls, single samples, just under a quarter frame, exactly one frame,
  // and one frame plus one. Then 40 random sizes in [0, kFrame + 3] follow. run cycles through the
  // list until the input is used up.
  std::vector<int32_t> blocks = {0, 1, 1, 0, 2, 3, kFrame / 4 - 1, kFrame, 0, kFrame + 1, 1};
  for (int i = 0; i < 40; ++i) blocks.push_back(random.integerIn(0, kFrame + 3));
  auto pieces = makeEffect();
  preserveFrames(*pieces, GetParam());
  const Stereo y = run(*pieces, x, blocks);

  EXPECT_EQ(firstBitDifference(y.left, reference.left), -1);
  EXPECT_EQ(firstBitDifference(y.right, reference.right), -1);
  // Equal output is not enough: the cursors, banks and frame contents must also end identical to
  // the single-call run.
  EXPECT_EQ(stateOf(*pieces), stateOf(*whole));
  EXPECT_TRUE(sameFrames(*pieces, *whole));
}

// The same pointers serve as input and output. The effect must therefore take each input sample
// before its output overwrites it. The reference uses the same 300-sample blocks, so only the
// aliasing differs.
TEST_P(SchedulerOverlap, InPlaceProcessingEqualsSeparateArrays) {
  const Stereo x = noise(4 * kFrame, 13);
  auto separate = makeEffect();
  preserveFrames(*separate, GetParam());
  const Stereo reference = run(*separate, x, {300});

  auto inPlace = makeEffect();
  preserveFrames(*inPlace, GetParam());
  Stereo buffer = x;
  for (std::size_t t = 0; t < buffer.size(); t += 300) {
    const int32_t n = static_cast<int32_t>(std::min<std::size_t>(300, buffer.size() - t));
    float* channels[2] = {buffer.left.data() + t, buffer.right.data() + t};
    inPlace->processBlock(channels, channels, n);
  }
  EXPECT_EQ(firstBitDifference(buffer.left, reference.left), -1);
  EXPECT_EQ(firstBitDifference(buffer.right, reference.right), -1);
}

// The overlap factor changed between blocks, at offsets that fall anywhere in the
// scheduler's stretches: long blocks give the same samples, frames and state as
// blocks of one sample, which the scheduler takes one at a time.
TEST_F(Scheduler, OverlapChangesBetweenBlocksLandAtTheSameSample) {
  const Stereo x = noise(5 * kFrame, 14);
  struct Change {
    int32_t at;
    int32_t factor;
  };
  // The changes at kFrame + 37 and kFrame + 38 leave a one-sample stretch at factor 1. The others
  // fall at uneven offsets within a frame.
  const Change changes[] = {{0, 4},          {kFrame / 3 + 5, 2},  {kFrame + 37, 1},
                            {kFrame + 38, 4}, {2 * kFrame + 1, 2}, {3 * kFrame - 3, 4},
                            {4 * kFrame + 9, 1}};
  auto playWithChanges = [&](DecomposeEffect& effect, int32_t longest) {
    Stereo y(x.size(), -99.0f);
    const auto total = static_cast<int32_t>(x.size());
    for (std::size_t c = 0; c < std::size(changes); ++c) {
      effect.overlapFactor = changes[c].factor;
      // Each stretch runs up to the next change, or to the end of the input, in blocks of at most
      // `longest` samples. The factor is therefore written only between blocks.
      const int32_t end = c + 1 < std::size(changes) ? changes[c + 1].at : total;
      for (int32_t t = changes[c].at; t < end;) {
        const int32_t n = std::min(longest, end - t);
        // processBlock takes non-const channel pointers, so the const input is cast here.
        float* inputs[2] = {const_cast<float*>(x.left.data()) + t,
                            const_cast<float*>(x.right.data()) + t};
        float* outputs[2] = {y.left.data() + t, y.right.data() + t};
        effect.processBlock(inputs, outputs, n);
        t += n;
      }
    }
    return y;
  };
  auto single = makeEffect();
  preserveFrames(*single, 4);
  // Blocks of one sample are the reference: every change lands at its exact sample.
  const Stereo reference = playWithChanges(*single, 1);
  auto blocks = makeEffect();
  preserveFrames(*blocks, 4);
  const Stereo y = playWithChanges(*blocks, 700);

  EXPECT_EQ(firstBitDifference(y.left, reference.left), -1);
  EXPECT_EQ(firstBitDifference(y.right, reference.right), -1);
  EXPECT_EQ(stateOf(*blocks), stateOf(*single));
  EXPECT_TRUE(sameFrames(*blocks, *single));
}

INSTANTIATE_TEST_SUITE_P(Factors, SchedulerOverlap, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "x"; });

// ---------------------------------------------------------------------------
// What each frame holds when it is handed over, and when the streams complete.

struct FrameCase {
  // Shown by PrintTo in failure messages and used as the test name at 499.
  const char* name;
  int32_t overlapFactor;
  int64_t resumeAt;  // sample before which onResume is called; -1: never
  // Seeds both the input noise and the random block sizes of the case.
  uint32_t seed;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

struct Boundary {
  // Filled in from the block's first sample t when a stream's playing bank flips during that
  // block.
  int64_t sample;  // index of the sample that completed the frame
  int32_t stream;  // 0-based
  bool operator==(const Boundary&) const = default;
};

class SchedulerFrames : public Scheduler, public ::testing::WithParamInterface<FrameCase> {
 protected:
  // The signal frame and derivative frame of the filling bank, on the sample before
  // a boundary: index k holds the sample received FrameSize - k samples ago, and
  // zeros where that sample came before the last onResume or before the start.
  void expectFillingFrame(DecomposeEffect& e, int32_t s, int64_t now, const Stereo& x,
                          int64_t resumeAt) {
    // Banks are 0 and 1; the one not playing is the one being filled.
    const int32_t fill = 1 - e.playingBank[s];
    for (int32_t c = 0; c < 2; ++c) {
      const std::vector<float>& in = c == 0 ? x.left : x.right;
      const float* frame = e.signalFrame[s][fill][c].data();
      const float* derivative = e.derivativeFrame[s][fill][c].data();
      for (int32_t k = 0; k < kFrame; ++k) {
        // time runs from now - kFrame at k = 0 to now - 1 at k = kFrame - 1. With resumeAt -1,
        // cleared can only hold for negative times, and those are dropped by time >= 0 anyway.
        const int64_t time = now - kFrame + k;
        const bool cleared = now >= resumeAt && time < resumeAt;  // resumeAt -1: never
        const bool kept = time >= 0 && !cleared;
        const float sample = kept ? in[time] : 0.0f;
        // The previous input is taken even when it came before the resume. The first sample kept
        // after an onResume is thus expected to have its derivative against the real earlier
        // input, not against 0.
        const float before = time > 0 ? in[time - 1] : 0.0f;
        // The difference is scaled by 44100. For example, a sample of 0.5 after 0.25 gives 11025,
        // and a cleared or pre-start sample gives 0 whatever its difference.
        const float slope = kept ? (sample - before) * 44100.0f : 0.0f;
        ASSERT_EQ(frame[k], sample) << "stream " << s + 1 << " channel " << c << " index " << k
                                    << " at sample " << now;
        ASSERT_EQ(derivative[k], slope) << "stream " << s + 1 << " channel " << c << " index "
                                        << k << " at sample " << now;
      }
    }
  }
};

TEST_P(SchedulerFrames, FramesHoldTheLastFrameSizeSamplesAndBoundariesStayPut) {
  const FrameCase& fc = GetParam();
  auto effect = makeEffect();
  DecomposeEffect& e = *effect;
  preserveFrames(e, fc.overlapFactor);
  const int64_t total = 4 * kFrame + 9;
  const Stereo x = noise(total, fc.seed);
  // Only this many streams run at the factor. Only their frames are inspected at 450; inactive
  // streams are still checked for timing at 481.
  const int32_t active = fc.overlapFactor == 4 ? 4 : fc.overlapFactor == 2 ? 2 : 1;

  test_support::NoiseSource random(fc.seed);
  std::vector<Boundary> boundaries;
  std::array<int, build::StreamCount> inspected{};
  // A zero-length block leaves t and the cursors unchanged. This array keeps the loop from
  // inspecting the same stream twice at the same sample.
  std::array<int64_t, build::StreamCount> lastInspected = {-1, -1, -1, -1};
  bool resumed = false;
  std::vector<float> out(2 * kFrame);
  int64_t t = 0;
  while (t < total) {
    // Between blocks the cursor follows the counter: ((counter - boundary) mod N) + 1.
    for (int32_t s = 0; s < build::StreamCount; ++s) {
      // The double modulo keeps the phase in [0, N) even when the counter is below the boundary.
      // For example, with counter 0 and stream 3's boundary N/4, phase = 3N/4 and the cursor is
      // 3N/4 + 1. N/4 - 1 samples later the cursor is N, and sample N/4 - 1 completes the frame.
      const int32_t phase = ((e.frameCounter - kBoundary[s]) % kFrame + kFrame) % kFrame;
      ASSERT_EQ(e.streamCursor[s], phase + 1) << "stream " << s + 1 << " at sample " << t;
    }
    if (t == fc.resumeAt && !resumed) {
      resumed = true;
      const SchedulerState before = stateOf(e);
      e.onResume();
      ASSERT_EQ(stateOf(e), before);
    }
    // A cursor at FrameSize means the next sample completes that stream's frame.
    int32_t room = kFrame;
    for (int32_t s = 0; s < build::StreamCount; ++s) {
      if (e.streamCursor[s] == kFrame && s < active && lastInspected[s] != t) {
        lastInspected[s] = t;
        expectFillingFrame(e, s, t, x, fc.resumeAt);
        if (HasFatalFailure()) return;
        ++inspected[s];
      }
      const int32_t ahead = kFrame - e.streamCursor[s];
      // For example, a cursor at N - 10 limits the block to 10 samples. That leaves the cursor at
      // N, where the next pass inspects the frame.
      room = std::min(room, ahead == 0 ? kFrame : ahead);
    }
    // integerIn can give 0, so empty calls are mixed in as well.
    int64_t n = std::min<int64_t>({random.integerIn(0, kFrame / 3), room, total - t});
    if (fc.resumeAt > t) n = std::min(n, fc.resumeAt - t);

    std::vector<float> inL(x.left.begin() + t, x.left.begin() + t + n);
    std::vector<float> inR(x.right.begin() + t, x.right.begin() + t + n);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {out.data(), out.data() + kFrame};
    // Taken before the call so that a flip of playingBank during the block marks a boundary.
    const SchedulerState before = stateOf(e);
    e.processBlock(inputs, outputs, static_cast<int32_t>(n));
    // A block never passes a cursor at FrameSize, so at most its first sample
    // completes a frame.
    for (int32_t s = 0; s < build::StreamCount; ++s)
      if (e.playingBank[s] != before.playingBank[s]) boundaries.push_back({t, s});
    t += n;
  }

  // Every stream, active or not, completes its frames when the counter reaches its
  // boundary value; an onResume in between moves none of them.
  std::vector<Boundary> expected;
  // The expected boundaries are computed straight from kBoundary for every sample and all four
  // streams. They do not depend on how the blocks fell.
  for (int64_t i = 0; i < total; ++i)
    for (int32_t s = 0; s < build::StreamCount; ++s)
      if ((i + 1) % kFrame == kBoundary[s] % kFrame) expected.push_back({i, s});
  EXPECT_EQ(boundaries, expected);
  ASSERT_GE(boundaries.size(), 4u);
  const std::vector<Boundary> firstCycle(boundaries.begin(), boundaries.begin() + 4);
  const std::vector<Boundary> quarterByQuarter = {
      {kFrame / 4 - 1, 2}, {kFrame / 2 - 1, 1}, {3 * kFrame / 4 - 1, 3}, {kFrame - 1, 0}};
  // The first four boundaries come a quarter frame apart, in the order stream 3, 2, 4, 1.
  EXPECT_EQ(firstCycle, quarterByQuarter);
  // 4N + 9 samples give each active stream at least three completed frames to inspect.
  for (int32_t s = 0; s < active; ++s) EXPECT_GE(inspected[s], 3) << "stream " << s + 1;
}

// The resumes fall mid-frame for one stream, mid-frame for four, and at sample 7, before any
// stream has completed a frame.
const FrameCase kFrameCases[] = {
    {"OneStream", 1, -1, 21},
    {"TwoStreams", 2, -1, 22},
    {"FourStreams", 4, -1, 23},
    {"OneStreamResumedMidFrame", 1, kFrame + kFrame / 3, 24},
    {"FourStreamsResumedMidFrame", 4, 2 * kFrame + 5, 25},
    {"FourStreamsResumedBeforeTheFirstBoundary", 4, 7, 26},
};

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerFrames, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scheduler, ResumeMidFrameSilencesWhatCameBeforeAndKeepsTheTiming) {
  auto effect = makeEffect();
  preserveFrames(*effect, 4);
  const Stereo x = noise(4 * kFrame, 31);
  // The run is split into two calls at resumeAt, with onResume between them.
  const int64_t resumeAt = kFrame + kFrame / 3 + 1;
  Stereo y(x.size());
  for (const auto& [from, to] :
       {std::pair<int64_t, int64_t>{0, resumeAt}, {resumeAt, static_cast<int64_t>(x.size())}}) {
    float* inputs[2] = {const_cast<float*>(x.left.data()) + from,
                        const_cast<float*>(x.right.data()) + from};
    float* outputs[2] = {y.left.data() + from, y.right.data() + from};
    if (from == resumeAt) effect->onResume();
    effect->processBlock(inputs, outputs, static_cast<int32_t>(to - from));
  }
  const Stereo full = delayed(x, 4);
  for (std::size_t t = resumeAt; t < x.size(); ++t) {
    // For example, at t in [resumeAt, resumeAt + kFrame) the input played was received before the
    // resume, so the output must be exactly 0. From then on it must be the full four-stream sum.
    const bool heard = static_cast<int64_t>(t) - kFrame >= resumeAt;
    ASSERT_EQ(y.left[t], heard ? full.left[t] : 0.0f) << "sample " << t;
    ASSERT_EQ(y.right[t], heard ? full.right[t] : 0.0f) << "sample " << t;
  }
}

// ---------------------------------------------------------------------------
// How the channels reach the methods (needs methods that record their spectra).

TEST_F(Scheduler, TheRightChannelIsDecomposedAfterTheLeft) {
  struct Case {
    bool soundOnLeft;
    // Taken as the expected result: the magnitudes are expected nonzero only when the sound is on
    // the right.
    bool spectrumLeftNonzero;  // magnitudes of the channel decomposed last
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    auto effect = makeEffect();
    preserveFrames(*effect, 1);
    effect->setParameterValue(presets::kLevelSense, 0.0f);
    effect->setParameterValue(presets::kDThreshold, 0.0f);
    // kFrame + 1 samples complete stream 1's first frame at sample kFrame - 1. At factor 1 that is
    // the only frame decomposed, so spectrumReady must be 1.
    Stereo x(kFrame + 1);
    for (int32_t t = 0; t < kFrame + 1; ++t)
      (c.soundOnLeft ? x.left : x.right)[t] = std::sin(0.05f * static_cast<float>(t));
    run(*effect, x, {kFrame + 1});
    ASSERT_EQ(effect->spectrumReady, 1) << "a frame was decomposed";
    bool nonzero = false;
    for (int32_t k = 0; k < build::BinCount; ++k) nonzero = nonzero || effect->magnitudeBuffer[k] != 0.0f;
    EXPECT_EQ(nonzero, c.spectrumLeftNonzero) << "sound on the " << (c.soundOnLeft ? "left" : "right");
  }
}

// A method change from another thread lands between frames, never between the
// two channels of one frame: identical channels stay identical.
TEST_F(Scheduler, BothChannelsOfAFrameUseTheSameMethod) {
  // Both channels are identical, so a frame whose channels used different methods would make left
  // and right differ.
  const Stereo mono = [] {
    Stereo x = noise(12 * kFrame, 41);
    x.right = x.left;
    return x;
  }();
  using test_support::choice::kFourier;
  using test_support::choice::kWavelet;
  auto configure = [](DecomposeEffect& e, float method) {
    preserveFrames(e, 4);
    e.setParameterValue(presets::kMethod, method);
    e.setParameterValue(presets::kOriginal, 0.0f);
    e.setParameterValue(presets::kDeterministic, 1.0f);
    e.setParameterValue(presets::kLevelSense, 0.0f);
    e.setParameterValue(presets::kDThreshold, 0.6f);  // 0.3 at the default multiplier
  };
  auto fourier = makeEffect();
  configure(*fourier, kFourier);
  auto wavelet = makeEffect();
  configure(*wavelet, kWavelet);
  // Otherwise a frame of mixed methods could not show.
  ASSERT_FALSE(sameBits(run(*fourier, mono, {512}).left, run(*wavelet, mono, {512}).left))
      << "the two methods give different output for this signal";

  auto effect = makeEffect();
  configure(*effect, kFourier);
  std::atomic<bool> stop{false};
  // As a host's automation thread changes it.
  std::thread switcher([&] {
    for (int32_t i = 0; !stop.load(std::memory_order_relaxed); ++i)
      effect->setParameterValue(presets::kMethod, i % 2 == 0 ? kWavelet : kFourier);
  });
  const Stereo y = run(*effect, mono, {64});
  stop = true;
  switcher.join();
  EXPECT_EQ(firstBitDifference(y.left, y.right), -1);
}

// ---------------------------------------------------------------------------
// Calls that must leave everything as it was.

TEST_F(Scheduler, EmptyOrNegativeCountsDoNothing) {
  // The counts include INT32_MIN. Each count gets a fresh effect and a twin, brought to the same
  // mid-frame point by identical runs. Only `effect` then receives the call.
  for (const int32_t count : {0, -1, -kFrame, std::numeric_limits<int32_t>::min()}) {
    auto effect = makeEffect();
    preserveFrames(*effect, 4);
    run(*effect, noise(kFrame + 5, 51), {333});
    auto twin = makeEffect();
    preserveFrames(*twin, 4);
    run(*twin, noise(kFrame + 5, 51), {333});

    Stereo x = noise(16, 52);
    Stereo y(16, 7.0f);
    float* inputs[2] = {x.left.data(), x.right.data()};
    float* outputs[2] = {y.left.data(), y.right.data()};
    effect->processBlock(inputs, outputs, count);
    EXPECT_EQ(stateOf(*effect), stateOf(*twin)) << "count " << count;
    EXPECT_TRUE(sameFrames(*effect, *twin)) << "count " << count;
    // Outputs prefilled with 7 must be untouched, so nothing was written even for a negative
    // count.
    EXPECT_TRUE(sameBits(y.left, std::vector<float>(16, 7.0f))) << "count " << count;
    EXPECT_TRUE(sameBits(y.right, std::vector<float>(16, 7.0f))) << "count " << count;
  }
}

TEST_F(Scheduler, AccumulatingCallbackTouchesNothing) {
  auto effect = makeEffect();
  preserveFrames(*effect, 4);
  run(*effect, noise(kFrame / 2 + 3, 61), {100});
  auto twin = makeEffect();
  preserveFrames(*twin, 4);
  run(*twin, noise(kFrame / 2 + 3, 61), {100});

  // kFrame + 1 samples cross every stream's boundary from any starting point. The call must still
  // leave the state, frames, outputs and spectrumReady as in the twin.
  Stereo x = noise(kFrame + 1, 62);  // long enough to cross every boundary
  Stereo y(kFrame + 1, 7.0f);
  float* inputs[2] = {x.left.data(), x.right.data()};
  float* outputs[2] = {y.left.data(), y.right.data()};
  effect->processAccumulating(inputs, outputs, kFrame + 1);
  EXPECT_EQ(stateOf(*effect), stateOf(*twin));
  EXPECT_TRUE(sameFrames(*effect, *twin));
  EXPECT_TRUE(sameBits(y.left, std::vector<float>(kFrame + 1, 7.0f)));
  EXPECT_TRUE(sameBits(y.right, std::vector<float>(kFrame + 1, 7.0f)));
  EXPECT_EQ(effect->spectrumReady, twin->spectrumReady);
}

// ---------------------------------------------------------------------------
// Arrays a host failed to give: a missing input channel is silence, a missing
// output channel is left out, and the effect keeps time either way.

struct MissingArrays {
  const char* name;
  // noInputs and noOutputs make the outer array null. The other flags make only one channel
  // pointer null.
  bool noInputs, noLeftIn, noRightIn, noOutputs, noLeftOut, noRightOut;
};

void PrintTo(const MissingArrays& m, std::ostream* os) { *os << m.name; }

class SchedulerMissingArrays : public Scheduler,
                               public ::testing::WithParamInterface<MissingArrays> {};

TEST_P(SchedulerMissingArrays, AreSilenceOrLeftOut) {
  const MissingArrays& m = GetParam();
  const Stereo x = noise(3 * kFrame, 71);
  // The reference receives zeros where an input channel is missing. It uses the same overlap
  // factor and block size.
  Stereo heard = x;  // what the effect should have received
  if (m.noInputs || m.noLeftIn) std::fill(heard.left.begin(), heard.left.end(), 0.0f);
  if (m.noInputs || m.noRightIn) std::fill(heard.right.begin(), heard.right.end(), 0.0f);
  auto reference = makeEffect();
  preserveFrames(*reference, 2);
  const Stereo expected = run(*reference, heard, {700});

  auto effect = makeEffect();
  preserveFrames(*effect, 2);
  Stereo y(x.size(), 7.0f);
  for (std::size_t t = 0; t < x.size(); t += 700) {
    const int32_t n = static_cast<int32_t>(std::min<std::size_t>(700, x.size() - t));
    float* inputs[2] = {m.noLeftIn ? nullptr : const_cast<float*>(x.left.data()) + t,
                        m.noRightIn ? nullptr : const_cast<float*>(x.right.data()) + t};
    float* outputs[2] = {m.noLeftOut ? nullptr : y.left.data() + t,
                         m.noRightOut ? nullptr : y.right.data() + t};
    // The outer arrays are replaced by nullptr only in the noInputs and noOutputs cases; otherwise
    // single channel pointers are null.
    effect->processBlock(m.noInputs ? nullptr : inputs, m.noOutputs ? nullptr : outputs, n);
  }
  const bool leftOut = !(m.noOutputs || m.noLeftOut);
  const bool rightOut = !(m.noOutputs || m.noRightOut);
  // A missing output channel must keep its 7s, while a present one must match the reference bit
  // for bit.
  EXPECT_TRUE(sameBits(y.left, leftOut ? expected.left : std::vector<float>(x.size(), 7.0f)));
  EXPECT_TRUE(sameBits(y.right, rightOut ? expected.right : std::vector<float>(x.size(), 7.0f)));
  // Whatever is missing, the state and frames must match the reference: the effect keeps time.
  EXPECT_EQ(stateOf(*effect), stateOf(*reference));
  EXPECT_TRUE(sameFrames(*effect, *reference));
}

const MissingArrays kMissingArrays[] = {
    {"NoInputs", true, false, false, false, false, false},
    {"NoLeftInput", false, true, false, false, false, false},
    {"NoRightInput", false, false, true, false, false, false},
    {"NoOutputs", false, false, false, true, false, false},
    {"NoLeftOutput", false, false, false, false, true, false},
    {"NoRightOutput", false, false, false, false, false, true},
    {"NothingAtAll", true, false, false, true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SchedulerMissingArrays, ::testing::ValuesIn(kMissingArrays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
