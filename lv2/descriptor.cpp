// The library's only export, `lv2_descriptor`: the one effect of this build's
// frame size, answered to index 0. The host calls the descriptor's functions
// through plain C pointers; each forwards to the instance behind the handle.
#include <lv2/core/lv2.h>

#include "lv2/plugin_instance.h"

namespace {

PluginInstance* instanceOf(LV2_Handle handle) { return static_cast<PluginInstance*>(handle); }

// The engine runs at its fixed rate whatever the host's, as the VST 2 build
// does, and needs no host feature.
LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*) {
  return PluginInstance::create().release();
}

void connectPort(LV2_Handle handle, uint32_t port, void* location) {
  if (PluginInstance* instance = instanceOf(handle)) instance->connect(port, location);
}

void activate(LV2_Handle handle) {
  if (PluginInstance* instance = instanceOf(handle)) instance->activate();
}

void run(LV2_Handle handle, uint32_t sampleCount) {
  if (PluginInstance* instance = instanceOf(handle)) instance->run(sampleCount);
}

void deactivate(LV2_Handle handle) {
  if (PluginInstance* instance = instanceOf(handle)) instance->deactivate();
}

void cleanup(LV2_Handle handle) { delete instanceOf(handle); }

// No extension interfaces: the state is the ports' values.
const void* extensionData(const char*) { return nullptr; }

const LV2_Descriptor kDescriptor = {
    kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
