// The coefficient rules as the effect's own operations, one value at a time at
// the current shape (the rules themselves: coefficient_rules.h; the methods apply
// them to whole frames through frame_steps::shapeParts).
#include "engine/coefficient_rules.h"
#include "engine/decompose_effect.h"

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
