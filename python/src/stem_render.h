// The built-in engine hosted exactly as tovrask-render hosts a plug-in library:
// the same host object, the same resolution of parameter names and display
// texts, the same presets, the same stems and latency compensation. Only the
// entry function differs: it is linked in rather than found with dlopen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/hosted_effect.h"
#include "tools/render/parameter_settings.h"

// What a front end asks of every effect it makes: a preset first, then the
// settings in the order given (a later one overrides).
struct EffectSettings {
  std::optional<std::string> preset;
  std::vector<ParameterRequest> requests;
  float sampleRate = 44100.0f;
  int32_t blockSize = 1024;
};

// One of the three stems: the gains Original, Deterministic, Stochastic its
// effect gets after the user's settings.
struct StemGains {
  const char* name;
  float original;
  float deterministic;
  float stochastic;
};
inline constexpr int kStemCount = 3;
extern const StemGains kStemGains[kStemCount];  // deterministic, stochastic, original

// This build's frame size, and the engine's entry as a source of effects.
int32_t engineFrameSize();
EffectSource builtInEngine();

// A new effect with the preset and the settings applied; with `stem`, that
// stem's gains after them. Throws RenderError for an unknown preset, name or
// display text, with the tool's wording.
std::unique_ptr<HostedEffect> makeEffect(const EffectSettings& settings,
                                         const StemGains* stem = nullptr);

// Applies a named preset's settings in their order. Throws RenderError when
// there is no such preset or it was made for the other frame size.
void applyPreset(HostedEffect& effect, const std::string& name);

// Runs `frames` frames of planar audio (one or two channels; one feeds both
// inputs) through started effects, each effect's output lined up with the
// input (its latency dropped, as much silence run after the input) and written
// planar into its `outputs` entry, `channels` rows of `frames`. Non-finite
// output samples are written as 0 and counted, as the tool writes them.
// Touches no Python object: callers run it with the interpreter lock released.
int64_t renderInMemory(const std::vector<HostedEffect*>& effects, const float* const* input,
                       int channels, int64_t frames, const std::vector<float* const*>& outputs);
