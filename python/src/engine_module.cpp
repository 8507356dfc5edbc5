// The compiled engine of one frame size, `tovrask._engine_4096` or
// `tovrask._engine_1024`; the package `tovrask` is the public face.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>

#include "params/presets.h"
#include "python/src/bindings.h"
#include "tools/render/render_error.h"

namespace py = pybind11;

namespace pybind11_parts {

// The block size is checked before anything is built, so 0 or 65537 raises ValueError; requests
// are copied into the tool's form in the order given.
RenderSettings toSettings(const std::optional<std::string>& preset, const RequestList& requests,
                          int32_t blockSize) {
  if (blockSize < 1 || blockSize > 65536)
    throw py::value_error("block_size must be from 1 to 65536 frames");
  RenderSettings settings;
  settings.preset = preset;
  for (const auto& [key, value, textOnly] : requests)
    settings.parameters.push_back(ParameterRequest{key, value, textOnly});
  settings.blockSize = blockSize;
  return settings;
}

float checkedSampleRate(float sampleRate) {
  // Written as a negation so that NaN is refused too, since every comparison with NaN is false;
  // infinities fail isfinite, zero and negatives fail the second test.
  if (!(std::isfinite(sampleRate) && sampleRate > 0.0f))
    throw py::value_error("sample_rate must be a positive number of hertz");
  return sampleRate;
}

}  // namespace pybind11_parts

PYBIND11_MODULE(TOVRASK_PYTHON_MODULE_NAME, module) {
  module.doc() = "Tovrask's engine with one frame size, hosted as tovrask-render hosts it.";
  module.attr("frame_size") = engineFrameSize();

  // Settings the engine refuses: an unknown name, preset or display text, a
  // value outside 0 to 1. The package raises them as tovrask.ParameterError.
  static py::exception<RenderError> engineError(module, "EngineError", PyExc_ValueError);
  // The static exception object lives as long as the module, so this capture-free lambda can raise
  // it; RenderError and UsageError both become EngineError, a ValueError, and any other type
  // leaves the catch clauses for pybind11's next translator.
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const RenderError& error) {
      engineError(error.what());
    } catch (const UsageError& error) {
      engineError(error.what());
    }
  });

  module.def(
      "presets",
      [] {
        std::vector<std::tuple<std::string, std::string, std::vector<int32_t>>> rows;
        // Presets are listed without filtering by this module's frame size; the sizes are copied
        // into a vector so the stl caster hands Python a list.
        for (const presets::Preset& preset : presets::allPresets())
          rows.emplace_back(preset.name, preset.description,
                            std::vector<int32_t>(preset.frameSizes.begin(), preset.frameSizes.end()));
        return rows;
      },
      "Every preset as (name, description, frame sizes), in the order lists show them.");

  pybind11_parts::addEffect(module);
  pybind11_parts::addSplit(module);
  pybind11_parts::addFiles(module);
}
