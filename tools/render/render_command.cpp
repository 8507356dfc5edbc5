/*
 * Carries out the tool's main commands: listing an effect's parameters as a table or JSON, listing
 * presets, and rendering one input file through an effect into one output or three stem files.
 * renderFile resolves the plug-in and opens a RenderSession, works out and checks the output
 * paths, and opens each output behind its own background encoder. It then runs the session and
 * finishes encoders before committing the files, and reports warnings about non-finite samples,
 * clipping and stem levels through a RenderReporter.
 */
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
#include "tools/render/background_sink.h"
#include "tools/render/batch.h"
#include "tools/render/effect_library.h"
#include "tools/render/hosted_effect.h"
#include "tools/render/plugin_search.h"
#include "tools/render/render_error.h"
#include "tools/render/render_job.h"
#include "tools/render/render_session.h"

namespace {

// Listing has no input file to supply a rate, so the effect is opened at this fixed rate, and
// durations are converted at it too.
constexpr float kListingSampleRate = 44100.0f;

// The four bytes of the id from the high byte down; if any byte is outside printable ASCII, the
// decimal number is shown instead.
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

// The last dot counts only within the final path part and not as its first character: "song.wav"
// gives ".wav", while "dir.d/file" and "a/.hidden" give "".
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
  // When either file does not exist yet, as with a new output, the paths are treated as different.
  struct stat first {}, second {};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string jsonText(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      // Effects' texts are not promised to be UTF-8: every byte outside
      // printable ASCII is escaped on its own.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The shortest decimal that reads back as the same 32-bit value.
std::string jsonNumber(float value) {
  // JSON has no infinity or NaN, so those values are written as null.
  if (!std::isfinite(value)) return "null";
  char text[40];
  // Tries more significant digits until the text reads back as the same float: 0.1f stops at
  // "0.1". Nine digits always round-trip a float, so the last try is enough.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

// Builds the whole document in one string and writes it at once. Stepped parameters also get their
// list of choices, which probes each parameter, and steppedChoices restores the values afterwards.
void printParametersAsJson(HostedEffect& effect) {
  std::string out = "{\n";
  out += "  \"name\": " + jsonText(effect.name()) + ",\n";
  out += "  \"id\": " + jsonText(effectIdText(effect.effectId())) + ",\n";
  out += "  \"inputs\": " + std::to_string(effect.inputCount()) + ",\n";
  out += "  \"outputs\": " + std::to_string(effect.outputCount()) + ",\n";
  out += "  \"latency\": " + std::to_string(effect.latency()) + ",\n";
  out += "  \"parameters\": [";
  for (int32_t i = 0; i < effect.parameterCount(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"index\": " + std::to_string(i) +
           ", \"name\": " + jsonText(trimText(effect.parameterName(i))) +
           ", \"value\": " + jsonNumber(effect.parameter(i)) +
           ", \"text\": " + jsonText(trimText(effect.parameterText(i))) +
           ", \"label\": " + jsonText(trimText(effect.parameterLabel(i)));
    // Empty for continuous parameters, which then get no "choices" key.
    const std::vector<DisplayChoice> choices = steppedChoices(effect, i);
    if (!choices.empty()) {
      out += ", \"choices\": [";
      for (size_t c = 0; c < choices.size(); ++c)
        out += (c == 0 ? "" : ", ") + std::string("{\"text\": ") + jsonText(choices[c].text) +
               ", \"value\": " + jsonNumber(choices[c].value) + "}";
      out += "]";
    }
    out += "}";
  }
  out += "\n  ]\n}\n";
  std::fputs(out.c_str(), stdout);
}

// Column widths are the longest cell in each column across all rows, the header included.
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
      // Middle columns are padded to width and the last is left as is; trailing spaces are then
      // trimmed from the line.
      if (c == 0) cell.insert(0, widths[c] - cell.size(), ' ');  // indices right-aligned
      else if (c + 1 < row.size()) cell.resize(widths[c], ' ');
      line += (c > 0 ? "  " : "") + cell;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

// Preroll and tail are converted to frames at the given rate, so the same duration gives different
// frame counts at 44100 and 48000 Hz.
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

// Names one stem's output file. For output "out/" and input "in/song.wav" with stem "drums", the
// result is "out/song-drums.wav", or "out/song-drums.flac" when the extension ".flac" is given.
// For output "mix.flac" it is "mix-drums.flac", keeping the output's own extension.
std::string stemPath(const std::string& output, const std::string& input, const std::string& stem,
                     const std::string& extension) {
  // An existing folder without a trailing slash is treated like one with it.
  if (isFolder(output) || (!output.empty() && output.back() == '/')) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is used.
    std::string name = input.substr(input.find_last_of('/') + 1);
    const std::string inputExtension = extensionOf(name);
    name.resize(name.size() - inputExtension.size());
    const std::string folder = output.back() == '/' ? output : output + "/";
    return folder + name + "-" + stem + (extension.empty() ? inputExtension : extension);
  }
  // Here the extension argument is not used: the output file's own extension stays.
  const std::string outputExtension = extensionOf(output);
  return output.substr(0, output.size() - outputExtension.size()) + "-" + stem + outputExtension;
}

// Opens the effect just as a render would and applies the preset and parameter requests first, so
// the listing shows the values a render with the same options would start from.
void listParameters(const CommandLine& line) {
  const EffectLibrary library(locatePlugin(line.plugin));
  HostedEffect effect(library, kListingSampleRate, line.blockSize);
  // Settings are converted at the listing rate, as no input file gives one.
  applyRenderSettings(effect, renderSettingsOf(line, kListingSampleRate));
  if (line.json) {
    printParametersAsJson(effect);
    return;
  }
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

// Names are padded to 22 columns so the descriptions line up.
void listPresets() {
  for (const presets::Preset& preset : presets::allPresets())
    std::printf("%-22s %s\n", preset.name, preset.description);
}

// The bar is made only here because the sample rate, used for its seconds, is known once the input
// is open; it draws automatically only when standard error is a terminal.
void ConsoleReporter::begin(double sampleRate) {
  bar_ = std::make_unique<ProgressBar>(stderr, mode_, isatty(STDERR_FILENO) != 0, sampleRate);
}

void ConsoleReporter::message(const std::string& text) {
  std::fprintf(stderr, "tovrask-render: %s\n", text.c_str());
}

void ConsoleReporter::wrote(const std::string& path) { std::printf("%s\n", path.c_str()); }

// Batch command lines are handed over whole; a single render reports to the console.
void runRenderCommand(const CommandLine& line) {
  if (isBatch(line)) {
    runBatch(line);
    return;
  }
  ConsoleReporter reporter(line.progress);
  renderFile(line, reporter);
}

// Every check that can reject the command runs before any output file is created: channel counts,
// the stems output form, the stem folder, and output paths that name the input.
void renderFile(const CommandLine& line, RenderReporter& reporter) {
  AudioReader input(line.input);
  const EffectLibrary library(locatePlugin(line.plugin));
  const float sampleRate = static_cast<float>(input.sampleRate());
  RenderSession session(EffectSource::fromLibrary(library), renderSettingsOf(line, sampleRate),
                        sampleRate, line.stems);
  const int outputChannels = line.channels.value_or(input.channels());
  session.checkChannels(input.channels(), outputChannels);

  std::vector<std::string> paths;
  // Three stems cannot share standard output.
  if (line.stems && line.output == "-")
    throw RenderError("--stems writes three files: OUTPUT must be a file name or a folder, not -");
  // Only a trailing slash asks for the folder to be made; a folder named without it must already
  // exist to be treated as one.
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
  // sameFile compares device and inode, so another path to the input, such as a link or a relative
  // form, is caught too.
  for (const std::string& path : paths)
    if (sameFile(path, line.input))
      throw RenderError("output '" + path + "' is the input file; choose another name");
  // A single format is chosen, using the first path, and every output is written in it.
  const int format =
      chooseOutputFormat(input.info().format, paths.front(), line.format, line.encoding);

  std::vector<std::unique_ptr<PendingAudioFile>> outputs;
  // Each file is encoded on a thread of its own, beside the effect and the
  // other files; declared after the files, these threads stop before them.
  std::vector<std::unique_ptr<BackgroundSink>> encoders;
  std::vector<FrameSink*> sinks;
  // Outputs, encoders and sinks stay in step: sinks[i] writes to outputs[i] through encoders[i],
  // and the session's results[i] refer to the same file.
  for (const std::string& path : paths) {
    outputs.push_back(
        std::make_unique<PendingAudioFile>(path, format, outputChannels, input.sampleRate()));
    encoders.push_back(std::make_unique<BackgroundSink>(*outputs.back(), outputChannels));
    sinks.push_back(encoders.back().get());
  }

  // The reporter gets the input's rate before the run so that its progress can show seconds.
  reporter.begin(input.sampleRate());
  const RenderResult result = session.run(input, sinks, outputChannels, reporter.progress());

  // All encoders are finished before any file is committed, so each file holds every frame before
  // it is made final.
  for (auto& encoder : encoders) encoder->finish();
  for (auto& output : outputs) output->commit();
  char text[512];
  // The session counts samples that were not finite, and those samples were written as 0.
  if (result.nonFiniteSamples > 0) {
    std::snprintf(text, sizeof text,
                  "warning: the plug-in produced %lld samples that are not finite numbers; they "
                  "were written as 0",
                  static_cast<long long>(result.nonFiniteSamples));
    reporter.message(text);
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    const OutputStats& stats = result.outputs[i];
    // Samples over full scale only matter for encodings that clip; float outputs skip the warning.
    // A peak of 2.0 shows as +6.0 dBFS.
    if (stats.samplesOverFullScale == 0 || !encodingClips(outputs[i]->format())) continue;
    std::snprintf(text, sizeof text,
                  "warning: %s: %lld samples clipped (peak %+.1f dBFS); write float samples "
                  "(--encoding float) or lower the gains",
                  paths[i] == "-" ? "standard output" : ("'" + paths[i] + "'").c_str(),
                  static_cast<long long>(stats.samplesOverFullScale),
                  20.0 * std::log10(static_cast<double>(stats.peak)));
    reporter.message(text);
  }
  const StemLevel& level = session.stemLevel();
  // A scale of 0.5 reads "up to 2.00 times the input's level" and "scaled by 0.5".
  if (session.stems() && level.scale != 1.0f) {
    std::snprintf(text, sizeof text,
                  "note: overlap %s adds its frames up to %.2f times the input's level; the "
                  "stems were scaled by %.4g to the input's level",
                  level.overlapText.c_str(), 1.0 / static_cast<double>(level.scale),
                  static_cast<double>(level.scale));
    reporter.message(text);
  }
  // Separate from the scale note: an overlap can be scaled and still ripple, and each is reported
  // on its own.
  if (session.stems() && level.ripples) {
    std::snprintf(text, sizeof text,
                  "warning: overlap %s makes the level ripple by %.0f dB at the frame rate; "
                  "(4) both or (2) op keep it steady",
                  level.overlapText.c_str(), level.rippleDecibels);
    reporter.message(text);
  }
  // Only stem runs list the written paths, as their names are derived rather than given.
  if (line.stems)
    for (const std::string& path : paths) reporter.wrote(path);
}
