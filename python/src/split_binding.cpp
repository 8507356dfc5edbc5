// tovrask.split's engine: whole arrays into the three stems, in memory, the
// channels taken in pairs (an odd last channel alone, as a mono file), each
// pair through the tool's own stems session.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <string>

#include "python/src/bindings.h"

namespace py = pybind11;

namespace pybind11_parts {
namespace {

// The session's effects are made and destroyed with the interpreter lock
// held (the host keeps a registry of its effects); only the render runs
// without it.
py::tuple split(py::array_t<float, py::array::c_style> audio, const std::optional<std::string>& preset,
                const RequestList& requests, float sampleRate, int32_t blockSize) {
  if (audio.ndim() != 2) throw py::value_error("audio is (channels, samples)");
  const RenderSettings settings = toSettings(preset, requests, blockSize);
  const float rate = checkedSampleRate(sampleRate);
  const py::ssize_t channels = audio.shape(0);
  const py::ssize_t frames = audio.shape(1);
  const size_t stemCount = stemParts().size();

  std::vector<py::array_t<float>> stems;
  for (size_t s = 0; s < stemCount; ++s) stems.emplace_back(std::vector<py::ssize_t>{channels, frames});
  const float* input = audio.data();
  int64_t nonFinite = 0;
  std::string ripple;

  for (py::ssize_t first = 0; first < channels; first += 2) {
    const py::ssize_t width = channels - first >= 2 ? 2 : 1;
    std::vector<const float*> rows;
    for (py::ssize_t c = first; c < first + width; ++c) rows.push_back(input + c * frames);
    PlanarSource source(rows, frames);
    std::vector<PlanarSink> sinks;
    for (auto& stem : stems) {
      std::vector<float*> outputRows;
      for (py::ssize_t c = first; c < first + width; ++c)
        outputRows.push_back(stem.mutable_data() + c * frames);
      sinks.emplace_back(outputRows, frames);
    }
    std::vector<FrameSink*> sinkPointers;
    for (PlanarSink& sink : sinks) sinkPointers.push_back(&sink);

    RenderSession session(builtInEngine(), settings, rate, true);
    if (session.stemLevel().ripples) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "overlap %s makes the level ripple by %.0f dB at the frame rate; "
                    "(4) both or (2) op keep it steady",
                    session.stemLevel().overlapText.c_str(), session.stemLevel().rippleDecibels);
      ripple = text;
    }
    ProgressBar quiet(stderr, ProgressBar::Mode::Never, false, rate);
    py::gil_scoped_release unlocked;
    nonFinite += session.run(source, sinkPointers, static_cast<int>(width), quiet).nonFiniteSamples;
  }
  return py::make_tuple(stems[0], stems[1], stems[2], nonFinite, ripple);
}

}  // namespace

void addSplit(py::module_& module) {
  module.def("split", &split, py::arg("audio"), py::arg("preset"), py::arg("requests"),
             py::arg("sample_rate"), py::arg("block_size"),
             "(channels, samples) float32 into (deterministic, stochastic, original, count of "
             "non-finite output samples written as 0, warning of a rippling level or '').");
}

}  // namespace pybind11_parts
