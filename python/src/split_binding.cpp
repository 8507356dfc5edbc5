// tovrask.split's engine: whole arrays into the three stems, in memory, the
// channels taken in pairs (an odd last channel alone), each pair through its
// own three effects as the tool's stems mode runs them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>

#include "python/src/bindings.h"

namespace py = pybind11;

namespace pybind11_parts {
namespace {

py::tuple split(py::array_t<float, py::array::c_style> audio, const std::optional<std::string>& preset,
                const RequestList& requests, float sampleRate, int32_t blockSize) {
  if (audio.ndim() != 2) throw py::value_error("audio is (channels, samples)");
  const EffectSettings settings = toSettings(preset, requests, sampleRate, blockSize);
  const py::ssize_t channels = audio.shape(0);
  const py::ssize_t frames = audio.shape(1);

  std::vector<py::array_t<float>> stems;
  for (int s = 0; s < kStemCount; ++s) stems.emplace_back(std::vector<py::ssize_t>{channels, frames});
  const float* input = audio.data();
  int64_t nonFinite = 0;

  for (py::ssize_t first = 0; first < channels; first += 2) {
    const int width = channels - first >= 2 ? 2 : 1;
    // Made and destroyed with the interpreter lock held; run without it.
    std::vector<std::unique_ptr<HostedEffect>> effects;
    std::vector<HostedEffect*> lanes;
    for (const StemGains& stem : kStemGains) {
      effects.push_back(makeEffect(settings, &stem));
      effects.back()->start();
      lanes.push_back(effects.back().get());
    }
    const float* rows[2] = {input + first * frames, input + (first + width - 1) * frames};
    std::vector<std::vector<float*>> outputRows;
    for (auto& stem : stems) {
      float* base = stem.mutable_data() + first * frames;
      outputRows.push_back({base, base + (width - 1) * frames});
    }
    std::vector<float* const*> outputs;
    for (auto& row : outputRows) outputs.push_back(row.data());
    {
      py::gil_scoped_release unlocked;
      nonFinite += renderInMemory(lanes, rows, width, frames, outputs);
    }
    for (auto& effect : effects) effect->stop();
  }
  return py::make_tuple(stems[0], stems[1], stems[2], nonFinite);
}

}  // namespace

void addSplit(py::module_& module) {
  module.def("split", &split, py::arg("audio"), py::arg("preset"), py::arg("requests"),
             py::arg("sample_rate"), py::arg("block_size"),
             "(channels, samples) float32 into (deterministic, stochastic, original, count of "
             "non-finite output samples written as 0).");
}

}  // namespace pybind11_parts
