// Everything the parameters decide in one comparable value: the engine settings,
// the read-back values and the display texts of all fourteen parameters.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "engine/decompose_effect.h"

// Snapshot of the fifteen engine fields that the parameters write, in the order they are declared
// on the effect.
struct EngineSettings {
  float deterministicThreshold, stochasticThreshold, thresholdMultiplier;
  float originalGain, deterministicGain, stochasticGain;
  int32_t waveletLevels;
  float thresholdShape, levelSense;
  int32_t methodKind, waveletKind, waveletParam1, waveletParam2, overlapFactor, windowMode;

  // Aggregate initialisation is positional, so the order of the fields listed here must match the
  // order of the members above. A swapped pair of fields with the same type would still compile.
  static EngineSettings of(const DecomposeEffect& e) {
    return {e.deterministicThreshold, e.stochasticThreshold, e.thresholdMultiplier,
            e.originalGain,           e.deterministicGain,   e.stochasticGain,
            e.waveletLevels,          e.thresholdShape,      e.levelSense,
            e.methodKind,             e.waveletKind,         e.waveletParam1,
            e.waveletParam2,          e.overlapFactor,       e.windowMode};
  }
  // The defaulted comparison checks every member with ==. Two snapshots whose float fields hold
  // NaN therefore never compare equal, and 0.0 compares equal to -0.0.
  bool operator==(const EngineSettings&) const = default;
};

// Writes every field on one line, so a failed equality check in gtest shows which setting differs.
inline std::ostream& operator<<(std::ostream& out, const EngineSettings& s) {
  return out << "thresholds " << s.deterministicThreshold << "/" << s.stochasticThreshold
             << " mult " << s.thresholdMultiplier << " gains " << s.originalGain << "/"
             << s.deterministicGain << "/" << s.stochasticGain << " levels " << s.waveletLevels
             << " shape " << s.thresholdShape << " sense " << s.levelSense << " method "
             << s.methodKind << " wavelet " << s.waveletKind << "(" << s.waveletParam1 << ","
             << s.waveletParam2 << ") overlap " << s.overlapFactor << " mode " << s.windowMode;
}

// The buffer is zeroed first. When copyParameterText writes nothing, as it does for an index
// outside the set, the result is an empty string rather than stack garbage.
inline std::string displayText(DecomposeEffect& e, int32_t index) {
  char text[64] = {};
  e.copyParameterText(index, text);
  return text;
}

// Everything a host can observe, plus the engine fields. Two states compare equal only if every
// setting, every read-back value and every display text match.
struct ParameterState {
  EngineSettings settings;
  std::array<float, kParameterCount> readBack;
  std::array<std::string, kParameterCount> texts;

  // Reads indices 0 to kParameterCount - 1 in order. The read-back values and the texts come from
  // the same effect at the same moment.
  static ParameterState of(DecomposeEffect& e) {
    ParameterState state{EngineSettings::of(e), {}, {}};
    for (int32_t i = 0; i < kParameterCount; ++i) {
      state.readBack[i] = e.getParameterValue(i);
      state.texts[i] = displayText(e, i);
    }
    return state;
  }
  bool operator==(const ParameterState&) const = default;
};

// Puts one line per parameter after the settings. The text is quoted so that its leading and
// trailing padding spaces stay visible in failure output.
inline std::ostream& operator<<(std::ostream& out, const ParameterState& s) {
  out << s.settings << "\n";
  for (int32_t i = 0; i < kParameterCount; ++i)
    out << "  [" << i << "] " << s.readBack[i] << " \"" << s.texts[i] << "\"\n";
  return out;
}
