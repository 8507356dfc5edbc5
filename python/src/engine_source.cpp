/*
 * Supplies the engine built into this module as an effect source named after its frame size, and
 * adapts planar channel rows to the interleaved read and write calls of the render loop, each
 * adapter keeping a position that advances across calls.
 */
#include "python/src/engine_source.h"

#include <algorithm>
#include <string>

#include "host/effect_factory.h"

int32_t engineFrameSize() { return TOVRASK_FRAME_SIZE; }

EffectSource builtInEngine() {
  const std::string name = "Tovrask-" + std::to_string(TOVRASK_FRAME_SIZE);
  return EffectSource{&createEffectRecord, name + " (built in)", name};
}

int64_t PlanarSource::read(float* interleaved, int64_t frames) {
  // Only the frames left are read: 100 frames at position 90 with a request of 64 give 10, and a
  // read at the end gives 0.
  const int64_t count = std::clamp<int64_t>(frames_ - position_, 0, frames);
  const size_t width = rows_.size();
  for (size_t c = 0; c < width; ++c) {
    const float* row = rows_[c] + position_;
    for (int64_t i = 0; i < count; ++i) interleaved[static_cast<size_t>(i) * width + c] = row[i];
  }
  position_ += count;
  return count;
}

void PlanarSink::write(const float* interleaved, int64_t frames) {
  // Frames beyond the capacity are dropped, so the position never passes it.
  const int64_t count = std::clamp<int64_t>(capacity_ - position_, 0, frames);
  const size_t width = rows_.size();
  for (size_t c = 0; c < width; ++c) {
    float* row = rows_[c] + position_;
    for (int64_t i = 0; i < count; ++i) row[i] = interleaved[static_cast<size_t>(i) * width + c];
  }
  position_ += count;
}
