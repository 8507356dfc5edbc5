/*
 * Implements the test helpers: a scratch folder under the system temp directory that is removed
 * with all its contents on destruction, WAV writing and reading through libsndfile, and a
 * generated signal that differs per channel.
 */
#include "tests/tools/render_test_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovrask-render-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so afterwards pattern holds the name of the folder it
  // created.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
  folder_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> ScratchFolder::names() const {
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator(folder_))
    result.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted to make comparisons stable.
  std::sort(result.begin(), result.end());
  return result;
}

void writeSound(const std::string& path, const std::vector<float>& interleaved, int channels,
                int sampleRate, int format) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = sampleRate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  // Frames are the sample count divided by channels; a trailing partial frame is dropped.
  sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()) / channels);
  sf_close(file);
}

Sound readSound(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("cannot read " + path);
  Sound sound;
  sound.channels = info.channels;
  sound.sampleRate = info.samplerate;
  sound.format = info.format;
  // Sized from the frame count libsndfile reports, times the channel count.
  sound.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_readf_float(file, sound.samples.data(), info.frames);
  sf_close(file);
  return sound;
}

std::vector<float> testSignal(long long frames, int channels) {
  std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
  for (long long i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(i * channels + c)] =
          0.4f * static_cast<float>(std::sin(0.01 * static_cast<double>(i) * (c + 1) + 0.3)) +
          0.05f * static_cast<float>((i * 7919 + c * 104729) % 113) / 113.0f + 0.01f;
  return samples;
}
