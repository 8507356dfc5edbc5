/*
 * Makes the one effect for a host. The version request goes out first with a null record, since
 * none exists yet, and an answer of 0 means no effect is made.
 */
#include "host/effect_factory.h"

#include <new>

#include "host/opcodes.h"

EffectRecord* createEffectRecord(HostCallback callback) {
  if (callback == nullptr) return nullptr;  // nobody to answer the version request
  if (callback(nullptr, host_opcode::kVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  try {
    return createEffect(callback)->effectRecord();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
