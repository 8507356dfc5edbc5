// Sound files into stems, streamed block by block through the tool's own file
// code (libsndfile; each output written aside and renamed when complete), so
// the batch needs no audio library of its own and holds no file in memory.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "python/src/bindings.h"
#include "tools/render/audio_files.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_error.h"
#include "tools/render/render_job.h"

namespace py = pybind11;

namespace pybind11_parts {
namespace {

[[noreturn]] void raiseFileError(const std::string& message) {
  PyErr_SetString(PyExc_OSError, message.c_str());
  throw py::error_already_set();
}

// Runs `step`, turning the tool's errors into OSError: what fails here is a file.
template <typename Step>
auto asFileError(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const RenderError& error) {
    raiseFileError(error.what());
  }
}

const StemGains& stemNamed(const std::string& name) {
  for (const StemGains& stem : kStemGains)
    if (name == stem.name) return stem;
  throw py::value_error("unknown stem '" + name + "' (deterministic, stochastic or original)");
}

// Writes the stems asked for, each to its path. A file that cannot be read or
// written raises OSError, a setting the engine refuses EngineError; either way
// no output appears under its final name unless it is complete.
py::dict splitFile(const std::string& inputPath,
                   const std::vector<std::pair<std::string, std::string>>& outputs,
                   const std::optional<std::string>& preset, const RequestList& requests,
                   int32_t blockSize, const std::optional<std::string>& format,
                   const std::optional<std::string>& encoding) {
  auto input = asFileError([&] { return std::make_unique<AudioReader>(inputPath); });
  const int channels = input->channels();
  if (channels < 1 || channels > 2)
    throw py::value_error("'" + inputPath + "' has " + std::to_string(channels) +
                   " channels; files are split in mono or stereo (tovrask.split takes any count)");
  const EffectSettings settings =
      toSettings(preset, requests, static_cast<float>(input->sampleRate()), blockSize);

  std::vector<std::unique_ptr<HostedEffect>> effects;
  for (const auto& output : outputs) {
    effects.push_back(makeEffect(settings, &stemNamed(output.first)));
    effects.back()->start();
  }
  std::vector<std::unique_ptr<PendingAudioFile>> files;
  std::vector<RenderLane> lanes;
  asFileError([&] {
    for (size_t i = 0; i < outputs.size(); ++i) {
      const std::string& path = outputs[i].second;
      const int chosen = chooseOutputFormat(input->info().format, path, format, encoding);
      files.push_back(std::make_unique<PendingAudioFile>(path, chosen, channels, input->sampleRate()));
      lanes.push_back(RenderLane{effects[i].get(), files.back().get()});
    }
    return 0;
  });

  RenderPlan plan;
  plan.blockSize = blockSize;
  plan.outputChannels = channels;
  ProgressBar quiet(stderr, ProgressBar::Mode::Never, false, input->sampleRate());
  RenderResult result;
  asFileError([&] {
    py::gil_scoped_release unlocked;
    result = renderLanes(*input, lanes, plan, quiet);
    return 0;
  });
  for (auto& effect : effects) effect->stop();
  asFileError([&] {
    for (auto& file : files) file->commit();
    return 0;
  });

  py::dict summary;
  summary["frames"] = result.framesWritten;
  summary["sample_rate"] = input->sampleRate();
  summary["channels"] = channels;
  summary["non_finite"] = result.nonFiniteSamples;
  return summary;
}

// The whole file as (channels, frames) float32, read until its data ends,
// with its sample rate.
py::tuple readFile(const std::string& path) {
  auto input = asFileError([&] { return std::make_unique<AudioReader>(path); });
  const int channels = std::max(input->channels(), 1);
  std::vector<float> interleaved;
  constexpr int64_t kChunk = 65536;
  int64_t frames = 0;
  asFileError([&] {
    py::gil_scoped_release unlocked;
    for (;;) {
      interleaved.resize(static_cast<size_t>((frames + kChunk) * channels));
      const int64_t got = input->read(interleaved.data() + frames * channels, kChunk);
      frames += std::max<int64_t>(got, 0);
      if (got < kChunk) break;
    }
    return 0;
  });
  py::array_t<float> audio({static_cast<py::ssize_t>(channels), static_cast<py::ssize_t>(frames)});
  float* out = audio.mutable_data();
  for (int c = 0; c < channels; ++c)
    for (int64_t i = 0; i < frames; ++i)
      out[c * frames + i] = interleaved[static_cast<size_t>(i * channels + c)];
  return py::make_tuple(audio, input->sampleRate());
}

}  // namespace

void addFiles(py::module_& module) {
  module.def("split_file", &splitFile, py::arg("input"), py::arg("outputs"), py::arg("preset"),
             py::arg("requests"), py::arg("block_size"), py::arg("format") = py::none(),
             py::arg("encoding") = py::none(),
             "Streams a sound file into the stems named in `outputs`, [(stem, path)].");
  module.def("read_file", &readFile, py::arg("path"),
             "A sound file as ((channels, frames) float32 samples, sample rate).");
}

}  // namespace pybind11_parts
