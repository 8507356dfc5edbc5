#include "params/presets.h"

#include <array>

#include "host/effect_record.h"

namespace presets {
namespace {

// Normalised values of the stepped choices (each the value the effect reads
// back for its row, so a saved project reloads to the same row).
constexpr float kCombined = 0.25f;
constexpr float kFourier = 0.5f;
constexpr float kWaveletMethod = 0.75f;
constexpr float kHaar = 1.0f;
constexpr float kOverlapFourBoth = 1.0f;
constexpr float kOff = 0.0f;
constexpr float kOn = 1.0f;
constexpr float kHard = 1.0f;  // ratios from 0.9942 up remove what lies past a threshold

// Everything a split depends on. The gains give the tonal part alone at the
// input's level: "(4) both" sums its overlapping Hann² windows to 1.5, so the
// deterministic gain is 1/1.5.
struct Split {
  float method;
  float wavelet;
  float scale;
  float overlap;
  float ratio;
  float levelSense;
  float threshMult;
  float dThreshold;
  float sThreshold;
  float original;
  float deterministic;
  float stochastic;
};

// The order matters: Method and Wavelet re-apply Param 1, which re-applies
// Param 2; Thresh Mult re-applies both thresholds from their stored values.
// The orders are set under a wavelet method first, because under Fourier they
// keep whatever a family chosen earlier left, and the final Method comes last.
constexpr std::array<PresetSetting, 15> settingsOf(const Split& split) {
  return {{
      {kMethod, kWaveletMethod},
      {kWavelet, split.wavelet},
      {kParam1, 0.0f},
      {kParam2, 0.0f},
      {kMethod, split.method},
      {kOverlap, split.overlap},
      {kScale, split.scale},
      {kRatio, split.ratio},
      {kLevelSense, split.levelSense},
      {kThreshMult, split.threshMult},
      {kDThreshold, split.dThreshold},
      {kSThreshold, split.sThreshold},
      {kOriginal, split.original},
      {kDeterministic, split.deterministic},
      {kStochastic, split.stochastic},
  }};
}

constexpr float kTwoThirds = 1.0f / 1.5f;
// Thresh Mult 10 v²: this v gives a multiplier of 1.
constexpr float kUnitMultiplier = 0.31622777f;

constexpr auto kFourierTonal4096 = settingsOf({kFourier, kHaar, 0.5f, kOverlapFourBoth, kHard, kOff,
                                               kUnitMultiplier, 0.01f, 0.01f, 0.0f, kTwoThirds, 0.0f});
constexpr auto kFourierTonal1024 = settingsOf({kFourier, kHaar, 0.5f, kOverlapFourBoth, kHard, kOff,
                                               kUnitMultiplier, 0.01f, 0.01f, 0.0f, kTwoThirds, 0.0f});
constexpr auto kWaveletTonal4096 = settingsOf({kWaveletMethod, kHaar, 0.5f, kOverlapFourBoth, kHard,
                                               kOff, kUnitMultiplier, 0.01f, 0.01f, 0.0f, kTwoThirds,
                                               0.0f});
constexpr auto kWaveletTonal1024 = settingsOf({kWaveletMethod, kHaar, 0.5f, kOverlapFourBoth, kHard,
                                               kOff, kUnitMultiplier, 0.01f, 0.01f, 0.0f, kTwoThirds,
                                               0.0f});
constexpr auto kCombinedTonal4096 = settingsOf({kCombined, kHaar, 0.5f, kOverlapFourBoth, kHard, kOff,
                                                kUnitMultiplier, 0.01f, 0.01f, 0.0f, kTwoThirds, 0.0f});
constexpr auto kCombinedTonal1024 = settingsOf({kCombined, kHaar, 0.5f, kOverlapFourBoth, kHard, kOff,
                                                kUnitMultiplier, 0.01f, 0.01f, 0.0f, kTwoThirds, 0.0f});

constexpr int32_t kOnly4096[] = {4096};
constexpr int32_t kOnly1024[] = {1024};

constexpr Preset kPresets[] = {
    {"fourier-tonal-4096", "Fourier split, 4096-sample frames: steady tones from noise",
     kOnly4096, kFourierTonal4096},
    {"fourier-tonal-1024", "Fourier split, 1024-sample frames: faster notes, coarser pitch",
     kOnly1024, kFourierTonal1024},
    {"wavelet-tonal-4096", "Wavelet split, 4096-sample frames", kOnly4096, kWaveletTonal4096},
    {"wavelet-tonal-1024", "Wavelet split, 1024-sample frames", kOnly1024, kWaveletTonal1024},
    {"combined-tonal-4096", "Sinusoidal peak model, 4096-sample frames", kOnly4096,
     kCombinedTonal4096},
    {"combined-tonal-1024", "Sinusoidal peak model, 1024-sample frames", kOnly1024,
     kCombinedTonal1024},
};

}  // namespace

std::span<const Preset> allPresets() { return kPresets; }

const Preset* findPreset(std::string_view name) {
  for (const Preset& preset : kPresets)
    if (name == preset.name) return &preset;
  return nullptr;
}

bool suitsFrameSize(const Preset& preset, int32_t frameSize) {
  for (int32_t size : preset.frameSizes)
    if (size == frameSize) return true;
  return false;
}

int32_t frameSizeOfEffectId(int32_t effectId) {
  if (effectId == fourCharacters("Qlm4")) return 4096;
  if (effectId == fourCharacters("Qlmz")) return 1024;
  return 0;
}

}  // namespace presets
