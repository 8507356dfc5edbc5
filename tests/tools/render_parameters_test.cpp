// Loading libraries and setting parameters by name, index or display text,
// against the fixture plug-ins and the two Tovrask libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/render_test_files.h"
#include "tools/render/effect_library.h"
#include "tools/render/hosted_effect.h"
#include "tools/render/parameter_settings.h"
#include "tools/render/render_error.h"

namespace {

// Loads the fixture libraries and both Tovrask libraries and checks how the render tool finds
// parameters and turns typed text into parameter values. findParameter resolves a key as a
// trimmed, case-insensitive name or as an index; findValueForText picks the value whose display
// shows a given text or the nearest number; applyParameterRequests runs a list of requests in the
// order given and returns what each chose. Failures come back as RenderError, whose messages are
// checked by substring through errorOf. Where cases change values, each gets a fresh HostedEffect
// so nothing leaks into the next.
const std::string kFixtures = TOVRASK_RENDER_FIXTURES;
const std::string kGainDelay = kFixtures + "/fixture_gain_delay.so";
const std::string kTovraskLibraries[] = {std::string(TOVRASK_BINARY_DIR) + "/vst/Tovrask-4096.so",
                                         std::string(TOVRASK_BINARY_DIR) + "/vst/Tovrask-1024.so"};

// Fixture parameter indices.
constexpr int32_t kOriginal = 0, kPolarity = 3, kMode = 4, kUnity = 5;
// Tovrask parameter indices.
constexpr int32_t kMethod = 9, kWavelet = 10, kOverlap = 11, kParam1 = 12, kParam2 = 13;

// Runs action and returns the message of the RenderError it throws, or "(no error)" when it
// returns normally; any other exception passes through to the test.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const RenderError& error) {
    return error.what();
  }
  return "(no error)";
}

// Snapshots every parameter value in index order, for before-and-after comparisons.
std::vector<float> valuesOf(const HostedEffect& effect) {
  std::vector<float> values;
  for (int32_t i = 0; i < effect.parameterCount(); ++i) values.push_back(effect.parameter(i));
  return values;
}

// Snapshots every parameter's display text in index order.
std::vector<std::string> textsOf(const HostedEffect& effect) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < effect.parameterCount(); ++i) texts.push_back(effect.parameterText(i));
  return texts;
}

TEST(RenderLibrary, FindsEitherEntryAndExplainsEveryRefusal) {
  // Loads the fixture library named for its main entry and checks the name and the zero latency
  // the hosted effect reports.
  EffectLibrary withMain(kFixtures + "/fixture_main_entry.so");
  HostedEffect effect(withMain, 44100.0f, 512);
  EXPECT_EQ(effect.name(), "FixtureGainDelay");
  EXPECT_EQ(effect.latency(), 0);

  ScratchFolder scratch;
  { std::ofstream(scratch.path("text.so")) << "not a library"; }
  struct Case {
    std::string path;
    std::string message;
  };
  // Each path must fail in EffectLibrary's constructor with a message holding the given words;
  // scratch.path("") is the scratch folder itself.
  const Case cases[] = {
      {kFixtures + "/missing.so", "No such file"},
      {scratch.path("text.so"), "cannot be loaded"},
      {scratch.path(""), "is a folder"},
      {kFixtures + "/fixture_no_entry.so", "exports neither VSTPluginMain nor main"},
  };
  for (const Case& c : cases)
    EXPECT_NE(errorOf([&] { EffectLibrary library(c.path); }).find(c.message), std::string::npos)
        << c.path;

  // This library loads; the refusal comes only when a HostedEffect is built from it.
  EffectLibrary nullEntry(kFixtures + "/fixture_null_entry.so");
  EXPECT_NE(errorOf([&] { HostedEffect refused(nullEntry, 44100.0f, 512); }).find("refused to start"),
            std::string::npos);
}

TEST(RenderParameters, FindsParametersByNameCaseOrIndex) {
  EffectLibrary library(kGainDelay);
  HostedEffect effect(library, 44100.0f, 512);
  struct Case {
    const char* key;
    int32_t index;
  };
  // Names match after trimming spaces and ignoring case; a key made of digits is an index, so "2"
  // and "0" select by position.
  const Case cases[] = {{"Original", 0}, {" Mode ", 4}, {"unity", 5}, {"POLARITY", 3}, {"2", 2}, {"0", 0}};
  for (const Case& c : cases) EXPECT_EQ(findParameter(effect, c.key), c.index) << c.key;
  EXPECT_NE(errorOf([&] { findParameter(effect, "Volume"); }).find("unknown parameter 'Volume'"),
            std::string::npos);
  // A number past the last index is refused, not looked up as a name.
  EXPECT_NE(errorOf([&] { findParameter(effect, "6"); }).find("out of range"), std::string::npos);
}

TEST(RenderParameters, FindsTheFirstValueThatShowsAText) {
  EffectLibrary library(kGainDelay);
  HostedEffect effect(library, 44100.0f, 512);
  struct Case {
    int32_t index;
    const char* text;
    float value;
  };
  // Texts match ignoring case and surrounding spaces on both the typed and the displayed side; the
  // expected value is the one findValueForText returns for that text.
  const Case cases[] = {
      {kPolarity, "Inverted", 0.5f},
      {kPolarity, "inverted", 0.5f},  // only the case differs
      {kMode, "Both", 0.334f},        // shown padded as "  Both  "
      {kMode, "  Left ", 0.0f},
      {kUnity, "on", 0.5f},
      {kOriginal, "0.250", 0.25f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(findValueForText(effect, c.index, c.text), c.value) << c.text;
  // An unknown text brings an error naming the parameter and listing every text it can show.
  const std::string error = errorOf([&] { findValueForText(effect, kMode, "Center"); });
  EXPECT_NE(error.find("'Mode'"), std::string::npos) << error;
  EXPECT_NE(error.find("'Left', 'Both' or 'Right'"), std::string::npos) << error;
}

// Numbers as people type them: the value whose display shows the nearest
// number, units allowed; out of range, the error gives the range.
TEST(RenderParameters, ANumberSelectsTheNearestDisplayedNumber) {
  EffectLibrary library(kGainDelay);
  HostedEffect effect(library, 44100.0f, 512);
  struct Case {
    const char* text;
    float value;
  };
  // "Original" shows its value with three decimals and the label "x".
  const Case cases[] = {
      {"0.5", 0.5f}, {"0.25x", 0.25f}, {"0.3334", 0.3334f}, {"1", 1.0f}, {" 0.0 ", 0.0f},
  };
  // The display has three decimals, so a typed number can only be hit to within half of 0.001,
  // hence the 5e-4 tolerance.
  for (const Case& c : cases)
    EXPECT_NEAR(findValueForText(effect, kOriginal, c.text), c.value, 5e-4) << c.text;
  // Each lies outside the 0.000 to 1.000 the display shows, with or without the label.
  for (const char* outside : {"1.5", "-0.1", "2x"}) {
    const std::string error = errorOf([&] { findValueForText(effect, kOriginal, outside); });
    // The message names the parameter and its index and gives the range as displayed.
    EXPECT_NE(error.find("outside what 'Original' (parameter 0) shows: numbers from 0.000 to 1.000"),
              std::string::npos)
        << error;
  }
}

TEST(RenderParameters, MisspeltNamesAndTextsGetASuggestion) {
  EffectLibrary library(kGainDelay);
  HostedEffect effect(library, 44100.0f, 512);
  struct Case {
    std::function<void()> action;
    const char* suggestion;
  };
  // Suggestions ignore case as well: "orignal" gets 'Original'.
  const Case cases[] = {
      {[&] { findParameter(effect, "Polarty"); }, "did you mean 'Polarity'?"},
      {[&] { findParameter(effect, "orignal"); }, "did you mean 'Original'?"},
      {[&] { findValueForText(effect, kMode, "Rigth"); }, "did you mean 'Right'?"},
      {[&] { findValueForText(effect, kPolarity, "invertd"); }, "did you mean 'Inverted'?"},
  };
  for (const Case& c : cases) {
    const std::string error = errorOf(c.action);
    EXPECT_NE(error.find(c.suggestion), std::string::npos) << error;
  }
  // Nothing near: no guess.
  EXPECT_EQ(errorOf([&] { findParameter(effect, "Volume"); }).find("did you mean"), std::string::npos);
}

TEST(RenderParameters, ProbingLeavesEveryOtherParameterAsItWas) {
  // Switching "Unity" on re-applies "Original": probing its texts must not.
  EffectLibrary library(kGainDelay);
  HostedEffect effect(library, 44100.0f, 512);
  // A value other than the default, so a re-applied Original during probing would show in the
  // snapshot.
  effect.setParameter(kOriginal, 0.25f);
  const std::vector<float> before = valuesOf(effect);
  findValueForText(effect, kUnity, "on");
  // The snapshot also covers Unity itself, so probing must leave the probed parameter as it was
  // too.
  EXPECT_EQ(valuesOf(effect), before);
}

TEST(RenderParameters, RequestsApplyInTheOrderGiven) {
  EffectLibrary library(kGainDelay);
  struct Case {
    std::vector<ParameterRequest> requests;
    float original;
  };
  // Later requests win: Unity on after Original sets Original to 1.0, while Original after Unity
  // keeps 0.25; "0" and "Original" name the same parameter. A third field of true makes the value
  // a display text.
  const Case cases[] = {
      {{{"Original", "0.25"}, {"Unity", "on"}}, 1.0f},
      {{{"Unity", "on"}, {"Original", "0.25"}}, 0.25f},
      {{{"0", "0.5"}, {"Original", "0.125"}}, 0.125f},
      {{{"Original", "0.500", true}}, 0.5f},  // the text "0.500", not the number
  };
  for (const Case& c : cases) {
    // A fresh effect per case, so each starts from the defaults.
    HostedEffect effect(library, 44100.0f, 512);
    applyParameterRequests(effect, c.requests);
    EXPECT_FLOAT_EQ(effect.parameter(kOriginal), c.original);
  }
}

TEST(RenderParameters, RefusesNumbersOutsideTheDisplayedRangeAndUnknownTexts) {
  EffectLibrary library(kGainDelay);
  HostedEffect effect(library, 44100.0f, 512);
  const std::vector<float> before = valuesOf(effect);
  struct Case {
    ParameterRequest request;
    const char* message;
  };
  // One effect serves every case, and none may change any value, as the check after the loop
  // shows. "nan" is rejected as not a number, while "inf" counts as a number outside the range.
  const Case cases[] = {
      {{"Original", "1.5"}, "shows: numbers from 0.000 to 1.000"},
      {{"Original", "-0.1"}, "shows: numbers from 0.000 to 1.000"},
      {{"Original", "nan"}, "is not a number"},
      {{"Original", "inf"}, "shows: numbers from 0.000 to 1.000"},
      {{"Polarity", "Sideways"}, "shows the text 'Sideways'"},
      {{"Original", "half", true}, "it shows numbers from 0.000 to 1.000"},
      {{"Nothing", "0.5"}, "unknown parameter"},
  };
  for (const Case& c : cases) {
    const std::string error = errorOf([&] { applyParameterRequests(effect, {c.request}); });
    EXPECT_NE(error.find(c.message), std::string::npos) << c.request.key << "=" << c.request.value
                                                          << ": " << error;
  }
  EXPECT_EQ(valuesOf(effect), before);
}

class RenderTovraskParameters : public testing::TestWithParam<std::string> {};

// Every case builds its own effect at block size 1024 and checks both the stored value and the
// trimmed display text.
TEST_P(RenderTovraskParameters, DisplayTextsSelectTheSteppedChoices) {
  EffectLibrary library(GetParam());
  struct Case {
    std::vector<ParameterRequest> requests;
    int32_t index;
    float readBack;
    const char* text;
  };
  // Requests apply in order, so the wavelet is chosen before Param 1 and Param 2 are set by text;
  // "(4)BOTH" matches "(4) both" with spaces and case aside.
  const Case cases[] = {
      {{{"Method", "Fourier"}}, kMethod, 0.5f, "Fourier"},
      {{{"Method", "wavelet"}}, kMethod, 0.75f, "Wavelet"},
      {{{"Method", "Combined"}}, kMethod, 0.25f, "Combined"},
      {{{"Overlap", "(2) both"}}, kOverlap, 0.49f, "(2) both"},
      {{{"Overlap", "(4) op"}}, kOverlap, 0.81f, "(4) op"},
      {{{"Overlap", "off"}}, kOverlap, 0.0f, "off"},
      {{{"Overlap", "(4)BOTH"}}, kOverlap, 1.0f, "(4) both"},  // spaces and case aside
      {{{"Wavelet", "Haar"}}, kWavelet, 1.0f, "Haar"},  // only exactly 1.0 shows Haar
      {{{"Wavelet", "Daub"}, {"Param 1", "3", true}}, kParam1, 0.3f, "3"},
      {{{"Wavelet", "Spline"}, {"Param 1", "2", true}, {"Param 2", "6", true}}, kParam2, 0.6f, "6"},
  };
  for (const Case& c : cases) {
    HostedEffect effect(library, 44100.0f, 1024);
    applyParameterRequests(effect, c.requests);
    EXPECT_FLOAT_EQ(effect.parameter(c.index), c.readBack) << c.text;
    EXPECT_EQ(trimText(effect.parameterText(c.index)), c.text);
  }
}

TEST_P(RenderTovraskParameters, ATextSetEndsWhereTheSameNumericSetEnds) {
  // Probing "Method" passes through Fourier, which resets Param 1 and 2; the
  // effect must still end as if the chosen value alone had been set.
  EffectLibrary library(GetParam());
  // Both effects get identical requests; they differ only in how Method is then set.
  HostedEffect byText(library, 44100.0f, 1024);
  HostedEffect byNumber(library, 44100.0f, 1024);
  const std::vector<ParameterRequest> common = {{"Wavelet", "Symlet"}, {"Param 1", "0.5"}};
  applyParameterRequests(byText, common);
  applyParameterRequests(byNumber, common);
  // The returned list holds the value each request chose; its first entry is the one chosen for
  // Method.
  const auto chosen = applyParameterRequests(byText, {{"Method", "Wavelet"}});
  byNumber.setParameter(kMethod, chosen.front().value);
  // Values and texts must agree everywhere, so the reset Param 1 and Param 2 got while Method
  // passed through Fourier does not remain.
  EXPECT_EQ(valuesOf(byText), valuesOf(byNumber));
  EXPECT_EQ(textsOf(byText), textsOf(byNumber));
  // Param 1 still shows what the common requests set.
  EXPECT_EQ(trimText(byText.parameterText(kParam1)), "5");
}

// The values the issue reports users typing, and what the display then shows.
TEST_P(RenderTovraskParameters, NumbersAsPeopleTypeThem) {
  EffectLibrary library(GetParam());
  struct Case {
    ParameterRequest request;
    int32_t index;
    double shown;
    double tolerance;
  };
  // Each case gives the request (key, value, whether the value is display text), then the
  // parameter index, the number its display must show and the tolerance.
  const Case cases[] = {
      {{"D Threshold", "0.1", true}, 0, 0.1, 1e-6},
      {{"Original", "-6", false}, 3, -6.0, 1e-3},
      {{"Original", "-6dB", false}, 3, -6.0, 1e-3},
      {{"Original", "-6 dB", true}, 3, -6.0, 1e-3},
      {{"Original", "-inf", false}, 3, -HUGE_VAL, 0.0},
      {{"Thresh Mult", "2.5", false}, 2, 2.5, 1e-6},
      {{"Ratio", "4", true}, 7, 4.0, 1e-3},
      {{"Scale", "7", true}, 6, 7.0, 0.0},
  };
  for (const Case& c : cases) {
    HostedEffect effect(library, 44100.0f, 1024);
    applyParameterRequests(effect, {c.request});
    const std::string text = effect.parameterText(c.index);
    // Reads the display back as a number, label included, the way a typed value is read.
    const auto shown = parseDisplayNumber(text, effect.parameterLabel(c.index));
    ASSERT_TRUE(shown.has_value()) << c.request.key << ": " << text;
    // Infinities are compared exactly: EXPECT_NEAR would subtract -inf from -inf, get NaN and
    // fail.
    if (std::isinf(c.shown))
      EXPECT_EQ(*shown, c.shown) << c.request.key << ": " << text;
    else
      EXPECT_NEAR(*shown, c.shown, c.tolerance) << c.request.key << "=" << c.request.value;
  }
  HostedEffect effect(library, 44100.0f, 1024);
  // 3 dB lies above the displayed maximum of 0 dB, so the request is refused with the range as
  // displayed, -oo included.
  const std::string error =
      errorOf([&] { applyParameterRequests(effect, {{"Original", "3dB"}}); });
  EXPECT_NE(error.find("numbers from -oo to 0.000000 dB"), std::string::npos) << error;
}

// Named as in the render tests: Frame4096 when the path holds 4096, else Frame1024.
INSTANTIATE_TEST_SUITE_P(Libraries, RenderTovraskParameters, testing::ValuesIn(kTovraskLibraries),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.find("4096") != std::string::npos ? "Frame4096"
                                                                               : "Frame1024";
                         });

}  // namespace
