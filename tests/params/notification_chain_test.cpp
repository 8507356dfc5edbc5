// Which parameters the host hears about, with which values and in which order,
// when one set re-applies the parameters that depend on it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/decompose_effect.h"
#include "tests/params/effect_state.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"

namespace {

using test_support::makeEffect;

using Notifications = std::vector<std::pair<int32_t, float>>;
using Sets = std::vector<std::pair<int32_t, float>>;

// Read-back values of the Wavelet parameter (index 10) that select these three families again.
constexpr float kDaub = 0.835f, kSymlet = 0.668f, kSpline = 0.167f;

// Creating the effect with a recording host yields two chains. Index 10 (Wavelet) is announced
// with 1.0 after its dependents 13 and 12 are announced with 0.0. Then index 9 (Method) is
// announced with 0.25 after another 13 and 12. Every call carries the effect's own record, and
// opcode-0 calls carry a zero value and a null pointer.
TEST(ConstructorNotifications, AnnounceTheSteppedDefaultsInnermostFirst) {
  RecordingHost host;
  auto effect = makeEffect();
  const Notifications expected = {{13, 0.0f}, {12, 0.0f}, {10, 1.0f},
                                  {13, 0.0f}, {12, 0.0f}, {9, 0.25f}};
  EXPECT_EQ(host.notifications(), expected);
  for (const HostCall& call : host.calls) {
    EXPECT_EQ(call.record, effect->effectRecord());
    if (call.opcode != 0) continue;
    EXPECT_EQ(call.value, 0);
    EXPECT_EQ(call.pointer, nullptr);
  }
}

// One notification case. The effect is built fresh, the before sets are applied, the recording is
// cleared, and one set of index to v is made. Only the notifications that this last set causes are
// compared with expected.
struct ChainCase {
  const char* name;
  Sets before;  // sets that prepare the state, not recorded
  int32_t index;
  float v;
  Notifications expected;
};

// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const ChainCase& chain, std::ostream* out) { *out << chain.name; }

class NotificationChains : public ::testing::TestWithParam<ChainCase> {};

// Expected lists are in the order the host hears them. A parameter that re-applies others appears
// after everything it re-applied.
TEST_P(NotificationChains, HostHearsEachReappliedParameterAfterItsOwnChain) {
  const ChainCase& c = GetParam();
  RecordingHost host;
  auto effect = makeEffect();
  for (const auto& [index, v] : c.before) effect->setParameterValue(index, v);
  host.clear();
  effect->setParameterValue(c.index, c.v);
  EXPECT_EQ(host.notifications(), c.expected);
}

// Examples: changing Thresh Mult (2) re-announces thresholds 0 and 1 with their stored values, not
// the scaled thresholds, so a fresh effect reports 0.0 and 1.0. Setting Method to Fourier
// re-announces Wavelet with its read-back value, 0.835 for Daub. The chain that follows reports
// 0.0 for both orders, which is what they read back under Fourier.
const ChainCase kChains[] = {
    {"ContinuousParametersReapplyNothing", {}, 0, 0.4f, {}},
    {"GainsReapplyNothing", {}, 4, 0.4f, {}},
    {"ScaleReappliesNothing", {}, 6, 0.4f, {}},
    {"RatioReappliesNothing", {}, 7, 0.4f, {}},
    {"LevelSenseReappliesNothing", {}, 8, 0.4f, {}},
    {"OverlapReappliesNothing", {}, 11, 0.7f, {}},
    {"ThreshMultReappliesBothThresholds", {{0, 0.4f}, {1, 0.6f}}, 2, 0.5f,
     {{0, 0.4f}, {1, 0.6f}}},
    {"ThreshMultBeforeAnyThresholdSet", {}, 2, 0.5f, {{0, 0.0f}, {1, 1.0f}}},
    {"Param2ReappliesNothing", {{10, kSpline}}, 13, 0.5f, {}},
    {"Param1ReappliesParam2", {{10, kDaub}}, 12, 0.3f, {{13, 0.0f}}},
    // The first order changes from 2 to 3: the silent re-mapping turns the stored
    // 0.6 into second order 5, and the host hears the value stored by then.
    {"SplineParam1RemapsParam2BeforeTheHostHears",
     {{10, kSpline}, {12, 0.2f}, {13, 0.6f}}, 12, 0.3f, {{13, 0.5f}}},
    {"WaveletReappliesParam1AndParam2", {{10, kDaub}, {12, 0.3f}}, 10, kSymlet,
     {{13, 0.0f}, {12, 0.3f}}},
    {"MethodCombinedReappliesParam1", {{10, kDaub}, {12, 0.3f}, {9, 0.75f}}, 9, 0.25f,
     {{13, 0.0f}, {12, 0.3f}}},
    // The host sets Method to Fourier while Daub has order 3.
    {"MethodFourierReappliesWaveletThenParam1", {{10, kDaub}, {12, 0.3f}}, 9, 0.5f,
     {{13, 0.0f}, {12, 0.3f}, {10, 0.835f}, {13, 0.0f}, {12, 0.0f}}},
    {"MethodFourierWithSpline", {{10, kSpline}, {12, 0.2f}, {13, 0.6f}}, 9, 0.5f,
     {{13, 0.6f}, {12, 0.2f}, {10, 0.167f}, {13, 0.0f}, {12, 0.0f}}},
    {"LeavingFourierWithSplineSelectsTheLowestOrders", {{10, kSpline}, {9, 0.5f}}, 9, 0.25f,
     {{13, 0.1f}, {12, 0.0f}}},
};

// Instance names come from each case's name field. These must stay unique and contain only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Chains, NotificationChains, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

// The same sets go to an effect with a host and to one built with nullptr. The states must then
// match, so announcing to the host never changes what the sets leave behind. The list ends by
// entering Fourier (0.5) and then leaving it for Wavelet (0.8).
TEST(NotificationChainsWithoutHost, SetTheSameState) {
  const Sets sets = {{10, kSpline}, {12, 0.2f}, {13, 0.6f}, {2, 0.7f}, {9, 0.5f}, {9, 0.8f}};
  RecordingHost host;
  auto heard = makeEffect();
  auto unheard = makeEffect(nullptr);
  for (const auto& [index, v] : sets) {
    heard->setParameterValue(index, v);
    unheard->setParameterValue(index, v);
  }
  EXPECT_EQ(ParameterState::of(*unheard), ParameterState::of(*heard));
}

}  // namespace
