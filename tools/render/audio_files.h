// Sound files through libsndfile: the input, and outputs that appear under
// their final name only once complete.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tools/render/render_job.h"

class AudioReader : public FrameSource {
 public:
  // Throws RenderError for a missing or unreadable file.
  explicit AudioReader(const std::string& path);
  ~AudioReader();
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  const SF_INFO& info() const { return info_; }
  int64_t frames() const { return info_.frames; }
  int channels() const override { return info_.channels; }
  int64_t knownFrames() const override { return info_.frames; }
  int sampleRate() const { return info_.samplerate; }
  // Reads up to `frames` interleaved frames; answers how many it read (0 at the end).
  int64_t read(float* interleaved, int64_t frames) override;

 private:
  std::string path_;
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
};

// The libsndfile format of an output: the container from `container`, else
// from the output's file extension, else the input's; the sample encoding
// from `encoding`, else the input's when the container holds it, else the
// container's usual one. Throws UsageError for unknown names or a pair the
// container cannot hold.
int chooseOutputFormat(int inputFormat, const std::string& outputPath,
                       const std::optional<std::string>& container,
                       const std::optional<std::string>& encoding);

// A file written under a temporary name beside its final one and renamed
// when `commit` is called. Until then nothing carries the final name; if the
// process dies by a signal, the temporary file is removed too.
class PendingAudioFile : public FrameSink {
 public:
  // Throws RenderError when the folder cannot take the file.
  PendingAudioFile(const std::string& finalPath, int format, int channels, int sampleRate);
  ~PendingAudioFile();
  PendingAudioFile(const PendingAudioFile&) = delete;
  PendingAudioFile& operator=(const PendingAudioFile&) = delete;

  void write(const float* interleaved, int64_t frames) override;
  // Closes the file and gives it its final name.
  void commit();

  const std::string& finalPath() const { return finalPath_; }
  const std::string& temporaryPath() const { return temporaryPath_; }

 private:
  void discard();

  std::string finalPath_;
  std::string temporaryPath_;
  SNDFILE* file_ = nullptr;
  int slot_ = -1;
  bool committed_ = false;
};

// Installs handlers that remove every pending temporary file when the
// process is stopped or crashes (a plug-in's fault included), then let the
// signal take its course. `interruptRequested` turns true on SIGINT, SIGTERM
// or SIGHUP, which the render loop answers by stopping cleanly.
void installCleanupHandlers();
bool interruptRequested();
