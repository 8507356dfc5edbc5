// The names, unit labels and value texts the host shows for each parameter.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/decompose_effect.h"
#include "tests/params/effect_state.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"
#include "tests/support/unusual_floats.h"

namespace {

using test_support::makeEffect;

// The fixture provides a ready effect. Tests that need independent states build their own with
// makeEffect.
class ParameterTexts : public ::testing::Test, protected test_support::EffectUnderTest {
};

// Names and labels are compared exactly, including the padding spaces. The two order parameters
// carry one more space in their labels than the other blank labels.
TEST_F(ParameterTexts, NamesAndLabels) {
  const std::pair<const char*, const char*> expected[kParameterCount] = {
      {"D Threshold", "      "},   {"S Threshold", "      "}, {"Thresh Mult", "      "},
      {"Original", "   dB   "},    {"Deterministic", "   dB   "},
      {"Stochastic", "   dB   "},  {"Scale", "iterations"},   {"Ratio", "      "},
      {"Level Sense", "      "},   {"Method", "      "},      {"Wavelet", "      "},
      {"Overlap", "      "},       {"Param 1", "       "},    {"Param 2", "       "},
  };
  for (int32_t i = 0; i < kParameterCount; ++i) {
    char name[64] = {}, label[64] = {};
    effect.copyParameterName(i, name);
    effect.copyParameterLabel(i, label);
    EXPECT_STREQ(name, expected[i].first) << "parameter " << i;
    EXPECT_STREQ(label, expected[i].second) << "parameter " << i;
  }
}

// The three copy functions are reached through a member pointer, so each is tried with the same
// bad indices. The prefilled "untouched" reveals any byte they write.
TEST_F(ParameterTexts, IndicesOutsideTheSetLeaveTheBufferAsItWas) {
  using Copy = void (DecomposeEffect::*)(int32_t, char*);
  for (Copy copy : {&DecomposeEffect::copyParameterName, &DecomposeEffect::copyParameterLabel,
                    &DecomposeEffect::copyParameterText}) {
    for (int32_t index : {14, -1, std::numeric_limits<int32_t>::max()}) {
      char text[16] = "untouched";
      (effect.*copy)(index, text);
      EXPECT_STREQ(text, "untouched") << "index " << index;
    }
  }
}

// A null buffer is passed for every index from -1 to kParameterCount inclusive, covering both
// out-of-range ends. The test only requires that none of these calls faults.
TEST_F(ParameterTexts, NullBuffersAreIgnored) {
  for (int32_t index = -1; index <= kParameterCount; ++index) {
    effect.copyParameterName(index, nullptr);
    effect.copyParameterLabel(index, nullptr);
    effect.copyParameterText(index, nullptr);
  }
  effect.formatRatio(nullptr);
  effect.formatOnOff(nullptr, 1.0f);
}

// Texts of a fresh effect. Zero gains show minus infinity in decibels, Scale is right-aligned in
// seven characters, and Haar has no orders, so both order parameters show NA.
TEST_F(ParameterTexts, AfterConstruction) {
  const char* expected[kParameterCount] = {
      "0.000000", "0.500000", "0.500000", "  -oo   ", "  -oo   ", "  -oo   ", "      1",
      "Hard",     "On",       "Combined", "Haar",     "off",      "NA",       "NA"};
  for (int32_t i = 0; i < kParameterCount; ++i)
    EXPECT_EQ(displayText(effect, i), expected[i]) << "parameter " << i;
}

struct TextCase {
  std::vector<std::pair<int32_t, float>> sets;
  int32_t index;
  std::string text;
};

// Each case runs on a fresh effect so that earlier sets cannot leak into it. Gains show 20·log10
// of the value, for example 0.5 → -6.02059 and 0.1 → -20.0000, cut to eight characters. Thresholds
// show the value times the multiplier: 0.5 × 10 gives "5.000000".
TEST_F(ParameterTexts, ShowTheSettingInForce) {
  const bool longFrame = build::FrameSize == 4096;
  const TextCase cases[] = {
      {{{8, 0.5f}}, 8, "Off"},
      {{{8, 0.51f}}, 8, "On"},
      {{{7, 0.0f}}, 7, "Shift"},
      {{{7, 1.0f}}, 7, "Hard"},
      {{{7, 0.5f}}, 7, "4.928843"},
      {{{7, 0.9941885f}}, 7, "15.49999"},
      {{{3, 0.0f}}, 3, "  -oo   "},
      {{{3, 1.0f}}, 3, "0.000000"},
      {{{4, 0.5f}}, 4, "-6.02059"},
      {{{5, 0.1f}}, 5, "-20.0000"},
      {{{6, 0.5f}}, 6, longFrame ? "      6" : "      5"},
      {{{6, 1.0f}}, 6, longFrame ? "     12" : "     10"},
      {{{2, 1.0f}}, 2, "10.00000"},
      {{{2, 1.0f}, {0, 0.5f}}, 0, "5.000000"},
      {{{1, 0.7f}}, 1, "0.349999"},  // 0.7 times the default multiplier 0.5, cut
      {{{10, 0.835f}, {9, 0.5f}}, 10, "NA"},
      {{{10, 0.835f}, {9, 0.5f}, {9, 0.75f}}, 10, "Daub"},
      {{{9, 0.5f}}, 12, "NA"},
      {{{10, 0.835f}, {12, 1.0f}}, 12, "     10"},
      {{{10, 0.167f}, {12, 0.2f}, {13, 0.8f}}, 13, "      8"},
  };
  for (const TextCase& c : cases) {
    auto fresh = makeEffect();
    for (const auto& [index, v] : c.sets) fresh->setParameterValue(index, v);
    EXPECT_EQ(displayText(*fresh, c.index), c.text) << "parameter " << c.index;
  }
  // The read-back value stays the value set, not the threshold shown.
  effect.setParameterValue(2, 1.0f);
  effect.setParameterValue(0, 0.5f);
  EXPECT_EQ(effect.getParameterValue(0), 0.5f);
}

// The Combined method writes Shift into the shape; the text follows the setting
// while the host still reads back the Ratio value it set.
TEST_F(ParameterTexts, RatioShowsWhatTheShapeHolds) {
  // Ratio is set once first, so every check below can require the unchanged read-back 0.5 while
  // only the shape changes.
  effect.setParameterValue(7, 0.5f);
  const std::pair<float, const char*> cases[] = {
      {kShapeShift, "Shift"},
      {kShapeHard, "Hard"},
      {3.5f, "3.500000"},
      {20.0f, "20.00000"},
      {-1.0f, "-1.00000"},
      {test_support::kNaN, "  NaN   "},
  };
  for (const auto& [shape, text] : cases) {
    // Written as the Combined method writes it: no Ratio value gives most of these.
    effect.thresholdShape = shape;
    // The text is taken from the stored shape, not from the Ratio value: the two Shift and Hard
    // values show their names, and other shapes show as a number in eight characters.
    EXPECT_EQ(displayText(effect, 7), text);
    EXPECT_EQ(effect.getParameterValue(7), 0.5f);
  }
}

}  // namespace
