// Creation of the library's one effect class, as the exported entry does it.
#pragma once

#include "host/effect_record.h"

// Asks the host for its interface version and, when it answers, constructs one
// effect and returns its record; null when no effect was made.
EffectRecord* createEffectRecord(HostCallback callback);
