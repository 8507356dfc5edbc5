// Runs one input through one or more effects, block by block, each effect's
// output going to its own file, lined up with the input when asked.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/render/audio_files.h"
#include "tools/render/hosted_effect.h"
#include "tools/render/progress_bar.h"

struct RenderLane {
  HostedEffect* effect;
  PendingAudioFile* output;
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

struct RenderResult {
  int64_t framesWritten = 0;
  int64_t nonFiniteSamples = 0;  // written as 0
};

// The effects must be started. Throws RenderError when a file fails or the
// user interrupts.
RenderResult renderLanes(AudioReader& input, const std::vector<RenderLane>& lanes,
                         const RenderPlan& plan, ProgressBar& progress);
