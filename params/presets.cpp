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
constexpr float kDaub = 0.835f;
constexpr float kCoifman = 0.501f;
constexpr float kOverlapFourBoth = 1.0f;
constexpr float kOff = 0.0f;
constexpr float kOn = 1.0f;
constexpr float kHard = 1.0f;   // ratios from 0.9942 up remove what lies past a threshold
constexpr float kShift = 0.0f;  // what the Combined method always does to its residual
constexpr float kNoOrder = 0.0f;
constexpr float kOrder2 = 0.2f;
constexpr float kOrder4 = 0.4f;
// Thresh Mult 10 v^2 at v = 1: thresholds from 0 to 10.
constexpr float kFullMultiplier = 1.0f;

// Everything a split depends on. Every preset uses the "(4) both" overlap: a
// window on the input and on the output, so frame edges do not click, and a
// steady gain (its Hann^2 windows add up to 1.5). The gains give the tonal part
// alone at the input's level: the deterministic gain is 1/1.5. --stems sets
// its own gains and divides the 1.5 out.
struct Split {
  float method;
  float wavelet;
  float param1;
  float scale;
  float ratio;
  float levelSense;
  float dThreshold;
  float sThreshold;
};

// The order matters: Method and Wavelet re-apply Param 1, which re-applies
// Param 2; Thresh Mult re-applies both thresholds from their stored values.
// The orders are set under a wavelet method first, because under Fourier they
// keep whatever a family chosen earlier left, and the final Method comes last.
constexpr std::array<PresetSetting, 15> settingsOf(const Split& split) {
  return {{
      {kMethod, kWaveletMethod},
      {kWavelet, split.wavelet},
      {kParam1, split.param1},
      {kParam2, 0.0f},
      {kMethod, split.method},
      {kOverlap, kOverlapFourBoth},
      {kScale, split.scale},
      {kRatio, split.ratio},
      {kLevelSense, split.levelSense},
      {kThreshMult, kFullMultiplier},
      {kDThreshold, split.dThreshold},
      {kSThreshold, split.sThreshold},
      {kOriginal, 0.0f},
      {kDeterministic, 1.0f / 1.5f},
      {kStochastic, 0.0f},
  }};
}

// Chosen by measurement (scripts/measure_presets.py, docs/splitting.md): the
// best mean scale-invariant SDR of both stems over mixtures with known parts.
// Fourier and Wavelet keep equal thresholds with hard removal, so that their
// two parts add up to the input.
constexpr auto kFourierTonal4096 =
    settingsOf({kFourier, kHaar, kNoOrder, 0.5f, kHard, kOff, 0.06813f, 0.06813f});
constexpr auto kFourierTonal1024 =
    settingsOf({kFourier, kHaar, kNoOrder, 0.5f, kHard, kOff, 0.02154f, 0.02154f});
constexpr auto kWaveletTonal4096 =
    settingsOf({kWaveletMethod, kCoifman, kOrder2, 1.0f, kHard, kOff, 0.02154f, 0.02154f});
constexpr auto kWaveletTonal1024 =
    settingsOf({kWaveletMethod, kDaub, kOrder4, 1.0f, kHard, kOff, 0.02154f, 0.02154f});
// The peak model's D threshold is an amplitude: at its top (10) it keeps the
// clear peaks; level sensing scales the residual's shrinkage to each frame.
constexpr auto kCombinedTonal4096 =
    settingsOf({kCombined, kHaar, kNoOrder, 0.5f, kShift, kOn, 1.0f, 0.03f});
constexpr auto kCombinedTonal1024 =
    settingsOf({kCombined, kHaar, kNoOrder, 0.75f, kShift, kOn, 0.3f, 0.0f});

constexpr int32_t kOnly4096[] = {4096};
constexpr int32_t kOnly1024[] = {1024};

constexpr Preset kPresets[] = {
    {"combined-tonal-4096",
     "Sinusoidal peak model, 4096-sample frames: the best tonal/noise split (tonal part out)",
     kOnly4096, kCombinedTonal4096},
    {"combined-tonal-1024",
     "Sinusoidal peak model, 1024-sample frames: follows faster notes (tonal part out)",
     kOnly1024, kCombinedTonal1024},
    {"fourier-tonal-4096",
     "Fourier magnitudes, 4096-sample frames: steady tones; parts add up to the input",
     kOnly4096, kFourierTonal4096},
    {"fourier-tonal-1024",
     "Fourier magnitudes, 1024-sample frames: parts add up to the input",
     kOnly1024, kFourierTonal1024},
    {"wavelet-tonal-4096",
     "Coifman 2 wavelets, 4096-sample frames: large against small coefficients; parts add up",
     kOnly4096, kWaveletTonal4096},
    {"wavelet-tonal-1024",
     "Daubechies 4 wavelets, 1024-sample frames: large against small coefficients; parts add up",
     kOnly1024, kWaveletTonal1024},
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
