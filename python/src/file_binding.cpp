// Sound files into stems, streamed block by block through the tool's own file
// code (libsndfile; each output written aside and renamed when complete), so
// the batch needs no audio library of its own and holds no file in memory.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "python/src/bindings.h"
#include "tools/render/audio_files.h"
#include "tools/render/progress_bar.h"
#include "tools/render/render_error.h"
#include "tools/render/render_job.h"
#include "tools/render/render_session.h"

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

// Two names for one existing file: a stem must never replace its input.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Writes the stems asked for, each to its path, from one reading of the file
// (the tool's stems session; stems not asked for are rendered and dropped).
// A file that cannot be read or written raises OSError, a setting the engine
// refuses EngineError; either way no output appears under its final name
// unless it is complete.
py::dict splitFile(const std::string& inputPath,
                   const std::vector<std::pair<std::string, std::string>>& outputs,
                   const std::optional<std::string>& preset, const RequestList& requests,
                   int32_t blockSize, const std::optional<std::string>& format,
                   const std::optional<std::string>& encoding) {
  const RenderSettings settings = toSettings(preset, requests, blockSize);
  std::vector<std::string> paths(stemParts().size());
  for (const auto& [stem, path] : outputs) {
    size_t index = 0;
    while (index < paths.size() && stem != stemParts()[index].name) ++index;
    if (index == paths.size())
      throw py::value_error("unknown stem '" + stem + "' (deterministic, stochastic or original)");
    paths[index] = path;
  }

  auto input = asFileError([&] { return std::make_unique<AudioReader>(inputPath); });
  const int channels = input->channels();
  if (channels > 2)
    throw py::value_error("'" + inputPath + "' has " + std::to_string(channels) +
                          " channels; files are split in mono or stereo (tovrask.split takes any count)");
  for (const std::string& path : paths)
    if (!path.empty() && sameFile(path, inputPath))
      throw py::value_error("output '" + path + "' is the input file; choose another name");
  const float rate = static_cast<float>(input->sampleRate());
  RenderSession session(builtInEngine(), settings, rate, true);

  std::vector<std::unique_ptr<PendingAudioFile>> files(paths.size());
  DiscardingSink unwanted;
  std::vector<FrameSink*> sinks;
  int chosenFormat = 0;
  asFileError([&] {
    for (size_t i = 0; i < paths.size(); ++i) {
      if (paths[i].empty()) {
        sinks.push_back(&unwanted);
        continue;
      }
      chosenFormat = chooseOutputFormat(input->info().format, paths[i], format, encoding);
      files[i] = std::make_unique<PendingAudioFile>(paths[i], chosenFormat, channels,
                                                    input->sampleRate());
      sinks.push_back(files[i].get());
    }
    return 0;
  });

  ProgressBar quiet(stderr, ProgressBar::Mode::Never, false, rate);
  RenderResult result;
  asFileError([&] {
    py::gil_scoped_release unlocked;
    result = session.run(*input, sinks, channels, quiet);
    return 0;
  });
  asFileError([&] {
    for (auto& file : files)
      if (file) file->commit();
    return 0;
  });

  py::dict summary;
  summary["frames"] = result.framesWritten;
  summary["sample_rate"] = input->sampleRate();
  summary["channels"] = channels;
  summary["non_finite"] = result.nonFiniteSamples;
  // Samples an integer encoding clipped, per stem written: the tool warns of them.
  py::dict clipped;
  for (size_t i = 0; i < paths.size() && i < result.outputs.size(); ++i)
    if (files[i] && encodingClips(files[i]->format()) && result.outputs[i].samplesOverFullScale > 0)
      clipped[stemParts()[i].name] = result.outputs[i].samplesOverFullScale;
  summary["clipped"] = clipped;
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
