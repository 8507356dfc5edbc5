// Creation of the library's one effect class, as the exported entry does it.
//
// The host layer knows no effect class: the effect library that links it
// defines createEffect (the engine does, for DecomposeEffect), and everything
// the entry promises around it (the host's version handshake, no effect without
// a host, no exception crossing into the host) lives here once.
#pragma once

#include "host/effect_base.h"
#include "host/effect_record.h"

// Constructs the library's effect for this host; throws std::bad_alloc when its
// buffers cannot be had. Defined by the effect library, not by the host layer.
EffectBase* createEffect(HostCallback callback);

// Asks the host for its interface version and, when it answers, constructs one
// effect and returns its record; null when no effect was made.
EffectRecord* createEffectRecord(HostCallback callback);
