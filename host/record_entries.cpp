// The plain functions a host calls through the record. Each finds its object
// through the record's owner field and calls the matching virtual operation.
#include "host/effect_base.h"

namespace {

EffectBase* ownerOf(EffectRecord* record) {
  return record ? static_cast<EffectBase*>(record->owner) : nullptr;
}

}  // namespace

intptr_t recordDispatchEntry(EffectRecord* record, int32_t opcode, int32_t index, intptr_t value,
                             void* pointer, float option) {
  EffectBase* effect = ownerOf(record);
  if (effect == nullptr) return 0;
  if (opcode == 1) {
    effect->dispatch(opcode, index, value, pointer, option);
    delete effect;  // the record lived inside the object and is gone with it
    return 1;
  }
  return effect->dispatch(opcode, index, value, pointer, option);
}

void recordProcessAccumulatingEntry(EffectRecord* record, float** inputs, float** outputs,
                                    int32_t sampleCount) {
  if (EffectBase* effect = ownerOf(record)) effect->processAccumulating(inputs, outputs, sampleCount);
}

void recordParameterSetEntry(EffectRecord* record, int32_t index, float value) {
  if (EffectBase* effect = ownerOf(record)) effect->setParameterValue(index, value);
}

float recordParameterGetEntry(EffectRecord* record, int32_t index) {
  EffectBase* effect = ownerOf(record);
  return effect ? effect->getParameterValue(index) : 0.0f;
}

void recordProcessBlockEntry(EffectRecord* record, float** inputs, float** outputs,
                             int32_t sampleCount) {
  if (EffectBase* effect = ownerOf(record)) effect->processBlock(inputs, outputs, sampleCount);
}
