// The pieces of the compiled engine module, one per concern; each adds its
// classes and functions to the module.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "python/src/engine_source.h"
#include "tools/render/render_session.h"

namespace pybind11_parts {

void addEffect(pybind11::module_& module);
void addSplit(pybind11::module_& module);
void addFiles(pybind11::module_& module);

// Settings as the Python layer passes them: (key, value, value is a display
// text even if it reads as a number), in the order given.
using RequestList = std::vector<std::tuple<std::string, std::string, bool>>;

// The preset and the settings as the tool's render session takes them.
// Raises ValueError for a block size outside 1 to 65536.
RenderSettings toSettings(const std::optional<std::string>& preset, const RequestList& requests,
                          int32_t blockSize);

// Raises ValueError unless the rate is a positive finite number of hertz.
float checkedSampleRate(float sampleRate);

}  // namespace pybind11_parts
