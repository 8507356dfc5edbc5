#include "tools/render/render_job.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/render/audio_files.h"
#include "tools/render/render_error.h"

namespace {

// Planar buffers of the shape an effect's process entry takes.
struct ChannelBuffers {
  ChannelBuffers(int channels, int32_t frames)
      : storage(static_cast<size_t>(std::max(channels, 1)) * static_cast<size_t>(frames), 0.0f),
        pointers(static_cast<size_t>(std::max(channels, 1))) {
    for (size_t c = 0; c < pointers.size(); ++c) pointers[c] = storage.data() + c * static_cast<size_t>(frames);
  }
  std::vector<float> storage;
  std::vector<float*> pointers;
};

struct LaneState {
  RenderLane lane;
  ChannelBuffers inputs;
  ChannelBuffers outputs;
  int64_t firstKept;  // stream frame that becomes output frame 0
  // For a part lane 0: the output channels and gains of every lane of its pass.
  std::vector<float**> passOutputs;
  std::vector<part_lanes::LaneGains> passGains;
};

constexpr int64_t kUnknown = std::numeric_limits<int64_t>::max();

}  // namespace

RenderResult renderLanes(FrameSource& input, const std::vector<RenderLane>& lanes,
                         const RenderPlan& plan, ProgressSink& progress) {
  const int32_t block = plan.blockSize;
  const int fileChannels = input.channels();
  // A stream's length is learnt when its data stops; until then the render
  // runs on. A stated length is trusted only as far as the data goes too.
  const int64_t statedFrames = input.knownFrames();
  int64_t inputFrames = statedFrames >= 0 ? statedFrames : kUnknown;

  std::vector<LaneState> states;
  int64_t longestLatency = 0;
  for (const RenderLane& lane : lanes) {
    const int64_t latency = plan.compensateLatency ? lane.effect->latency() : 0;
    longestLatency = std::max(longestLatency, latency);
    states.push_back(LaneState{lane, ChannelBuffers(lane.effect->inputCount(), block),
                               ChannelBuffers(lane.effect->outputCount(), block),
                               plan.prerollFrames + latency, {}, {}});
  }
  for (LaneState& first : states) {
    if (first.lane.partLane != 0) continue;
    for (LaneState& other : states) {
      if (other.lane.effect != first.lane.effect || other.lane.partLane < 0) continue;
      // Lane 0 runs the pass, so it must come first.
      if (&other < &first) throw RenderError("internal: a part lane comes before lane 0");
      const auto index = static_cast<size_t>(other.lane.partLane);
      if (first.passOutputs.size() <= index) {
        first.passOutputs.resize(index + 1, nullptr);
        first.passGains.resize(index + 1);
      }
      first.passOutputs[index] = other.outputs.pointers.data();
      first.passGains[index] = other.lane.partGains;
    }
    if (static_cast<int32_t>(first.passOutputs.size()) != first.lane.effect->partLaneCount() ||
        std::find(first.passOutputs.begin(), first.passOutputs.end(), nullptr) !=
            first.passOutputs.end())
      throw RenderError("internal: the part lanes of an effect do not match its pass");
  }
  auto totalOf = [&](int64_t frames) {
    return frames == kUnknown ? kUnknown
                              : plan.prerollFrames + longestLatency + frames + plan.tailFrames;
  };

  std::vector<float> fileBlock(static_cast<size_t>(block) * static_cast<size_t>(fileChannels));
  std::vector<float> written(static_cast<size_t>(block) * static_cast<size_t>(plan.outputChannels));
  RenderResult result;
  result.outputs.resize(lanes.size());
  bool inputEnded = false;

  for (int64_t streamed = 0; streamed < totalOf(inputFrames);) {
    if (interruptRequested()) throw RenderError("interrupted; no output was written");
    const int32_t frames =
        static_cast<int32_t>(std::min<int64_t>(block, totalOf(inputFrames) - streamed));

    // This block of the stream: silence before and after the input.
    std::fill(fileBlock.begin(), fileBlock.end(), 0.0f);
    const int64_t inputStart = streamed - plan.prerollFrames;
    if (!inputEnded && inputStart + frames > 0) {
      const int64_t skip = std::max<int64_t>(0, -inputStart);
      const int64_t wantedNow = std::min<int64_t>(frames - skip, inputFrames - (inputStart + skip));
      int64_t got = 0;
      // A pipe may deliver less than asked before its end: read until the
      // block is full or the data stops.
      while (got < wantedNow) {
        const int64_t more = input.read(fileBlock.data() + (skip + got) * fileChannels, wantedNow - got);
        if (more <= 0) break;
        got += more;
      }
      if (got < wantedNow || inputStart + skip + got == inputFrames) {
        inputEnded = true;
        inputFrames = inputStart + skip + got;
      }
    }
    const int64_t total = totalOf(inputFrames);
    const int32_t used = static_cast<int32_t>(std::min<int64_t>(frames, total - streamed));
    if (used <= 0) break;
    const int64_t wanted = inputFrames == kUnknown ? kUnknown : inputFrames + plan.tailFrames;

    for (size_t laneIndex = 0; laneIndex < states.size(); ++laneIndex) {
      LaneState& state = states[laneIndex];
      OutputStats& stats = result.outputs[laneIndex];
      HostedEffect& effect = *state.lane.effect;
      // The other lanes of a one-pass render get their samples with lane 0's.
      if (state.lane.partLane <= 0) {
        // A mono file feeds every input; otherwise channel c feeds input c and
        // inputs beyond the file's channels hear silence.
        for (int c = 0; c < effect.inputCount(); ++c) {
          float* channel = state.inputs.pointers[static_cast<size_t>(c)];
          const int source = fileChannels == 1 ? 0 : c;
          if (source >= fileChannels) {
            std::fill(channel, channel + used, 0.0f);
            continue;
          }
          for (int32_t i = 0; i < used; ++i)
            channel[i] = fileBlock[static_cast<size_t>(i) * static_cast<size_t>(fileChannels) +
                                   static_cast<size_t>(source)];
        }
        if (state.lane.partLane == 0)
          effect.processPartLanes(state.inputs.pointers.data(), state.passOutputs.data(),
                                  state.passGains.data(), used);
        else
          effect.process(state.inputs.pointers.data(), state.outputs.pointers.data(), used);
      }

      // The part of this block that lands in the output.
      const int64_t from = std::max<int64_t>(streamed, state.firstKept);
      const int64_t to = wanted == kUnknown ? streamed + used
                                            : std::min<int64_t>(streamed + used, state.firstKept + wanted);
      if (from >= to) continue;
      const int64_t count = to - from;
      const float scale = state.lane.outputScale;
      for (int64_t i = 0; i < count; ++i) {
        const size_t sourceFrame = static_cast<size_t>(from - streamed + i);
        for (int c = 0; c < plan.outputChannels; ++c) {
          float sample = state.outputs.pointers[static_cast<size_t>(c)][sourceFrame];
          if (scale != 1.0f) sample *= scale;
          if (!std::isfinite(sample)) {
            sample = 0.0f;
            ++stats.nonFiniteSamples;
            ++result.nonFiniteSamples;
          }
          const float magnitude = std::fabs(sample);
          if (magnitude > 1.0f) ++stats.samplesOverFullScale;
          stats.peak = std::max(stats.peak, magnitude);
          written[static_cast<size_t>(i) * static_cast<size_t>(plan.outputChannels) +
                  static_cast<size_t>(c)] = sample;
        }
      }
      state.lane.output->write(written.data(), count);
    }
    streamed += used;
    progress.update(streamed, total == kUnknown ? 0 : total);
  }
  progress.finish();
  result.framesWritten = inputFrames == kUnknown ? 0 : inputFrames + plan.tailFrames;
  return result;
}
