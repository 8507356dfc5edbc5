#include "engine/decompose_effect.h"

void DecomposeEffect::decomposeFourier(float*) {}
