// The preset table every front end reads: well-formed entries, one split per
// method for this library's frame size, and a state that does not depend on
// what the effect held before the preset was applied.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/decompose_effect.h"
#include "params/presets.h"
#include "tests/params/effect_state.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"

namespace {

using test_support::makeEffect;

using Sets = std::vector<std::pair<int32_t, float>>;

// States a preset may meet: fresh, every stepped choice elsewhere, odd values.
const std::vector<Sets> kStartingStates = {
    {},
    {{9, 0.75f}, {10, 0.167f}, {12, 0.3f}, {13, 0.7f}, {11, 0.33f}, {8, 1.0f}, {7, 0.5f}},
    {{10, 0.835f}, {12, 0.6f}, {9, 0.5f}, {2, 1.0f}, {0, 0.9f}, {1, 0.0f}, {6, 1.0f}},
    {{9, 0.25f}, {10, 0.0f}, {12, 1.0f}, {13, 1.0f}, {3, 1.0f}, {4, 0.0f}, {5, 1.0f}},
};

// Settings are applied in list order. The order matters because some sets re-apply the parameters
// that depend on them.
void apply(DecomposeEffect& effect, const presets::Preset& preset) {
  for (const presets::PresetSetting& setting : preset.settings)
    effect.setParameterValue(setting.index, setting.value);
}

// Only lowercases the whole text, so "Fourier" becomes "fourier". That word is compared with the
// start of the preset name.
std::string methodWordOf(const std::string& text) {
  std::string word;
  for (char c : text) word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// A name must be unique, non-empty, made of lowercase letters, digits and hyphens, and must not
// start or end with a hyphen. findPreset must return the same entry by address. The unknown names
// show that lookup is exact: a capital letter, a missing frame-size suffix or a trailing space all
// give nullptr.
TEST(Presets, EntriesAreWellFormed) {
  std::set<std::string> names;
  for (const presets::Preset& preset : presets::allPresets()) {
    const std::string name = preset.name;
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name.front(), '-');
    EXPECT_NE(name.back(), '-');
    for (char c : name)
      EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) ||
                  std::isdigit(static_cast<unsigned char>(c)) || c == '-')
          << name;
    const std::string description = preset.description;
    EXPECT_FALSE(description.empty()) << name;
    EXPECT_EQ(description.find('\n'), std::string::npos) << name;
    EXPECT_FALSE(preset.frameSizes.empty()) << name;
    for (int32_t size : preset.frameSizes) EXPECT_TRUE(size == 1024 || size == 4096) << name;
    EXPECT_FALSE(preset.settings.empty()) << name;
    for (const presets::PresetSetting& setting : preset.settings) {
      EXPECT_GE(setting.index, 0) << name;
      EXPECT_LT(setting.index, kParameterCount) << name;
      EXPECT_GE(setting.value, 0.0f) << name;
      EXPECT_LE(setting.value, 1.0f) << name;
    }
    EXPECT_EQ(presets::findPreset(name), &preset);
  }
  for (const char* unknown : {"", "Fourier-tonal-4096", "fourier-tonal", "fourier-tonal-4096 "})
    EXPECT_EQ(presets::findPreset(unknown), nullptr) << "'" << unknown << "'";
}

// Only presets that suit the build's frame size are applied. The method is read from the Method
// parameter's display text, so the check follows what the effect actually selected.
TEST(Presets, EveryMethodHasASplitForThisFrameSize) {
  RecordingHost host;
  std::set<std::string> methods;
  for (const presets::Preset& preset : presets::allPresets()) {
    if (!presets::suitsFrameSize(preset, TOVRASK_FRAME_SIZE)) continue;
    auto effect = makeEffect();
    apply(*effect, preset);
    const std::string method = methodWordOf(displayText(*effect, presets::kMethod));
    // The name says the method it uses.
    EXPECT_EQ(std::string(preset.name).rfind(method + "-", 0), 0u) << preset.name;
    methods.insert(method);
  }
  // Together, the suitable presets must use all three methods and no other.
  EXPECT_EQ(methods, (std::set<std::string>{"fourier", "wavelet", "combined"}));
}

// The reference state comes from applying the preset to a fresh effect. The same preset applied
// over each prepared starting state must reach exactly that state.
TEST(Presets, AppliedInOrderTheyGiveOneStateWhateverCameBefore) {
  RecordingHost host;
  for (const presets::Preset& preset : presets::allPresets()) {
    auto fresh = makeEffect();
    apply(*fresh, preset);
    const ParameterState expected = ParameterState::of(*fresh);
    // Each parameter's last value in the list is in force once the whole
    // list has been applied: no later entry re-applies it with another.
    std::map<int32_t, float> last;
    for (const presets::PresetSetting& setting : preset.settings) last[setting.index] = setting.value;
    for (const auto& [index, value] : last) {
      if (index == presets::kParam1 || index == presets::kParam2) continue;  // "NA" reads 0
      EXPECT_EQ(fresh->getParameterValue(index), value) << preset.name << " parameter " << index;
    }
    // Index 0 of the starting states is the fresh effect the reference was taken from, so the loop
    // starts at 1.
    for (size_t start = 1; start < kStartingStates.size(); ++start) {
      auto effect = makeEffect();
      for (const auto& [index, value] : kStartingStates[start]) effect->setParameterValue(index, value);
      apply(*effect, preset);
      EXPECT_EQ(ParameterState::of(*effect), expected) << preset.name << " from state " << start;
    }
  }
}

// The effect's own identifier maps to the build's frame size. Any identifier the table does not
// know maps to 0.
TEST(Presets, EffectIdentifiersNameTheirFrameSize) {
  RecordingHost host;
  auto effect = makeEffect();
  EXPECT_EQ(presets::frameSizeOfEffectId(effect->effectRecord()->effectId), TOVRASK_FRAME_SIZE);
  for (int32_t other : {0, -1, fourCharacters("NoEf"), fourCharacters("Qlm5")})
    EXPECT_EQ(presets::frameSizeOfEffectId(other), 0) << other;
}

}  // namespace
