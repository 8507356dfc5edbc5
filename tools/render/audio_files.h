// Sound files through libsndfile: the input, and outputs that appear under
// their final name only once complete.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>

#include "tools/render/render_job.h"

// An input file, or "-" for standard input. A pipe, a FIFO or a device is
// read as a stream, until its data ends, whatever its header claims.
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
  // A pipe's header cannot hold the length: streams are read until they end.
  int64_t knownFrames() const override { return stream_ ? -1 : info_.frames; }
  bool isStream() const { return stream_; }
  int sampleRate() const { return info_.samplerate; }
  // Reads up to `frames` interleaved frames; answers how many it read (0 at the end).
  int64_t read(float* interleaved, int64_t frames) override;

 private:
  void openDescriptor(int descriptor, bool closeWhenDone, const std::string& who);
  void checkShape(const std::string& who);

  std::string path_;
  SNDFILE* file_ = nullptr;
  SF_INFO info_{};
  bool stream_ = false;
};

// The libsndfile format of an output: the container from `container`, else
// from the output's file extension, else (no extension, or standard output)
// the input's; the sample encoding from `encoding`, else the input's when the
// container holds it, else the container's usual one. Throws UsageError for
// unknown names, an extension that names no format written, or a pair the
// container cannot hold.
int chooseOutputFormat(int inputFormat, const std::string& outputPath,
                       const std::optional<std::string>& container,
                       const std::optional<std::string>& encoding);

// The container names this libsndfile can write, e.g. "wav, flac, aiff, ...".
std::string writableContainers();

// Whether the format's samples clip at full scale (every encoding but float
// and double).
bool encodingClips(int format);

// An output that appears complete or not at all. A regular file (or a new
// name; a symbolic link's target) is written under a temporary name beside
// it and renamed when `commit` is called: until then nothing carries the
// final name, and if the process dies by a signal the temporary file is
// removed too. Standard output ("-"), a pipe, a FIFO or a character device
// is never replaced: the file is made in an unnamed temporary file and
// copied through on `commit`. Block devices and sockets are refused.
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
  int format() const { return format_; }

 private:
  void discard();

  std::string finalPath_;
  std::string targetPath_;  // the file renamed over: a symbolic link's target
  std::string temporaryPath_;
  int format_;
  int spool_ = -1;        // the unnamed file of a stream output
  int destination_ = -1;  // where a stream output's bytes go
  bool closeDestination_ = false;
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
