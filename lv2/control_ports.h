// The LV2 face of the fourteen parameters: one control port each, in parameter
// order, in the units a person reads in a generic host window, and the exact
// conversion of a port value into the normalised value a VST 2 host would send
// for the same setting.
//
// Port indices: 0-13 the parameters, 14 the latency output, 15/16 the audio
// inputs and 17/18 the audio outputs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace lv2ports {

inline constexpr uint32_t kControlCount = 14;
inline constexpr uint32_t kLatencyPort = 14;
inline constexpr uint32_t kInputLeft = 15;
inline constexpr uint32_t kInputRight = 16;
inline constexpr uint32_t kOutputLeft = 17;
inline constexpr uint32_t kOutputRight = 18;
inline constexpr uint32_t kPortCount = 19;

// How a port's value reads and how it becomes a normalised value.
enum class PortKind {
  Fraction,    // the normalised value itself, 0 to 1
  Multiplier,  // the threshold multiplier 10 v^2, 0 to 10
  Decibels,    // a gain in dB; the floor means silence
  Levels,      // wavelet levels, 1 to the frame's octaves
  Ratio,       // 0 "Shift", a ratio 1 to 15.5, 16 "Hard"
  Toggle,      // off / on
  Choice,      // one of the labelled rows of a stepped parameter
  Order,       // a wavelet order, 1 to 10
};

// A labelled value a host may show on the port's scale.
struct ScalePoint {
  float value;
  const char* label;
};

struct ControlPort {
  const char* symbol;
  const char* name;
  PortKind kind;
  float minimum;
  float maximum;
  float defaultValue;
  const char* comment;
  std::span<const ScalePoint> scalePoints;
};

// The gain ports' floor: at or below it a part is silent (gain 0).
inline constexpr float kDecibelFloor = -90.0f;

// The control ports of the effect whose frame has 2^fftOrder samples (only the
// Scale port's maximum depends on it).
std::array<ControlPort, kControlCount> controlPorts(int32_t fftOrder);

// A port value as the effect takes it: a NaN keeps `previous`, anything else is
// clamped to the port's range, and integer kinds round to the nearest step.
float sanitisePortValue(const ControlPort& port, float value, float previous);

// The normalised value for a sanitised port value: the value a VST 2 host sends
// for this setting. Every setting the parameter can hold has a port value.
float normalisedValue(uint32_t index, float portValue, int32_t fftOrder);

// The settings the parameter operations derive from a normalised value, for the
// continuous parameters whose port shows the setting rather than the value.
float thresholdMultiplierOf(float v);
float thresholdShapeOf(float v);
int32_t waveletLevelsOf(float v, int32_t fftOrder);

// A gain as the Decibels ports show it, and back.
float decibelsOfGain(float gain);
float gainOfDecibels(float decibels);

// The normalised values the stepped parameters snap to, row by row in the order
// of their ports' labels.
std::span<const float> choiceValues(uint32_t index);

}  // namespace lv2ports
