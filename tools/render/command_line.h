// What the user asked for on the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/parameter_settings.h"
#include "tools/render/progress_bar.h"

struct CommandLine {
  bool help = false;
  bool version = false;
  bool list = false;
  bool stems = false;
  bool listPresets = false;
  bool json = false;  // --list as JSON
  std::optional<std::string> preset;
  std::string plugin;
  std::string input;                // the first of `inputs`
  std::vector<std::string> inputs;  // every INPUT operand, in order
  std::string output;
  int jobs = 0;  // parallel jobs of a batch; 0: one per core
  std::vector<ParameterRequest> parameters;  // in the order given
  int32_t blockSize = 1024;
  bool compensateLatency = true;
  std::string preroll = "0";  // a duration, resolved once the sample rate is known
  std::string tail = "0";
  std::optional<std::string> format;
  std::optional<std::string> encoding;
  std::optional<int> channels;
  ProgressBar::Mode progress = ProgressBar::Mode::Automatic;
};

// Throws UsageError for anything it cannot make sense of.
CommandLine parseCommandLine(int argc, char** argv);

// A duration: a count of samples, or seconds when it ends in 's' ("1.5s").
// Throws UsageError for a negative, malformed or absurdly long one.
int64_t durationInFrames(const std::string& text, double sampleRate, const char* option);

const char* helpText();

// Every long option the parser knows, for checking that the help covers them.
std::vector<std::string> longOptionNames();
