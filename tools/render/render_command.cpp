#include "tools/render/render_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "params/presets.h"
#include "tools/render/audio_files.h"
#include "tools/render/effect_library.h"
#include "tools/render/hosted_effect.h"
#include "tools/render/render_error.h"
#include "tools/render/render_job.h"
#include "tools/render/render_session.h"

namespace {

constexpr float kListingSampleRate = 44100.0f;

std::string effectIdText(int32_t id) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
    if (c < 0x20 || c > 0x7E) return std::to_string(id);
    text += c;
  }
  return text;
}

bool isFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    return "";
  return path.substr(dot);
}

// Two names for one existing file, so that a run never replaces its own input.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void printTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], row[c].size());
    }
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      std::string cell = row[c];
      if (c == 0) cell.insert(0, widths[c] - cell.size(), ' ');  // indices right-aligned
      else if (c + 1 < row.size()) cell.resize(widths[c], ' ');
      line += (c > 0 ? "  " : "") + cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

RenderSettings renderSettingsOf(const CommandLine& line, double sampleRate) {
  RenderSettings settings;
  settings.preset = line.preset;
  settings.parameters = line.parameters;
  settings.blockSize = line.blockSize;
  settings.compensateLatency = line.compensateLatency;
  settings.prerollFrames = durationInFrames(line.preroll, sampleRate, "--preroll");
  settings.tailFrames = durationInFrames(line.tail, sampleRate, "--tail");
  return settings;
}

}  // namespace

std::string stemPath(const std::string& output, const std::string& input, const std::string& stem,
                     const std::string& extension) {
  if (isFolder(output) || (!output.empty() && output.back() == '/')) {
    std::string name = input.substr(input.find_last_of('/') + 1);
    const std::string inputExtension = extensionOf(name);
    name.resize(name.size() - inputExtension.size());
    const std::string folder = output.back() == '/' ? output : output + "/";
    return folder + name + "-" + stem + (extension.empty() ? inputExtension : extension);
  }
  const std::string outputExtension = extensionOf(output);
  return output.substr(0, output.size() - outputExtension.size()) + "-" + stem + outputExtension;
}

void listParameters(const CommandLine& line) {
  const EffectLibrary library(line.plugin);
  HostedEffect effect(library, kListingSampleRate, line.blockSize);
  applyRenderSettings(effect, renderSettingsOf(line, kListingSampleRate));
  std::printf("%s: effect %s, %d in, %d out, latency %d samples, %d parameters\n",
              effect.name().c_str(), effectIdText(effect.effectId()).c_str(), effect.inputCount(),
              effect.outputCount(), effect.latency(), effect.parameterCount());
  std::vector<std::vector<std::string>> rows{{"index", "name", "value", "text", "label"}};
  for (int32_t i = 0; i < effect.parameterCount(); ++i) {
    char value[32];
    std::snprintf(value, sizeof value, "%.6f", static_cast<double>(effect.parameter(i)));
    rows.push_back({std::to_string(i), trimText(effect.parameterName(i)), value,
                    trimText(effect.parameterText(i)), trimText(effect.parameterLabel(i))});
  }
  printTable(rows);
}

static void warnOfClipping(const std::string& path, int format, const OutputStats& stats) {
  if (stats.samplesOverFullScale == 0 || !encodingClips(format)) return;
  std::fprintf(stderr,
               "tovrask-render: warning: %s: %lld samples clipped (peak %+.1f dBFS); write float "
               "samples (--encoding float) or lower the gains\n",
               path == "-" ? "standard output" : ("'" + path + "'").c_str(),
               static_cast<long long>(stats.samplesOverFullScale),
               20.0 * std::log10(static_cast<double>(stats.peak)));
}

void listPresets() {
  for (const presets::Preset& preset : presets::allPresets())
    std::printf("%-22s %s\n", preset.name, preset.description);
}

void renderFile(const CommandLine& line) {
  AudioReader input(line.input);
  const EffectLibrary library(line.plugin);
  const float sampleRate = static_cast<float>(input.sampleRate());
  RenderSession session(EffectSource::fromLibrary(library), renderSettingsOf(line, sampleRate),
                        sampleRate, line.stems);
  const int outputChannels = line.channels.value_or(input.channels());
  session.checkChannels(input.channels(), outputChannels);

  std::vector<std::string> paths;
  if (line.stems && line.output == "-")
    throw RenderError("--stems writes three files: OUTPUT must be a file name or a folder, not -");
  if (line.stems && !line.output.empty() && line.output.back() == '/') {
    std::error_code error;
    std::filesystem::create_directories(line.output, error);
    if (error)
      throw RenderError("output folder '" + line.output + "' cannot be made: " + error.message());
  }
  if (line.stems)
    for (const StemPart& part : stemParts())
      paths.push_back(stemPath(line.output, line.input, part.name,
                               line.format ? "." + *line.format : std::string()));
  else
    paths.push_back(line.output);
  for (const std::string& path : paths)
    if (sameFile(path, line.input))
      throw RenderError("output '" + path + "' is the input file; choose another name");
  const int format =
      chooseOutputFormat(input.info().format, paths.front(), line.format, line.encoding);

  std::vector<std::unique_ptr<PendingAudioFile>> outputs;
  std::vector<FrameSink*> sinks;
  for (const std::string& path : paths) {
    outputs.push_back(
        std::make_unique<PendingAudioFile>(path, format, outputChannels, input.sampleRate()));
    sinks.push_back(outputs.back().get());
  }

  ProgressBar progress(stderr, line.progress, isatty(STDERR_FILENO) != 0, input.sampleRate());
  const RenderResult result = session.run(input, sinks, outputChannels, progress);

  for (auto& output : outputs) output->commit();
  if (result.nonFiniteSamples > 0)
    std::fprintf(stderr,
                 "tovrask-render: warning: the plug-in produced %lld samples that are not finite "
                 "numbers; they were written as 0\n",
                 static_cast<long long>(result.nonFiniteSamples));
  for (size_t i = 0; i < outputs.size(); ++i)
    warnOfClipping(paths[i], outputs[i]->format(), result.outputs[i]);
  if (session.stems() && session.stemLevel().scale != 1.0f)
    std::fprintf(stderr,
                 "tovrask-render: note: overlap %s adds its frames up to %.2f times the input's "
                 "level; the stems were scaled by %.4g to the input's level\n",
                 session.stemLevel().overlapText.c_str(), 1.0 / session.stemLevel().scale,
                 static_cast<double>(session.stemLevel().scale));
  if (session.stems() && session.stemLevel().ripples)
    std::fprintf(stderr,
                 "tovrask-render: warning: overlap %s makes the level ripple by %.0f dB at the "
                 "frame rate; (4) both or (2) op keep it steady\n",
                 session.stemLevel().overlapText.c_str(), session.stemLevel().rippleDecibels);
  if (line.stems)
    for (const std::string& path : paths) std::printf("%s\n", path.c_str());
}
