// Runs one input through one or more effects, block by block, each effect's
// output going to its own sink, lined up with the input when asked.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/render/hosted_effect.h"
#include "tools/render/progress_bar.h"

// Interleaved frames in: a sound file, a pipe or a buffer in memory.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int channels() const = 0;
  // The length when known before reading; negative for a stream whose end
  // shows only when its data stops.
  virtual int64_t knownFrames() const = 0;
  // Reads up to `frames` interleaved frames; answers how many (0 at the end).
  virtual int64_t read(float* interleaved, int64_t frames) = 0;
};

// Interleaved frames out.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void write(const float* interleaved, int64_t frames) = 0;
};

struct RenderLane {
  HostedEffect* effect;
  FrameSink* output;
  // Each output sample is multiplied by this (stems at the input's level);
  // exactly 1 leaves the effect's samples untouched.
  float outputScale = 1.0f;
  // Lanes that name the same effect and a part lane each (0, 1, ... in order,
  // the effect having agreed to that many: HostedEffect::offerPartLanes) are
  // rendered by one pass of that effect, lane i at gains `partGains`. -1: the
  // lane runs the effect's own process entry.
  int32_t partLane = -1;
  part_lanes::LaneGains partGains{};
};

struct RenderPlan {
  int32_t blockSize = 1024;
  // Drop the first `latency` output frames and run as many frames of silence
  // after the input, so that output frame i answers input frame i.
  bool compensateLatency = true;
  // Silence run through the effects before the input; its output is dropped.
  int64_t prerollFrames = 0;
  // Output frames written beyond the input's length.
  int64_t tailFrames = 0;
  // Output channels: the effect's first `outputChannels` outputs.
  int outputChannels = 2;
};

// What one output received.
struct OutputStats {
  int64_t nonFiniteSamples = 0;  // written as 0
  // Samples beyond full scale (|x| > 1), which an integer output clips, and
  // the largest magnitude written.
  int64_t samplesOverFullScale = 0;
  float peak = 0.0f;
};

struct RenderResult {
  int64_t framesWritten = 0;
  int64_t nonFiniteSamples = 0;  // over every output
  std::vector<OutputStats> outputs;  // one per lane, in lane order
};

// The effects must be started. Throws RenderError when a file fails or the
// user interrupts.
RenderResult renderLanes(FrameSource& input, const std::vector<RenderLane>& lanes,
                         const RenderPlan& plan, ProgressSink& progress);
