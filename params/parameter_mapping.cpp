#include "engine/decompose_effect.h"

void DecomposeEffect::setParameterValue(int32_t, float) {}
float DecomposeEffect::getParameterValue(int32_t) { return 0.0f; }
float DecomposeEffect::mapScale(float v) { return v; }
float DecomposeEffect::mapThreshold(float v) { return v; }
float DecomposeEffect::mapRatio(float v) { return v; }
float DecomposeEffect::mapThresholdMultiplier(float v) { return v; }
