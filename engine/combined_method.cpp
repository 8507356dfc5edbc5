#include "engine/decompose_effect.h"

void DecomposeEffect::decomposeCombined(float*, float*) {}
void DecomposeEffect::pickPeaks(float*, const float*, float*, float*) {}
float DecomposeEffect::estimateFrequency(float*, const float*, int32_t) { return 0.0f; }
float DecomposeEffect::peakAmplitude(float, const float*, int32_t) { return 0.0f; }
float DecomposeEffect::lobeAmplitude(float, float, int32_t) { return 0.0f; }
float DecomposeEffect::hannLobe(float) const { return 1.0f; }
