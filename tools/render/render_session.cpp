/*
 * Builds and runs the effects that one render needs, on top of the block-by-block lane renderer. A
 * session applies the user's preset and parameter requests to each effect it creates; for stems it
 * first asks one effect for a one-pass part render and otherwise makes one effect per part, each
 * set to its part's gains. run() checks channels, starts the effects, pairs each effect or part
 * lane with a sink and renders, then stops them. The in-memory entry points wrap a buffer as a
 * FrameSource and collect each output in a buffer through a FrameSink.
 */
#include "tools/render/render_session.h"

#include <cmath>
#include <cstring>

#include "params/presets.h"
#include "tools/render/render_error.h"

namespace {

// The stem parts, in output order: each sets one of the three gains to 1 and the other two to 0,
// so the three outputs hold one part each.
constexpr StemPart kStemParts[] = {
    {"deterministic", 0.0f, 1.0f, 0.0f},
    {"stochastic", 0.0f, 0.0f, 1.0f},
    {"original", 1.0f, 0.0f, 0.0f},
};

// What each overlap mode does to the level: periodic Hann windows summed at
// a hop of N/2 or N/4 add up to 1 or 2 (input or output window alone) and
// their squares to 1.5 at N/4; at N/2 the squares swing between 0.5 and 1
// (mean 0.75, a 6 dB ripple at the frame rate).
struct OverlapGain {
  const char* text;
  float gain;
  double rippleDecibels;
};
// Matched against the plug-in's trimmed overlap text; e.g. "(4) both" sums to 1.5, so its stems
// are scaled by 1/1.5, about 0.667, to stay at the input's level.
constexpr OverlapGain kOverlapGains[] = {
    {"off", 1.0f, 0.0},    {"(2) ip", 1.0f, 0.0}, {"(2) op", 1.0f, 0.0},
    {"(2) both", 0.75f, 6.0206}, {"(4) ip", 2.0f, 0.0}, {"(4) op", 2.0f, 0.0},
    {"(4) both", 1.5f, 0.0},
};

// Turns findParameter's generic failure into one that says --stems is what needs the parameter.
int32_t gainIndex(const HostedEffect& effect, const char* name) {
  try {
    return findParameter(effect, name);
  } catch (const RenderError&) {
    throw RenderError(std::string("--stems needs a plug-in with a parameter named \"") + name +
                      "\"; this one has none");
  }
}

// The names of every preset suited to this frame size, comma-separated, for error messages; empty
// when none suits.
std::string presetNamesFor(int32_t frameSize) {
  std::string names;
  for (const presets::Preset& preset : presets::allPresets())
    if (presets::suitsFrameSize(preset, frameSize))
      names += (names.empty() ? "" : ", ") + std::string(preset.name);
  return names;
}

// A frame size of 0 means the effect is not one the presets are written for; that is checked
// first, so a known preset name is still refused on a foreign plug-in.
void applyPreset(HostedEffect& effect, const std::string& name) {
  const int32_t frameSize = presets::frameSizeOfEffectId(effect.effectId());
  if (frameSize == 0)
    throw RenderError("preset '" + name + "' is Tovrask's; the plug-in '" + effect.name() +
                      "' is another effect");
  const presets::Preset* preset = presets::findPreset(name);
  if (preset == nullptr)
    throw RenderError("unknown preset '" + name + "'; for this library: " +
                      presetNamesFor(frameSize) + " (see --list-presets)");
  if (!presets::suitsFrameSize(*preset, frameSize))
    throw RenderError("preset '" + name + "' is not made for " + std::to_string(frameSize) +
                      "-sample frames; for this library: " + presetNamesFor(frameSize));
  // Settings are applied in the preset's order, before any parameter requests, so those requests
  // override the preset.
  for (const presets::PresetSetting& setting : preset->settings)
    effect.setParameter(setting.index, setting.value);
}

// Output frames, not bytes, in memory.
class MemorySource : public FrameSource {
 public:
  explicit MemorySource(const InterleavedAudio& audio) : audio_(audio) {}
  int channels() const override { return audio_.channels; }
  int64_t knownFrames() const override { return audio_.frames(); }
  // Copies at most the frames still unread and returns 0 once the position reaches the end, which
  // ends the render's read loop.
  int64_t read(float* interleaved, int64_t frames) override {
    const int64_t count = std::min(frames, audio_.frames() - position_);
    if (count <= 0) return 0;
    const size_t width = static_cast<size_t>(audio_.channels);
    std::memcpy(interleaved, audio_.samples.data() + static_cast<size_t>(position_) * width,
                static_cast<size_t>(count) * width * sizeof(float));
    position_ += count;
    return count;
  }

 private:
  // A reference: the caller's buffer must outlive the source.
  const InterleavedAudio& audio_;
  int64_t position_ = 0;
};

class MemorySink : public FrameSink {
 public:
  explicit MemorySink(InterleavedAudio& audio) : audio_(audio) {}
  // Appends `frames` whole frames; the sink's channel count must match the frames' width.
  void write(const float* interleaved, int64_t frames) override {
    audio_.samples.insert(audio_.samples.end(), interleaved,
                          interleaved + frames * static_cast<int64_t>(audio_.channels));
  }

 private:
  InterleavedAudio& audio_;
};

// Shared body of the two in-memory renders; `stems` chooses one output or one per stem part.
std::vector<InterleavedAudio> renderBuffers(const EffectSource& source,
                                            const RenderSettings& settings,
                                            const InterleavedAudio& input, float sampleRate,
                                            int outputChannels, bool stems) {
  if (input.channels < 1) throw RenderError("the input has no channels");
  if (input.samples.size() % static_cast<size_t>(input.channels) != 0)
    throw RenderError("the input's sample count is not a whole number of frames");
  if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
    throw RenderError("the sample rate must be a positive number");
  // A non-positive `outputChannels` keeps the input's channel count.
  const int channels = outputChannels > 0 ? outputChannels : input.channels;
  RenderSession session(source, settings, sampleRate, stems);
  session.checkChannels(input.channels, channels);
  std::vector<InterleavedAudio> outputs(session.outputCount());
  // Each MemorySink holds a reference into `outputs`, which is never resized after this, and the
  // sink pointers are taken only once every sink exists.
  std::vector<MemorySink> sinks;
  sinks.reserve(outputs.size());
  std::vector<FrameSink*> sinkPointers;
  for (InterleavedAudio& output : outputs) {
    output.channels = channels;
    // Reserves the input's length plus the tail per channel, the number of frames the render
    // writes when the input's length is known.
    output.samples.reserve(static_cast<size_t>(input.frames() + settings.tailFrames) *
                           static_cast<size_t>(channels));
    sinks.emplace_back(output);
  }
  for (MemorySink& sink : sinks) sinkPointers.push_back(&sink);
  MemorySource reader(input);
  // Never mode keeps an in-memory render from drawing a progress bar.
  ProgressBar quiet(stderr, ProgressBar::Mode::Never, false, sampleRate);
  session.run(reader, sinkPointers, channels, quiet);
  return outputs;
}

}  // namespace

std::span<const StemPart> stemParts() { return kStemParts; }

// Preset first, then the individual parameter requests, so a request wins over the preset's value
// for the same parameter.
void applyRenderSettings(HostedEffect& effect, const RenderSettings& settings) {
  if (settings.preset) applyPreset(effect, *settings.preset);
  applyParameterRequests(effect, settings.parameters);
}

// A plug-in the presets do not know returns the default level; so does an overlap text found in no
// table entry.
StemLevel stemLevelOf(const HostedEffect& effect) {
  StemLevel level;
  if (presets::frameSizeOfEffectId(effect.effectId()) == 0) return level;
  level.overlapText = trimText(effect.parameterText(presets::kOverlap));
  // A match sets the stem scale to the inverse of the overlap's summed gain, and marks a ripple
  // only for the mode with a nonzero ripple.
  for (const OverlapGain& mode : kOverlapGains)
    if (level.overlapText == mode.text) {
      level.scale = 1.0f / mode.gain;
      level.ripples = mode.rippleDecibels > 0.0;
      level.rippleDecibels = mode.rippleDecibels;
    }
  return level;
}

RenderSession::RenderSession(const EffectSource& source, const RenderSettings& settings,
                             float sampleRate, bool stems)
    : settings_(settings), stems_(stems) {
  // Stems come from one pass of one effect when it offers that (Tovrask
  // decomposes each frame once and mixes it once per part); any other effect
  // runs once per part, side by side over one reading of the input, each with
  // the user's settings and then its part's gains.
  const size_t count = stems ? stemParts().size() : 1;
  // The effect is configured before the offer; when refused it is discarded here and per-part
  // effects are built below.
  if (stems) {
    auto effect = std::make_unique<HostedEffect>(source, sampleRate, settings.blockSize);
    applyRenderSettings(*effect, settings);
    if (effect->offerPartLanes(static_cast<int32_t>(count))) {
      stemLevel_ = stemLevelOf(*effect);
      effects_.push_back(std::move(effect));
      return;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    auto effect = std::make_unique<HostedEffect>(source, sampleRate, settings.blockSize);
    applyRenderSettings(*effect, settings);
    // Each per-part effect gets the user's settings, then its part's three gains, which fails for
    // a plug-in lacking any of those parameters.
    if (stems) {
      const StemPart& part = stemParts()[i];
      effect->setParameter(gainIndex(*effect, "Original"), part.original);
      effect->setParameter(gainIndex(*effect, "Deterministic"), part.deterministic);
      effect->setParameter(gainIndex(*effect, "Stochastic"), part.stochastic);
    }
    effects_.push_back(std::move(effect));
  }
  if (stems) stemLevel_ = stemLevelOf(*effects_.front());
}

RenderSession::~RenderSession() = default;

// Only the first effect is checked; every effect of a session is created from the same source.
void RenderSession::checkChannels(int inputChannels, int outputChannels) const {
  const HostedEffect& first = *effects_.front();
  if (first.inputCount() < 1) throw RenderError("the plug-in takes no audio input");
  // A mono input is allowed whatever the input count, since the renderer feeds it to every input;
  // e.g. stereo into a one-input plug-in fails, mono into a two-input one does not.
  if (inputChannels > 1 && inputChannels > first.inputCount())
    throw RenderError("the input has " + std::to_string(inputChannels) +
                      " channels; the plug-in takes " + std::to_string(first.inputCount()));
  if (outputChannels > first.outputCount())
    throw RenderError("the plug-in has " + std::to_string(first.outputCount()) + " output" +
                      (first.outputCount() == 1 ? "" : "s") + "; cannot write " +
                      std::to_string(outputChannels) + " channels (see --channels)");
}

RenderResult RenderSession::run(FrameSource& input, const std::vector<FrameSink*>& outputs,
                                int outputChannels, ProgressSink& progress) {
  // One sink per output is required, matched to outputs by index.
  if (outputs.size() != outputCount())
    throw RenderError("internal: " + std::to_string(outputCount()) + " outputs expected");
  checkChannels(input.channels(), outputChannels);
  RenderPlan plan;
  plan.blockSize = settings_.blockSize;
  plan.compensateLatency = settings_.compensateLatency;
  plan.prerollFrames = settings_.prerollFrames;
  plan.tailFrames = settings_.tailFrames;
  plan.outputChannels = outputChannels;

  std::vector<RenderLane> lanes;
  const float scale = stems_ ? stemLevel_.scale : 1.0f;
  // Effects are started here, for each run, and stopped after the render returns.
  for (auto& effect : effects_) effect->start();
  // A one-pass render makes one lane per output, all on the first effect with part lanes 0, 1, 2
  // in order, as renderLanes requires lane 0 to come first.
  if (effects_.front()->partLaneCount() > 0) {
    for (size_t i = 0; i < outputs.size(); ++i) {
      const StemPart& part = stemParts()[i];
      lanes.push_back(RenderLane{effects_.front().get(), outputs[i], scale,
                                 static_cast<int32_t>(i),
                                 {part.original, part.deterministic, part.stochastic}});
    }
  } else {
    // Otherwise each effect (one, or one per part) is its own lane; for stems every lane shares
    // the same level scale.
    for (size_t i = 0; i < effects_.size(); ++i)
      lanes.push_back(RenderLane{effects_[i].get(), outputs[i], scale});
  }
  const RenderResult result = renderLanes(input, lanes, plan, progress);
  for (auto& effect : effects_) effect->stop();
  return result;
}

InterleavedAudio renderInMemory(const EffectSource& source, const RenderSettings& settings,
                                const InterleavedAudio& input, float sampleRate,
                                int outputChannels) {
  // A non-stem render has exactly one output, taken out of the vector.
  return std::move(renderBuffers(source, settings, input, sampleRate, outputChannels, false).front());
}

std::vector<InterleavedAudio> renderStemsInMemory(const EffectSource& source,
                                                  const RenderSettings& settings,
                                                  const InterleavedAudio& input, float sampleRate,
                                                  int outputChannels) {
  return renderBuffers(source, settings, input, sampleRate, outputChannels, true);
}
