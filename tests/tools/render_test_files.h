// Scratch folders and small sound files for the tovrask-render tests.
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <string>
#include <vector>

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  // Names of the files the folder holds, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path folder_;
};

// Writes interleaved samples; `format` as libsndfile names it.
void writeSound(const std::string& path, const std::vector<float>& interleaved, int channels,
                int sampleRate, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT);

struct Sound {
  std::vector<float> samples;  // interleaved
  int channels = 0;
  int sampleRate = 0;
  int format = 0;
  long long frames() const { return channels > 0 ? static_cast<long long>(samples.size()) / channels : 0; }
};
Sound readSound(const std::string& path);

// A deterministic test signal: different on every channel, never zero.
std::vector<float> testSignal(long long frames, int channels);
