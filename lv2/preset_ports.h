// The command-line tool's named presets as LV2 port values, one list per build.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lv2/control_ports.h"

struct PresetPorts {
  std::string key;    // lower case and hyphens, for the preset's URI
  std::string label;  // the name a host's preset menu shows
  std::string comment;
  std::array<float, lv2ports::kControlCount> values;
};

// Each preset applied to a fresh effect as a VST 2 host would apply it, and the
// port values that give the settings it produced.
std::vector<PresetPorts> presetPorts();
