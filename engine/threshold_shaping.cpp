// What becomes of a transform value on the wrong side of its threshold.
//
// Every intermediate result is a float expression of its own, so each product
// and difference is rounded to 32 bits exactly where the rules round it; the
// build forbids contraction into fused multiply-adds, which would round once.
#include "engine/decompose_effect.h"

DecomposeEffect::FrameLevel DecomposeEffect::senseFrameLevel(const float* frame, float d,
                                                             float scale) {
  nspsbAbs2(frame, absBuffer, FrameSize);
  const float mean = nspsMean(absBuffer, FrameSize);
  const float e = (mean * d) * scale;
  // e / d is the mean times the scale; with d = 0 that quotient is 0 / 0, so the
  // S threshold takes the value it has for any other d instead.
  return {e, d == 0.0f ? mean * scale : e / d};
}

#include <cmath>

// A value lying T - |c| below the threshold ends up s times as far below it,
// never past zero and never with its sign changed.
float DecomposeEffect::shapeBelowThreshold(float c, float threshold) {
  const float s = thresholdShape;
  if (c >= 0.0f) {
    const float scaled = (threshold - c) * s;
    const float r = threshold - scaled;
    return r < 0.0f ? 0.0f : r;
  }
  const float scaled = (c + threshold) * s;
  const float r = scaled - threshold;
  return r >= 0.0f ? 0.0f : r;
}

// A value lying |c| - T above the threshold is mirrored to s times as far below
// it, again never past zero and never with its sign changed.
float DecomposeEffect::shapeAboveThreshold(float c, float threshold) {
  const float s = thresholdShape;
  if (c >= 0.0f) {
    const float scaled = (c - threshold) * s;
    const float r = threshold - scaled;
    return r < 0.0f ? 0.0f : r;
  }
  const float scaled = (-threshold - c) * s;
  const float r = scaled - threshold;
  return r >= 0.0f ? 0.0f : r;
}
