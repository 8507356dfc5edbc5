// The two things the tool does: list a plug-in's parameters, and render.
#pragma once

#include <string>

#include "tools/render/command_line.h"

// Prints the plug-in's parameters after the requested settings.
void listParameters(const CommandLine& line);

// Prints every preset's name and description, one a line.
void listPresets();

// Renders INPUT to OUTPUT (or to three stems). Warnings go to standard error.
void renderFile(const CommandLine& line);

// The stem file that `output` names for one part, e.g. "a.wav" and
// "stochastic" give "a-stochastic.wav"; an `output` that is a folder takes
// the input's name and the extension of `format` (else the input's).
std::string stemPath(const std::string& output, const std::string& input, const std::string& stem,
                     const std::string& extension);
