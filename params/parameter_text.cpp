// What the host shows for each parameter: its name, its unit and its value.
// Values show the setting in force (the threshold itself, the multiplier 10 v²,
// the level count), not the normalized value the host set.
#include <cstring>

#include "engine/decompose_effect.h"

namespace {

struct ParameterWords {
  const char* name;
  const char* label;
};

constexpr char kNoUnit[] = "      ";
constexpr char kNoOrderUnit[] = "       ";
constexpr char kDecibelUnit[] = "   dB   ";

constexpr ParameterWords kWords[kParameterCount] = {
    {"D Threshold", kNoUnit},      {"S Threshold", kNoUnit},    {"Thresh Mult", kNoUnit},
    {"Original", kDecibelUnit},    {"Deterministic", kDecibelUnit},
    {"Stochastic", kDecibelUnit},  {"Scale", "iterations"},     {"Ratio", kNoUnit},
    {"Level Sense", kNoUnit},      {"Method", kNoUnit},         {"Wavelet", kNoUnit},
    {"Overlap", kNoUnit},          {"Param 1", kNoOrderUnit},   {"Param 2", kNoOrderUnit},
};

bool isParameter(int32_t index) { return index >= 0 && index < kParameterCount; }

}  // namespace

// Names and labels go out whole; the longest ("Deterministic", "iterations")
// are longer than a value text, and hosts give these requests room for them.
void DecomposeEffect::copyParameterName(int32_t index, char* text) {
  if (text == nullptr || !isParameter(index)) return;
  std::strcpy(text, kWords[index].name);
}

void DecomposeEffect::copyParameterLabel(int32_t index, char* text) {
  if (text == nullptr || !isParameter(index)) return;
  std::strcpy(text, kWords[index].label);
}

void DecomposeEffect::copyParameterText(int32_t index, char* text) {
  if (text == nullptr) return;
  switch (index) {
    case 0: formatFloat(deterministicThreshold, text); break;
    case 1: formatFloat(stochasticThreshold, text); break;
    case 2: formatFloat(thresholdMultiplier, text); break;
    case 3: formatDecibels(originalGain, text); break;
    case 4: formatDecibels(deterministicGain, text); break;
    case 5: formatDecibels(stochasticGain, text); break;
    case 6: formatInteger(waveletLevels, text); break;
    case 7: formatRatio(text); break;
    case 8: formatOnOff(text, levelSense); break;
    case 9: std::strcpy(text, methodChoiceText()); break;
    case 10: std::strcpy(text, waveletChoiceText()); break;
    case 11: std::strcpy(text, overlapChoiceText()); break;
    case 12: formatOrder(param1Shown, text); break;
    case 13: formatOrder(param2Shown, text); break;
    default: break;
  }
}

void DecomposeEffect::formatRatio(char* text) {
  if (text == nullptr) return;
  const float shape = thresholdShape;
  if (shape == kShapeShift) {
    std::strcpy(text, "Shift");
  } else if (shape == kShapeHard) {
    std::strcpy(text, "Hard");
  } else {
    // The ratios lie between 1 and 15.5; anything else the setting might hold
    // is shown as the number it is rather than leaving the host's text as it was.
    formatFloat(shape, text);
  }
}

void DecomposeEffect::formatOnOff(char* text, float value) {
  if (text == nullptr) return;
  std::strcpy(text, value > 0.5f ? "On" : "Off");
}
