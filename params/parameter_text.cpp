#include "engine/decompose_effect.h"

void DecomposeEffect::copyParameterLabel(int32_t, char*) {}
void DecomposeEffect::copyParameterText(int32_t, char*) {}
void DecomposeEffect::copyParameterName(int32_t, char*) {}
void DecomposeEffect::formatRatio(char*) {}
void DecomposeEffect::formatOnOff(char*, float) {}
