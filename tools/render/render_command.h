// The two things the tool does: list a plug-in's parameters, and render.
#pragma once

#include <memory>
#include <string>

#include "tools/render/command_line.h"
#include "tools/render/progress_bar.h"

// Prints the plug-in's parameters after the requested settings.
void listParameters(const CommandLine& line);

// Prints every preset's name and description, one a line.
void listPresets();

// Where a render's messages go: the terminal for one file, the batch's
// coordinator for a file of a batch.
class RenderReporter {
 public:
  virtual ~RenderReporter() = default;
  // The render starts; its input runs at this rate.
  virtual void begin(double sampleRate) = 0;
  // A warning or a note, one line, without the program's name.
  virtual void message(const std::string& text) = 0;
  // A file written whose path the user is told (the stems).
  virtual void wrote(const std::string& path) = 0;
  virtual ProgressSink& progress() = 0;
};

// Messages on standard error, paths on standard output, the progress bar as
// the command line asks.
class ConsoleReporter : public RenderReporter {
 public:
  explicit ConsoleReporter(ProgressBar::Mode mode) : mode_(mode) {}
  void begin(double sampleRate) override;
  void message(const std::string& text) override;
  void wrote(const std::string& path) override;
  ProgressSink& progress() override { return *bar_; }

 private:
  ProgressBar::Mode mode_;
  std::unique_ptr<ProgressBar> bar_;
};

// Renders line.input to line.output (or to three stems).
void renderFile(const CommandLine& line, RenderReporter& reporter);

// One file, or a batch when the command line names several inputs, a folder
// of inputs, or an output folder (see batch.h).
void runRenderCommand(const CommandLine& line);

// The stem file that `output` names for one part, e.g. "a.wav" and
// "stochastic" give "a-stochastic.wav"; an `output` that is a folder takes
// the input's name and the extension of `format` (else the input's).
std::string stemPath(const std::string& output, const std::string& input, const std::string& stem,
                     const std::string& extension);
