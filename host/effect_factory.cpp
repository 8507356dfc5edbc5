#include "host/effect_factory.h"

#include <new>

#include "engine/decompose_effect.h"

EffectRecord* createEffectRecord(HostCallback callback) {
  if (callback == nullptr) return nullptr;  // nobody to answer the version request
  if (callback(nullptr, 1, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  try {
    auto* effect = new DecomposeEffect(callback);
    return effect->effectRecord();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
