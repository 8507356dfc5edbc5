/*
 * Turns argv into a CommandLine: getopt_long walks the options, each case stores a value into the
 * struct or throws UsageError, and the words left over become the operands. Whole numbers go
 * through parseWholeNumber. Durations go through durationInFrames, which here only validates the
 * text. After the options, help and version return at once, --list-presets and --list take their
 * own operand counts, and a render needs PLUGIN, at least one INPUT and OUTPUT.
 */
#include "tools/render/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/render/render_error.h"

namespace {

// Long-only codes start at 1000, above any character a short option can return, so no switch case
// can match both a letter and one of these.
enum LongOnly {
  kStems = 1000,
  kNoLatencyCompensation,
  kPreroll,
  kTail,
  kFormat,
  kEncoding,
  kChannels,
  kProgress,
  kVersion,
  kListPresets,
  kJson,
};

// Upper bound of --block-size: with the lowest of 1, '-b 0' and '-b 65537' are both refused.
constexpr int32_t kLargestBlock = 65536;

// Each entry maps a long name to the code getopt_long returns: the short letter where one exists
// (so --set and -s reach the same case), else a LongOnly code. The all-null entry ends the table,
// for getopt_long and for longOptionNames alike.
const option kOptions[] = {
    {"set", required_argument, nullptr, 's'},
    {"set-text", required_argument, nullptr, 't'},
    {"list", no_argument, nullptr, 'l'},
    {"stems", no_argument, nullptr, kStems},
    {"preset", required_argument, nullptr, 'p'},
    {"list-presets", no_argument, nullptr, kListPresets},
    {"json", no_argument, nullptr, kJson},
    {"jobs", required_argument, nullptr, 'j'},
    {"block-size", required_argument, nullptr, 'b'},
    {"no-latency-compensation", no_argument, nullptr, kNoLatencyCompensation},
    {"preroll", required_argument, nullptr, kPreroll},
    {"tail", required_argument, nullptr, kTail},
    {"format", required_argument, nullptr, kFormat},
    {"encoding", required_argument, nullptr, kEncoding},
    {"channels", required_argument, nullptr, kChannels},
    {"progress", no_argument, nullptr, kProgress},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};


// Reads a decimal number inside [lowest, highest] or throws a UsageError naming the option and its
// range. strtol skips leading spaces and takes a sign, so ' 4' passes for --jobs, while '', '4x',
// '0' and a value too large for long (errno set) do not.
long parseWholeNumber(const char* text, const char* option, long lowest, long highest) {
  char* end = nullptr;
  // Cleared first because strtol sets errno on overflow but never resets it.
  errno = 0;
  const long number = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || number < lowest || number > highest)
    throw UsageError(std::string(option) + " takes a whole number from " + std::to_string(lowest) +
                     " to " + std::to_string(highest) + ", not '" + text + "'");
  return number;
}

}  // namespace

std::vector<std::string> longOptionNames() {
  std::vector<std::string> names;
  for (const option* entry = kOptions; entry->name != nullptr; ++entry) names.emplace_back(entry->name);
  return names;
}

const char* helpText() {
  return R"(Usage: tovrask-render [OPTIONS] PLUGIN INPUT OUTPUT
       tovrask-render [OPTIONS] PLUGIN INPUT... FOLDER
       tovrask-render --list [--json] [--preset NAME] [--set NAME=VALUE ...] PLUGIN
       tovrask-render --list-presets

Runs sound files through a 64-bit Linux VST 2 plug-in (any library that
exports VSTPluginMain or main) and writes the results.

PLUGIN is a library path, or a name (Tovrask-4096) looked for in LXVST_PATH,
VST_PATH, the lib/lxvst folder of this installation, ~/.lxvst, ~/.vst and the
system's lxvst and vst folders. INPUT is a sound file libsndfile reads (WAV,
FLAC, AIFF, OGG, ...), or - for standard input; a mono file feeds every input
of the plug-in. A pipe or FIFO is read until its data ends, whatever its header
claims (WAV, AIFF or AU: formats read by seeking need a file).

OUTPUT takes its container from its extension (.wav .flac .aiff .aif .ogg .oga
.opus .mp3; another extension is an error unless --format names one), else the
input's; it keeps the input's sample rate, channel count and encoding where the
container holds it. - is standard output. A regular file is written under a
temporary name and renamed when complete, so a failed run leaves no file that
looks finished; a device, FIFO or symbolic link's target is written through in
place, never replaced. Samples beyond full scale in an integer output are
counted in a warning.

Several INPUTs, an INPUT folder (its sound files), or an OUTPUT folder (ending
in /, or existing) make a batch: each file is written into the folder under its
own name, by parallel jobs; a failed file stops no other.

Parameters (a preset first, then the --set options in the order given; a
stepped parameter may re-apply others, as in any host):
  -p, --preset NAME         start from a named Tovrask setting that splits well
                            (see --list-presets); --set options override it
      --list-presets        print each preset's name and what it is for
  -s, --set NAME=VALUE      set a parameter, named or given by index (0, 1,
                            ...). A number from 0 to 1 is the normalised value;
                            another number, or one with a unit (-6dB), picks
                            the value whose display shows the nearest number;
                            a word is a display text (Method=Fourier), matched
                            ignoring padding, then letter case and spaces
  -t, --set-text NAME=TEXT  the same, TEXT always what the display shows:
                            --set-text "D Threshold=0.1", --set-text "Param 1=3"
  -l, --list                print every parameter's index, name, value,
                            display text and label after the settings, then
                            stop (INPUT and OUTPUT are not needed)
      --json                with --list: the same as JSON, with the choices
                            (text and value) of every stepped parameter

Rendering:
      --stems               write three files in one run: the deterministic
                            part alone, the stochastic part alone and the
                            original, by setting the plug-in's "Original",
                            "Deterministic" and "Stochastic" gains to 1 one at
                            a time (others 0), at the input's level (Tovrask's
                            overlap gain divided out). OUTPUT a.wav gives
                            a-deterministic.wav, a-stochastic.wav and
                            a-original.wav; an OUTPUT folder (or ending in /)
                            takes the input's name. The paths are printed.
  -j, --jobs N              files rendered at once in a batch, each by its own
                            effect (default: one per processor core)
  -b, --block-size N        frames per process call, 1 to 65536 (default 1024)
      --no-latency-compensation
                            keep the delay the plug-in reports: no frames are
                            dropped from the start and no silence is run after
                            the input to flush its tail
      --preroll DURATION    run DURATION of silence through the plug-in before
                            the input, as a host does before an export (its
                            output is dropped; default 0)
      --tail DURATION       write DURATION more than the input's length, for
                            effects that ring on (default 0)
                            A DURATION counts samples, or seconds when it ends
                            in s (e.g. 2048, 1.5s).

Output:
      --format NAME         container: wav, flac, aiff, ogg, opus or mp3 (what
                            this libsndfile writes), whatever the extension
      --encoding NAME       sample encoding: pcm16, pcm24, pcm32, float, double
                            or vorbis (default: the input's, where the
                            container holds it; else float, or pcm24 for FLAC)
      --channels N          write the plug-in's first N outputs (default: as
                            many as the input has)

Messages:
      --progress            always draw the progress bar on standard error
  -q, --quiet               never draw it (by default it appears on a
                            terminal once a render takes more than half a
                            second; a batch shows one line for all its files,
                            with the speed as a multiple of real time and the
                            time left)
  -h, --help                show this text
      --version             show the version

Samples that are not finite numbers (NaN, infinity) in the plug-in's output
are written as 0 and counted in a warning.

Exit status: 0 on success, 1 when the run fails (files, plug-in, parameters;
in a batch, when any file failed), 2 for a command line that cannot be
understood. Errors are one line on standard error.
)";
}

// A trailing 's' marks seconds, multiplied by sampleRate; otherwise the text must be a whole
// sample count. At 48000 Hz '1.5s' gives 72000 frames and '2048' gives 2048, while '2048.5',
// '1.5', '-1', 's' and 'inf' are refused.
int64_t durationInFrames(const std::string& text, double sampleRate, const char* option) {
  const bool seconds = !text.empty() && text.back() == 's';
  const std::string number = seconds ? text.substr(0, text.size() - 1) : text;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(number.c_str(), &end);
  const double frames = seconds ? value * sampleRate : value;
  const bool whole = seconds || std::floor(value) == value;
  // A day of audio at 384 kHz is far beyond anything a render needs.
  if (number.empty() || errno != 0 || end != number.c_str() + number.size() ||
      !std::isfinite(frames) || frames < 0.0 || !whole || frames > 3.4e10)
    throw UsageError(std::string(option) + " takes a sample count or seconds ending in s " +
                     "(e.g. 2048 or 1.5s), not '" + text + "'");
  // Seconds can give a fraction of a frame, which llround rounds to the nearest: '0.00001s' at
  // 44100 Hz is 0.441, so 0.
  return static_cast<int64_t>(std::llround(frames));
}

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  // opterr = 0 silences getopt's own messages, and the ':' opening the short-option string below
  // makes a missing value return ':' rather than '?', so both errors reach the UsageError cases at
  // the end of the switch.
  opterr = 0;
  optind = 0;  // restart the scan: parsing may run more than once in a process
  for (;;) {
    // Cleared each round so a letter left by an earlier option cannot name the current one.
    optopt = 0;
    const int code = getopt_long(argc, argv, ":s:t:lb:qhp:j:", kOptions, nullptr);
    if (code == -1) break;
    // The option the error messages quote: the short letter when getopt put one in optopt, else
    // the command-line word just consumed, such as '--frobnicate'.
    const std::string given = optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                          : std::string(argv[optind - 1]);
    switch (code) {
      case 's':
        // -s and -t append, so '-s A=1 -s A=2' keeps both requests, in the order given.
        line.parameters.push_back(parseParameterRequest(optarg, false));
        break;
      case 't':
        line.parameters.push_back(parseParameterRequest(optarg, true));
        break;
      case 'l':
        line.list = true;
        break;
      case kStems:
        line.stems = true;
        break;
      case 'p':
        line.preset = optarg;
        break;
      case kListPresets:
        line.listPresets = true;
        break;
      case kJson:
        line.json = true;
        break;
      case 'j':
        // Limited to 1 to 256, so the struct's default of 0 (one job per core) is reached only by
        // leaving --jobs out.
        line.jobs = static_cast<int>(parseWholeNumber(optarg, "--jobs", 1, 256));
        break;
      case 'b':
        line.blockSize = static_cast<int32_t>(parseWholeNumber(optarg, "--block-size", 1, kLargestBlock));
        break;
      case kNoLatencyCompensation:
        line.compensateLatency = false;
        break;
      case kPreroll:
        line.preroll = optarg;
        // The result is dropped: the call only makes malformed text fail while parsing. The string
        // is kept and resolved later with the real sample rate, so the range limit checked here is
        // the one at 44100 Hz.
        durationInFrames(line.preroll, 44100.0, "--preroll");
        break;
      case kTail:
        line.tail = optarg;
        durationInFrames(line.tail, 44100.0, "--tail");
        break;
      case kFormat:
        line.format = optarg;
        break;
      case kEncoding:
        line.encoding = optarg;
        break;
      case kChannels:
        line.channels = static_cast<int>(parseWholeNumber(optarg, "--channels", 1, 256));
        break;
      case kProgress:
        // --progress and -q write the same field, so whichever comes last wins.
        line.progress = ProgressBar::Mode::Always;
        break;
      case 'q':
        line.progress = ProgressBar::Mode::Never;
        break;
      case 'h':
        line.help = true;
        break;
      case kVersion:
        line.version = true;
        break;
      // Reached for a missing value only because the option string starts with ':'; an unknown
      // option ('?') falls to default.
      case ':':
        throw UsageError("option '" + given + "' needs a value");
      default:
        throw UsageError("unknown option '" + given + "'");
    }
  }
  // Returns before any operand check, so '--help' with no PLUGIN succeeds.
  if (line.help || line.version) return line;
  // Checked before the --list-presets return, so '--list-presets --json' is refused too.
  if (line.json && !line.list) throw UsageError("--json goes with --list");
  if (line.listPresets) {
    if (optind != argc) throw UsageError("--list-presets takes no names");
    return line;
  }

  // glibc's getopt_long by default moves operands behind the options, so this slice from optind
  // holds every operand even when options came after them.
  std::vector<std::string> operands(argv + optind, argv + argc);
  if (line.list) {
    if (operands.size() != 1) throw UsageError("--list takes the plug-in only");
    line.plugin = operands[0];
    return line;
  }
  // With 'p a.wav b.wav out/' the plug-in is p, the inputs are a.wav and b.wav, and the output is
  // out/; two operands throw 'got 2 names'.
  if (operands.size() < 3)
    throw UsageError("expected PLUGIN INPUT OUTPUT, got " + std::to_string(operands.size()) +
                     " name" + (operands.size() == 1 ? "" : "s"));
  line.plugin = operands.front();
  line.inputs.assign(operands.begin() + 1, operands.end() - 1);
  // Three or more operands leave at least one input between plugin and output, so front() has an
  // element.
  line.input = line.inputs.front();
  line.output = operands.back();
  return line;
}
