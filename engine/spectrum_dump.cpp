/*
 * Holds DecomposeEffect's idle handler, which does no work and always answers 1.
 */
#include "engine/decompose_effect.h"

int32_t DecomposeEffect::onIdle() { return 1; }
