#include "tools/render/render_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tools/render/audio_files.h"
#include "tools/render/effect_library.h"
#include "tools/render/hosted_effect.h"
#include "tools/render/render_error.h"
#include "tools/render/render_job.h"

namespace {

constexpr float kListingSampleRate = 44100.0f;

struct Stem {
  const char* name;
  float original;
  float deterministic;
  float stochastic;
};

// The order of the files written, and of the paths printed.
constexpr Stem kStems[] = {
    {"deterministic", 0.0f, 1.0f, 0.0f},
    {"stochastic", 0.0f, 0.0f, 1.0f},
    {"original", 1.0f, 0.0f, 0.0f},
};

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

int32_t gainIndex(const HostedEffect& effect, const char* name) {
  try {
    return findParameter(effect, name);
  } catch (const RenderError&) {
    throw RenderError(std::string("--stems needs a plug-in with a parameter named \"") + name +
                      "\"; this one has none");
  }
}

// The effect for one output: the user's settings in their order, then the
// stem's gains.
std::unique_ptr<HostedEffect> prepareEffect(const EffectLibrary& library, const CommandLine& line,
                                            float sampleRate, const Stem* stem) {
  auto effect = std::make_unique<HostedEffect>(library, sampleRate, line.blockSize);
  applyParameterRequests(*effect, line.parameters);
  if (stem != nullptr) {
    effect->setParameter(gainIndex(*effect, "Original"), stem->original);
    effect->setParameter(gainIndex(*effect, "Deterministic"), stem->deterministic);
    effect->setParameter(gainIndex(*effect, "Stochastic"), stem->stochastic);
  }
  return effect;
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
  applyParameterRequests(effect, line.parameters);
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

void renderFile(const CommandLine& line) {
  AudioReader input(line.input);
  const EffectLibrary library(line.plugin);
  const float sampleRate = static_cast<float>(input.sampleRate());

  std::vector<const Stem*> parts;
  if (line.stems)
    for (const Stem& stem : kStems) parts.push_back(&stem);
  else
    parts.push_back(nullptr);

  std::vector<std::unique_ptr<HostedEffect>> effects;
  for (const Stem* stem : parts) effects.push_back(prepareEffect(library, line, sampleRate, stem));
  const HostedEffect& first = *effects.front();
  if (first.inputCount() < 1) throw RenderError("the plug-in takes no audio input");
  if (input.channels() > 1 && input.channels() > first.inputCount())
    throw RenderError("input '" + line.input + "' has " + std::to_string(input.channels()) +
                      " channels; the plug-in takes " + std::to_string(first.inputCount()));
  const int outputChannels = line.channels.value_or(input.channels());
  if (outputChannels > first.outputCount())
    throw RenderError("the plug-in has " + std::to_string(first.outputCount()) + " output" +
                      (first.outputCount() == 1 ? "" : "s") + "; cannot write " +
                      std::to_string(outputChannels) + " channels (see --channels)");

  std::vector<std::string> paths;
  for (const Stem* stem : parts)
    paths.push_back(stem == nullptr
                        ? line.output
                        : stemPath(line.output, line.input, stem->name,
                                   line.format ? "." + *line.format : std::string()));
  for (const std::string& path : paths)
    if (sameFile(path, line.input))
      throw RenderError("output '" + path + "' is the input file; choose another name");
  const int format =
      chooseOutputFormat(input.info().format, paths.front(), line.format, line.encoding);

  std::vector<std::unique_ptr<PendingAudioFile>> outputs;
  for (const std::string& path : paths)
    outputs.push_back(
        std::make_unique<PendingAudioFile>(path, format, outputChannels, input.sampleRate()));

  RenderPlan plan;
  plan.blockSize = line.blockSize;
  plan.compensateLatency = line.compensateLatency;
  plan.prerollFrames = durationInFrames(line.preroll, input.sampleRate(), "--preroll");
  plan.tailFrames = durationInFrames(line.tail, input.sampleRate(), "--tail");
  plan.outputChannels = outputChannels;

  std::vector<RenderLane> lanes;
  for (size_t i = 0; i < effects.size(); ++i) {
    effects[i]->start();
    lanes.push_back(RenderLane{effects[i].get(), outputs[i].get()});
  }
  ProgressBar progress(stderr, line.progress, isatty(STDERR_FILENO) != 0, input.sampleRate());
  const RenderResult result = renderLanes(input, lanes, plan, progress);
  for (auto& effect : effects) effect->stop();

  for (auto& output : outputs) output->commit();
  if (result.nonFiniteSamples > 0)
    std::fprintf(stderr,
                 "tovrask-render: warning: the plug-in produced %lld samples that are not finite "
                 "numbers; they were written as 0\n",
                 static_cast<long long>(result.nonFiniteSamples));
  if (line.stems)
    for (const std::string& path : paths) std::printf("%s\n", path.c_str());
}
