// The library's only export. Hosts look the entry up by the name `main`; the
// assembler label gives a C function that name without clashing with C++ rules.
#include "host/effect_factory.h"

extern "C" __attribute__((visibility("default"))) EffectRecord* tovraskPluginMain(
    HostCallback callback) __asm__("main");

extern "C" EffectRecord* tovraskPluginMain(HostCallback callback) {
  return createEffectRecord(callback);
}
