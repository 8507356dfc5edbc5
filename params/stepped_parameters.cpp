#include "engine/decompose_effect.h"

float DecomposeEffect::mapMethod(float v) { return v; }
float DecomposeEffect::mapWavelet(float v) { return v; }
float DecomposeEffect::mapOverlap(float v) { return v; }
float DecomposeEffect::mapParam1(float v) { return v; }
float DecomposeEffect::mapParam2(float v) { return v; }
int32_t DecomposeEffect::orderFromValue(float, int32_t) { return 1; }
int32_t DecomposeEffect::splineSecondOrder(float, int32_t) { return 1; }
float DecomposeEffect::splineSecondOrderValue(int32_t, int32_t) { return 0.0f; }
void DecomposeEffect::setupWindow(int32_t) {}
