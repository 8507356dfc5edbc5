#include "engine/decompose_effect.h"

void DecomposeEffect::decomposeWavelet(float*) {}
