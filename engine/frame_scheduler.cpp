#include "engine/decompose_effect.h"

void DecomposeEffect::processAccumulating(float**, float**, int32_t) {}
void DecomposeEffect::processBlock(float**, float**, int32_t) {}
