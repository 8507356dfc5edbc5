// Named settings that split well, one table for every front end (the render
// tool, the LV2 wrapper's presets, the Python module). A preset is an ordered
// list of (parameter index, normalised value): applying them in that order
// gives the same state whatever the effect held before, because the stepped
// parameters that re-apply others (Method, Wavelet, Param 1) come first and the
// values they re-apply are set again after them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace presets {

// The effect's parameters by index, as the host numbers them.
enum ParameterIndex : int32_t {
  kDThreshold = 0,
  kSThreshold = 1,
  kThreshMult = 2,
  kOriginal = 3,
  kDeterministic = 4,
  kStochastic = 5,
  kScale = 6,
  kRatio = 7,
  kLevelSense = 8,
  kMethod = 9,
  kWavelet = 10,
  kOverlap = 11,
  kParam1 = 12,
  kParam2 = 13,
};

struct PresetSetting {
  int32_t index;
  float value;  // normalised, 0 to 1
};

struct Preset {
  const char* name;         // lowercase and hyphenated, e.g. "fourier-tonal-4096"
  const char* description;  // one line
  std::span<const int32_t> frameSizes;  // the libraries it suits: 4096, 1024
  std::span<const PresetSetting> settings;  // applied in this order
};

// Every preset, in the order lists show them.
std::span<const Preset> allPresets();

// The preset of that exact name, or null.
const Preset* findPreset(std::string_view name);

bool suitsFrameSize(const Preset& preset, int32_t frameSize);

// The frame size of the library whose effect identifier this is (four
// characters packed big-endian, as the effect record holds them), or 0 when
// the identifier is not one of ours.
int32_t frameSizeOfEffectId(int32_t effectId);

}  // namespace presets
