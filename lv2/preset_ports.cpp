/*
 * For each preset that suits this build's frame size, applies its settings in order to a fresh
 * effect and reads back the port values that reproduce them.
 */
#include "lv2/preset_ports.h"

#include <memory>

#include "engine/decompose_effect.h"
#include "lv2/plugin_instance.h"
#include "params/presets.h"

std::vector<PresetPorts> presetPorts() {
  std::vector<PresetPorts> list;
  for (const presets::Preset& preset : presets::allPresets()) {
    if (!presets::suitsFrameSize(preset, build::FrameSize)) continue;
    auto effect = std::make_unique<DecomposeEffect>(nullptr);
    for (const presets::PresetSetting& setting : preset.settings)
      effect->setParameterValue(setting.index, setting.value);
    // The preset's name serves as both its key and its label.
    list.push_back({preset.name, preset.name, preset.description,
                    PluginInstance::portValuesOf(*effect)});
  }
  return list;
}
