/*
 * Builds hosted copies of the built-in engine, each set up from a preset, parameter requests and
 * optionally one stem's gains, and streams planar arrays through several of them together.
 * makeEffect applies the preset first, then the requests, then the stem gains, so each later step
 * can overwrite the earlier ones. renderInMemory feeds every effect the same input block by block,
 * keeps streaming past the end by the longest latency, and copies each effect's output, shifted
 * back by its own latency, into its rows with non-finite samples replaced by 0.
 */
#include "python/src/stem_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/effect_factory.h"
#include "params/presets.h"
#include "tools/render/render_error.h"

// Each stem passes one part at full gain and mutes the other two.
const StemGains kStemGains[kStemCount] = {
    {"deterministic", 0.0f, 1.0f, 0.0f},
    {"stochastic", 0.0f, 0.0f, 1.0f},
    {"original", 1.0f, 0.0f, 0.0f},
};

int32_t engineFrameSize() { return TOVRASK_FRAME_SIZE; }

EffectSource builtInEngine() {
  const std::string name = "Tovrask-" + std::to_string(TOVRASK_FRAME_SIZE);
  return EffectSource{&createEffectRecord, name + " (built in)", name};
}

void applyPreset(HostedEffect& effect, const std::string& name) {
  const presets::Preset* preset = presets::findPreset(name);
  if (preset == nullptr) throw RenderError("unknown preset '" + name + "'");
  // A preset made only for 1024 in a 4096 build raises "made for frame size 1024, not 4096";
  // several sizes are joined with " or ".
  if (!presets::suitsFrameSize(*preset, TOVRASK_FRAME_SIZE)) {
    std::string sizes;
    for (int32_t size : preset->frameSizes) sizes += (sizes.empty() ? "" : " or ") + std::to_string(size);
    throw RenderError("preset '" + name + "' is made for frame size " + sizes + ", not " +
                      std::to_string(TOVRASK_FRAME_SIZE));
  }
  for (const presets::PresetSetting& setting : preset->settings)
    effect.setParameter(setting.index, setting.value);
}

namespace {

int32_t gainIndex(const HostedEffect& effect, const char* name) { return findParameter(effect, name); }

}  // namespace

std::unique_ptr<HostedEffect> makeEffect(const EffectSettings& settings, const StemGains* stem) {
  auto effect = std::make_unique<HostedEffect>(builtInEngine(), settings.sampleRate, settings.blockSize);
  if (settings.preset) applyPreset(*effect, *settings.preset);
  applyParameterRequests(*effect, settings.requests);
  // The gains are set after the requests, so they win over any request for the same parameters.
  if (stem != nullptr) {
    effect->setParameter(gainIndex(*effect, "Original"), stem->original);
    effect->setParameter(gainIndex(*effect, "Deterministic"), stem->deterministic);
    effect->setParameter(gainIndex(*effect, "Stochastic"), stem->stochastic);
  }
  return effect;
}

int64_t renderInMemory(const std::vector<HostedEffect*>& effects, const float* const* input,
                       int channels, int64_t frames, const std::vector<float* const*>& outputs) {
  if (effects.empty()) return 0;
  // The block size comes from the first effect, so every effect is expected to share it.
  const int32_t block = effects.front()->blockSize();
  struct Lane {
    HostedEffect* effect;
    float* const* output;
    int64_t firstKept;
    std::vector<float> storage;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
  };
  std::vector<Lane> lanes;
  int64_t longestLatency = 0;
  for (size_t i = 0; i < effects.size(); ++i) {
    HostedEffect* effect = effects[i];
    const int32_t ins = std::max(effect->inputCount(), 1);
    const int32_t outs = std::max(effect->outputCount(), 1);
    // firstKept starts at the latency: that many leading output frames are delay and are skipped.
    Lane lane{effect, outputs[i], effect->latency(), {}, {}, {}};
    lane.storage.assign(static_cast<size_t>(ins + outs) * static_cast<size_t>(block), 0.0f);
    for (int32_t c = 0; c < ins + outs; ++c) {
      float* row = lane.storage.data() + static_cast<size_t>(c) * static_cast<size_t>(block);
      (c < ins ? lane.inputs : lane.outputs).push_back(row);
    }
    longestLatency = std::max(longestLatency, lane.firstKept);
    lanes.push_back(std::move(lane));
  }
  // With 1000 frames and latencies 0 and 256, 1256 frames are streamed; the inputs hear silence
  // after frame 1000.
  const int64_t total = longestLatency + frames;
  int64_t nonFinite = 0;
  for (int64_t streamed = 0; streamed < total;) {
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(block, total - streamed));
    // For a block of 512 at streamed 768 with 1000 frames, 232 are real input and the rest of the
    // row is zeroed.
    const int64_t available = std::clamp<int64_t>(frames - streamed, 0, count);
    for (Lane& lane : lanes) {
      // A mono input feeds every input; otherwise channel c feeds input c and
      // inputs beyond the audio's channels hear silence.
      for (size_t c = 0; c < lane.inputs.size(); ++c) {
        float* row = lane.inputs[c];
        const int source = channels == 1 ? 0 : static_cast<int>(c);
        if (source < channels && available > 0)
          std::memcpy(row, input[source] + streamed, static_cast<size_t>(available) * sizeof(float));
        // When the input has no matching channel, the whole row is zeroed.
        std::fill(row + (source < channels ? available : 0), row + count, 0.0f);
      }
      lane.effect->process(lane.inputs.data(), lane.outputs.data(), count);

      // Output frame f lands at f minus firstKept: with latency 256 the first block of 512 keeps
      // frames 256 to 511 as target 0 to 255.
      const int64_t from = std::max(streamed, lane.firstKept);
      const int64_t to = std::min(streamed + count, lane.firstKept + frames);
      for (int c = 0; c < channels && from < to; ++c) {
        const float* produced = lane.outputs[static_cast<size_t>(c)] + (from - streamed);
        float* target = lane.output[c] + (from - lane.firstKept);
        for (int64_t i = 0; i < to - from; ++i) {
          const float sample = produced[i];
          const bool finite = std::isfinite(sample);
          nonFinite += finite ? 0 : 1;
          target[i] = finite ? sample : 0.0f;
        }
      }
    }
    streamed += count;
  }
  // The count covers every lane and channel together.
  return nonFinite;
}
