// One render as every front end runs it (the command line, the Python
// module): effects made from an entry, a preset and then the parameters in
// order, a plain render or the three stems at the input's level, from a file
// or a stream or from buffers in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/render/hosted_effect.h"
#include "tools/render/parameter_settings.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_job.h"

struct RenderSettings {
  // A named preset (Tovrask only), applied before `parameters`.
  std::optional<std::string> preset;
  std::vector<ParameterRequest> parameters;  // in the order given
  int32_t blockSize = 1024;
  bool compensateLatency = true;
  int64_t prerollFrames = 0;
  int64_t tailFrames = 0;
};

// The parts --stems writes, in the order of its files.
struct StemPart {
  const char* name;
  float original;
  float deterministic;
  float stochastic;
};
std::span<const StemPart> stemParts();

// Applies the preset (refused for another plug-in, or a preset made for the
// other frame size), then each parameter request in order. Throws RenderError.
void applyRenderSettings(HostedEffect& effect, const RenderSettings& settings);

// How the stems are brought to the input's level: the overlap mode's constant
// gain is divided out; some modes' gain also ripples at the frame rate.
struct StemLevel {
  float scale = 1.0f;        // each stem sample is multiplied by this
  bool ripples = false;
  double rippleDecibels = 0.0;
  std::string overlapText;   // the mode, as the effect shows it; empty if unknown
};
// For an effect with the settings applied; scale 1 for any other plug-in.
StemLevel stemLevelOf(const HostedEffect& effect);

class RenderSession {
 public:
  // Makes the effects (one, or one per stem) with the settings applied.
  RenderSession(const EffectSource& source, const RenderSettings& settings, float sampleRate,
                bool stems);
  ~RenderSession();
  RenderSession(const RenderSession&) = delete;
  RenderSession& operator=(const RenderSession&) = delete;

  // The effect as configured (the first, when there are several).
  HostedEffect& effect() { return *effects_.front(); }
  bool stems() const { return stems_; }
  // How many sinks `run` takes: 1, or one per stem part.
  size_t outputCount() const { return stems_ ? stemParts().size() : 1; }
  const StemLevel& stemLevel() const { return stemLevel_; }

  // Throws RenderError when the effect cannot take `inputChannels` or give
  // `outputChannels`.
  void checkChannels(int inputChannels, int outputChannels) const;

  // Renders the whole input into the sinks (in stemParts() order for stems).
  RenderResult run(FrameSource& input, const std::vector<FrameSink*>& outputs, int outputChannels,
                   ProgressSink& progress);

 private:
  RenderSettings settings_;
  bool stems_;
  std::vector<std::unique_ptr<HostedEffect>> effects_;
  StemLevel stemLevel_;
};

// Interleaved samples in memory, `channels` wide.
struct InterleavedAudio {
  int channels = 0;
  std::vector<float> samples;
  int64_t frames() const {
    return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
  }
};

// The whole render in memory, sample-identical to the same render of a file.
// `outputChannels` 0 means as many as the input has.
InterleavedAudio renderInMemory(const EffectSource& source, const RenderSettings& settings,
                                const InterleavedAudio& input, float sampleRate,
                                int outputChannels = 0);
// The stems in stemParts() order: deterministic, stochastic, original.
std::vector<InterleavedAudio> renderStemsInMemory(const EffectSource& source,
                                                  const RenderSettings& settings,
                                                  const InterleavedAudio& input, float sampleRate,
                                                  int outputChannels = 0);
