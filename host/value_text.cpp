#include "host/effect_base.h"

void EffectBase::formatDecibels(float, char* text) { if (text) text[0] = '\0'; }
void EffectBase::formatHertz(float, char* text) { if (text) text[0] = '\0'; }
void EffectBase::formatMilliseconds(float, char* text) { if (text) text[0] = '\0'; }
void EffectBase::formatFloat(float, char* text) { if (text) text[0] = '\0'; }
void EffectBase::formatInteger(int32_t, char* text) { if (text) text[0] = '\0'; }
