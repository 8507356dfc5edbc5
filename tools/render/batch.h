// Many files in one run: several inputs, or a folder of them, into an output
// folder, rendered by parallel jobs.
#pragma once

#include <string>
#include <vector>

#include "tools/render/command_line.h"

// A batch: more than one input, an input that is a folder, or (without
// --stems) an output that is a folder or ends in '/'.
bool isBatch(const CommandLine& line);

struct BatchItem {
  std::string input;
  std::string output;  // the file, or for stems the folder ending in '/'
};

// The files a batch renders, in order: each input file, and the sound files
// of each input folder (not its subfolders), sorted by name. Outputs take the
// input's name (the extension --format names, if given) in the output
// folder. Throws UsageError when nothing is left or two outputs collide.
std::vector<BatchItem> planBatch(const CommandLine& line);

// Renders every item, `line.jobs` at a time (0: one per core), each job a
// process of its own with its own effect: a file that fails, even by a
// crashing plug-in, stops no other. One progress line covers the batch.
// Throws RenderError naming how many failed when any did.
void runBatch(const CommandLine& line);
