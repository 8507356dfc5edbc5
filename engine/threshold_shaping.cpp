#include "engine/decompose_effect.h"

float DecomposeEffect::shapeBelowThreshold(float c, float) { return c; }
float DecomposeEffect::shapeAboveThreshold(float c, float) { return c; }
float DecomposeEffect::shrinkCoefficient(float c, float) { return c; }
float DecomposeEffect::expandCoefficient(float c, float, float) { return c; }
