// The engine linked into this module as a source of effects for the render
// tool's hosting code: tovrask-render finds the same entry in a library with
// dlopen; here it is called directly, and everything after it (host object,
// settings, presets, stems, latency compensation) is the tool's own code.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/render/hosted_effect.h"
#include "tools/render/render_job.h"

int32_t engineFrameSize();
EffectSource builtInEngine();

// Planar rows of a (channels, frames) array as the interleaved frames the
// render loop reads, block by block (no copy of the whole array).
class PlanarSource : public FrameSource {
 public:
  PlanarSource(std::vector<const float*> rows, int64_t frames)
      : rows_(std::move(rows)), frames_(frames) {}
  int channels() const override { return static_cast<int>(rows_.size()); }
  int64_t knownFrames() const override { return frames_; }
  int64_t read(float* interleaved, int64_t frames) override;

 private:
  std::vector<const float*> rows_;
  int64_t frames_;
  int64_t position_ = 0;
};

// The render loop's interleaved frames written into planar rows.
class PlanarSink : public FrameSink {
 public:
  PlanarSink(std::vector<float*> rows, int64_t capacity)
      : rows_(std::move(rows)), capacity_(capacity) {}
  void write(const float* interleaved, int64_t frames) override;

 private:
  std::vector<float*> rows_;
  int64_t capacity_;
  int64_t position_ = 0;
};

// Frames nobody wants: a stem that is already complete.
class DiscardingSink : public FrameSink {
 public:
  void write(const float*, int64_t) override {}
};
