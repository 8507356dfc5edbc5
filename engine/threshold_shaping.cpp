// A frame's level for the thresholds that follow it, and the coefficient rules as
// the effect's own operations (the rules themselves: coefficient_rules.h).
#include "engine/coefficient_rules.h"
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

float DecomposeEffect::shapeBelowThreshold(float c, float threshold) {
  return coefficient_rules::shapeBelow(c, threshold, thresholdShape);
}

float DecomposeEffect::shapeAboveThreshold(float c, float threshold) {
  return coefficient_rules::shapeAbove(c, threshold, thresholdShape);
}

float DecomposeEffect::shrinkCoefficient(float c, float threshold) {
  return coefficient_rules::shrink(c, threshold);
}

float DecomposeEffect::expandCoefficient(float c, float threshold, float limit) {
  return coefficient_rules::expand(c, threshold, limit);
}
