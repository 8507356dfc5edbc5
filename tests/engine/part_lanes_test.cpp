// Several mixes of the parts from one pass: each lane against a separate effect
// with the lane's gains, bit for bit, for every method, window and overlap mode,
// through setting changes and frames that are not decomposed; and the private
// request that hands the pass to a host, which every other request leaves alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/decompose_effect.h"
#include "tests/engine/scheduler_signals.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/unusual_floats.h"

namespace {

using scheduler_test::kFrame;
using scheduler_test::noise;
using scheduler_test::Stereo;

using test_support::makeEffect;
using test_support::quietHost;

// The stems' gains: the deterministic part alone, the stochastic part alone, the
// original; and a lane mixing all three at other gains.
constexpr part_lanes::LaneGains kLaneGains[] = {
    {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.25f, 0.7f, -1.5f}};
constexpr int32_t kLanes = 4;

struct Setting {
  const char* name;
  float method;   // parameter values, as a host sets them
  float wavelet;
  float param1;
  float overlap;
  float ratio;
  float levelSense;
  float scale;
};

const Setting kSettings[] = {
    {"FourierHardOff", 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.1f},
    {"FourierRatio2In", 0.5f, 1.0f, 0.0f, 0.25f, 0.5f, 0.0f, 0.1f},
    {"FourierShift4Both", 0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.1f},
    {"WaveletHaarRatio2Out", 0.75f, 1.0f, 0.0f, 0.375f, 0.5f, 1.0f, 0.5f},
    {"WaveletCoifmanShift4Both", 0.75f, 0.55f, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f},
    {"WaveletDaubHard4In", 0.75f, 0.9f, 0.7f, 0.75f, 1.0f, 0.0f, 0.8f},
    {"CombinedHaar4Both", 0.25f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f},
    {"CombinedSpline2Both", 0.25f, 0.2f, 0.4f, 0.55f, 1.0f, 0.0f, 0.7f},
    {"CombinedCoifman4Out", 0.25f, 0.55f, 0.5f, 0.875f, 1.0f, 1.0f, 1.0f},
};

void configure(DecomposeEffect& e, const Setting& s) {
  e.setParameterValue(0, 0.3f);
  e.setParameterValue(1, 0.6f);
  e.setParameterValue(9, s.method);
  e.setParameterValue(10, s.wavelet);
  e.setParameterValue(12, s.param1);
  e.setParameterValue(11, s.overlap);
  e.setParameterValue(7, s.ratio);
  e.setParameterValue(8, s.levelSense);
  e.setParameterValue(6, s.scale);
  e.onResume();
}

// Noise with partials, a silent stretch (zero magnitudes take the peak model's
// careful path) and, where asked, a burst of NaN and infinity.
Stereo testSignal(bool poisoned) {
  Stereo x = noise(5 * kFrame + 777, 91);
  for (std::size_t t = 0; t < x.size(); ++t) {
    const float phase = static_cast<float>(t);
    x.left[t] = 0.3f * x.left[t] + std::sin(0.031f * phase) + 0.5f * std::sin(0.2f * phase);
    x.right[t] = 0.3f * x.right[t] + std::sin(0.07f * phase);
  }
  for (std::size_t t = 2 * kFrame; t < 2 * kFrame + kFrame / 2; ++t) x.left[t] = x.right[t] = 0.0f;
  if (poisoned) {
    x.left[3 * kFrame + 5] = test_support::kNaN;
    x.right[3 * kFrame + 9] = test_support::kInfinity;
  }
  return x;
}

// Block sizes that put boundaries anywhere, an empty call among them.
const std::vector<int32_t> kBlocks = {1, 511, 64, 0, 1000, 3};

// Runs x through `effect` in blocks; `between` is called with the sample reached
// before each block, so a test can change settings mid-stream.
template <typename Process, typename Between>
void feed(const Stereo& x, Process process, Between between) {
  std::size_t t = 0;
  for (std::size_t b = 0; t < x.size(); b = (b + 1) % kBlocks.size()) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(kBlocks[b]), x.size() - t);
    between(t);
    process(t, static_cast<int32_t>(n));
    t += n;
  }
}

// The first sample (of either channel) whose bits differ, or -1. Any NaN equals
// any other: which operand's sign and payload a sum of two NaNs keeps is the
// compiler's choice (it may swap the operands of an addition), not the effect's.
int64_t firstDifference(const Stereo& a, const Stereo& b) {
  using test_support::sameBitsOrBothNaN;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameBitsOrBothNaN(a.left[i], b.left[i]) || !sameBitsOrBothNaN(a.right[i], b.right[i]))
      return static_cast<int64_t>(i);
  return -1;
}

bool sameBits(const Stereo& a, const Stereo& b) {
  return test_support::sameBits(a.left, b.left) && test_support::sameBits(a.right, b.right);
}

// Each lane of one pass against a separate effect with the lane's gains.
// `between` changes both the same way at the same samples.
template <typename Between>
void expectLanesMatchSeparateEffects(const Setting& setting, const Stereo& x, Between between,
                                     const std::string& where) {
  auto pass = makeEffect(quietHost);
  configure(*pass, setting);
  ASSERT_TRUE(pass->preparePartLanes(kLanes));
  std::vector<Stereo> lanes(kLanes, Stereo(x.size(), -99.0f));
  feed(
      x,
      [&](std::size_t t, int32_t n) {
        float* inputs[2] = {const_cast<float*>(x.left.data()) + t,
                            const_cast<float*>(x.right.data()) + t};
        float* channels[kLanes][2];
        float** outputs[kLanes];
        for (int32_t l = 0; l < kLanes; ++l) {
          channels[l][0] = lanes[l].left.data() + t;
          channels[l][1] = lanes[l].right.data() + t;
          outputs[l] = channels[l];
        }
        pass->processPartLanes(inputs, outputs, kLaneGains, n);
      },
      [&](std::size_t t) { between(*pass, t); });

  for (int32_t l = 0; l < kLanes; ++l) {
    auto single = makeEffect(quietHost);
    configure(*single, setting);
    single->setParameterValue(3, kLaneGains[l].original);
    single->setParameterValue(4, kLaneGains[l].deterministic);
    single->setParameterValue(5, kLaneGains[l].stochastic);
    Stereo y(x.size(), -99.0f);
    feed(
        x,
        [&](std::size_t t, int32_t n) {
          float* inputs[2] = {const_cast<float*>(x.left.data()) + t,
                              const_cast<float*>(x.right.data()) + t};
          float* outputs[2] = {y.left.data() + t, y.right.data() + t};
          single->processBlock(inputs, outputs, n);
        },
        [&](std::size_t t) { between(*single, t); });
    EXPECT_EQ(firstDifference(lanes[l], y), -1) << where << ", lane " << l;
  }
}

class PartLanes : public ::testing::TestWithParam<Setting> {};

TEST_P(PartLanes, EachLaneIsASeparateEffectWithItsGains) {
  expectLanesMatchSeparateEffects(GetParam(), testSignal(false), [](DecomposeEffect&, std::size_t) {},
                                  GetParam().name);
}

TEST_P(PartLanes, NaNAndInfinityTooAndTheirAftermath) {
  expectLanesMatchSeparateEffects(GetParam(), testSignal(true), [](DecomposeEffect&, std::size_t) {},
                                  GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Settings, PartLanes, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                           return std::string(info.param.name);
                         });

// Overlap raised mid-stream: the streams that join play frames they collected
// but never decomposed, as collected, in every lane; then no method at all.
TEST(PartLanesChanges, FramesThatWereNotDecomposedPlayAsCollected) {
  const Setting base = kSettings[0];
  expectLanesMatchSeparateEffects(
      base, testSignal(false),
      [](DecomposeEffect& e, std::size_t t) {
        if (t >= 2 * kFrame) e.setParameterValue(11, 1.0f);
        // No method at all: a value no parameter reaches, so written directly.
        if (t >= 4 * kFrame) e.methodKind = -1;
      },
      "overlap raised, then no method");
}

// The request: answered only with both tags, the block's size and version and a
// lane count in range; everything else answers 0 and leaves the block alone.
TEST(PartLanesRequest, OnlyTheExactRequestIsAnswered) {
  auto effect = makeEffect(quietHost);
  EffectRecord* record = effect->effectRecord();
  auto ask = [&](int32_t index, intptr_t value, part_lanes::Request* request) {
    return record->dispatchEntry(record, part_lanes::kOpcode, index, value, request, 0.0f);
  };
  auto fresh = [](int32_t lanes) {
    part_lanes::Request r{};
    r.size = sizeof r;
    r.version = part_lanes::kVersion;
    r.laneCount = lanes;
    return r;
  };
  struct Case {
    const char* what;
    int32_t index;
    intptr_t value;
    uint32_t size;
    uint32_t version;
    int32_t lanes;
  };
  const Case refused[] = {
      {"index 0", 0, part_lanes::kValueTag, sizeof(part_lanes::Request), part_lanes::kVersion, 3},
      {"value 0", part_lanes::kIndexTag, 0, sizeof(part_lanes::Request), part_lanes::kVersion, 3},
      {"size", part_lanes::kIndexTag, part_lanes::kValueTag, 8, part_lanes::kVersion, 3},
      {"version", part_lanes::kIndexTag, part_lanes::kValueTag, sizeof(part_lanes::Request), 2, 3},
      {"no lanes", part_lanes::kIndexTag, part_lanes::kValueTag, sizeof(part_lanes::Request),
       part_lanes::kVersion, 0},
      {"too many lanes", part_lanes::kIndexTag, part_lanes::kValueTag,
       sizeof(part_lanes::Request), part_lanes::kVersion, part_lanes::kMaxLanes + 1},
  };
  for (const Case& c : refused) {
    part_lanes::Request r = fresh(c.lanes);
    r.size = c.size;
    r.version = c.version;
    EXPECT_EQ(ask(c.index, c.value, &r), 0) << c.what;
    EXPECT_EQ(r.process, nullptr) << c.what;
  }
  EXPECT_EQ(ask(part_lanes::kIndexTag, part_lanes::kValueTag, nullptr), 0) << "null block";
  EXPECT_EQ(effect->partLaneCount(), 0);

  part_lanes::Request r = fresh(3);
  EXPECT_EQ(ask(part_lanes::kIndexTag, part_lanes::kValueTag, &r), 1);
  ASSERT_NE(r.process, nullptr);
  EXPECT_EQ(effect->partLaneCount(), 3);

  // Through the entry it handed out: the same as the direct call. Null lanes and
  // channels are skipped; a null record does nothing.
  const Stereo x = testSignal(false);
  Stereo direct[3] = {Stereo(x.size()), Stereo(x.size()), Stereo(x.size())};
  Stereo viaEntry[3] = {Stereo(x.size()), Stereo(x.size()), Stereo(x.size())};
  auto other = makeEffect(quietHost);
  ASSERT_TRUE(other->preparePartLanes(3));
  for (std::size_t t = 0; t < x.size(); t += 700) {
    const int32_t n = static_cast<int32_t>(std::min<std::size_t>(700, x.size() - t));
    float* inputs[2] = {const_cast<float*>(x.left.data()) + t, const_cast<float*>(x.right.data()) + t};
    float* a[3][2];
    float* b[3][2];
    float** aLanes[3];
    float** bLanes[3];
    for (int l = 0; l < 3; ++l) {
      a[l][0] = direct[l].left.data() + t;
      a[l][1] = direct[l].right.data() + t;
      b[l][0] = viaEntry[l].left.data() + t;
      b[l][1] = l == 1 ? nullptr : viaEntry[l].right.data() + t;
      aLanes[l] = a[l];
      bLanes[l] = b[l];
    }
    other->processPartLanes(inputs, aLanes, kLaneGains, n);
    bLanes[2] = t == 0 ? nullptr : bLanes[2];
    r.process(record, inputs, bLanes, kLaneGains, n);
    r.process(nullptr, inputs, bLanes, kLaneGains, n);
  }
  EXPECT_EQ(std::memcmp(direct[0].left.data(), viaEntry[0].left.data(), x.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(direct[1].left.data(), viaEntry[1].left.data(), x.size() * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(direct[2].right.data() + 700, viaEntry[2].right.data() + 700,
                        (x.size() - 700) * sizeof(float)), 0);
  for (float v : viaEntry[1].right) ASSERT_EQ(v, 0.0f) << "a null channel is not written";

  // Other vendor requests still answer 0.
  EXPECT_EQ(record->dispatchEntry(record, part_lanes::kOpcode, 1, 2, nullptr, 0.0f), 0);
}

// Without lanes prepared the call does nothing, and the effect's own output is
// unaffected by having lanes.
TEST(PartLanesRequest, NothingBeforeLanesAreMadeAndTheOwnOutputIsUnchanged) {
  auto effect = makeEffect(quietHost);
  float left[16] = {};
  float right[16] = {};
  float* inputs[2] = {left, right};
  float sentinel[2][16];
  for (auto& channel : sentinel)
    for (float& v : channel) v = 5.0f;
  float* channels[2] = {sentinel[0], sentinel[1]};
  float** outputs[1] = {channels};
  effect->processPartLanes(inputs, outputs, kLaneGains, 16);
  EXPECT_EQ(sentinel[0][3], 5.0f);
  EXPECT_EQ(effect->frameCounter, 0) << "no time passed";

  const Stereo x = testSignal(false);
  auto run = [&](DecomposeEffect& e) {
    configure(e, kSettings[6]);
    e.setParameterValue(3, 1.0f);
    e.setParameterValue(4, 1.0f);
    e.setParameterValue(5, 1.0f);
    Stereo y(x.size());
    for (std::size_t t = 0; t < x.size(); t += 512) {
      const int32_t n = static_cast<int32_t>(std::min<std::size_t>(512, x.size() - t));
      float* in[2] = {const_cast<float*>(x.left.data()) + t, const_cast<float*>(x.right.data()) + t};
      float* out[2] = {y.left.data() + t, y.right.data() + t};
      e.processBlock(in, out, n);
    }
    return y;
  };
  auto withLanes = makeEffect(quietHost);
  ASSERT_TRUE(withLanes->preparePartLanes(part_lanes::kMaxLanes));
  auto without = makeEffect(quietHost);
  EXPECT_TRUE(sameBits(run(*withLanes), run(*without)));
}

}  // namespace
