// The pieces of the compiled engine module, one per concern; each adds its
// classes and functions to the module.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "python/src/stem_render.h"

namespace pybind11_parts {

void addEffect(pybind11::module_& module);
void addSplit(pybind11::module_& module);
void addFiles(pybind11::module_& module);

// Settings as the Python layer passes them: (key, value, value is a display
// text even if it reads as a number), in the order given.
using RequestList = std::vector<std::tuple<std::string, std::string, bool>>;

EffectSettings toSettings(const std::optional<std::string>& preset, const RequestList& requests,
                          float sampleRate, int32_t blockSize);

}  // namespace pybind11_parts
