#include "lv2/preset_ports.h"

std::vector<PresetPorts> presetPorts() { return {}; }
