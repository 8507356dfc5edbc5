#include "tools/render/audio_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/render/render_error.h"

// ---------------------------------------------------------------- reading

AudioReader::AudioReader(const std::string& path) : path_(path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0)
    throw RenderError("input '" + path + "': " + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw RenderError("input '" + path + "' is a folder, not a sound file");
  file_ = sf_open(path.c_str(), SFM_READ, &info_);
  if (file_ == nullptr)
    throw RenderError("input '" + path + "' cannot be read: " + sf_strerror(nullptr));
  if (info_.channels < 1 || info_.samplerate < 1) {
    sf_close(file_);
    file_ = nullptr;
    throw RenderError("input '" + path + "' has no usable channels or sample rate");
  }
}

AudioReader::~AudioReader() {
  if (file_ != nullptr) sf_close(file_);
}

int64_t AudioReader::read(float* interleaved, int64_t frames) {
  const sf_count_t got = sf_readf_float(file_, interleaved, frames);
  if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
    throw RenderError("input '" + path_ + "' cannot be read: " + sf_strerror(file_));
  return got;
}

// ---------------------------------------------------------------- formats

namespace {

struct NamedFormat {
  const char* name;
  int code;
};

constexpr NamedFormat kContainers[] = {
    {"wav", SF_FORMAT_WAV}, {"flac", SF_FORMAT_FLAC}, {"aiff", SF_FORMAT_AIFF},
    {"aif", SF_FORMAT_AIFF}, {"ogg", SF_FORMAT_OGG},  {"oga", SF_FORMAT_OGG},
};

constexpr NamedFormat kEncodings[] = {
    {"pcm16", SF_FORMAT_PCM_16}, {"pcm24", SF_FORMAT_PCM_24}, {"pcm32", SF_FORMAT_PCM_32},
    {"float", SF_FORMAT_FLOAT},  {"double", SF_FORMAT_DOUBLE}, {"vorbis", SF_FORMAT_VORBIS},
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

template <size_t N>
std::optional<int> lookUp(const NamedFormat (&table)[N], const std::string& name) {
  for (const NamedFormat& entry : table)
    if (lower(name) == entry.name) return entry.code;
  return std::nullopt;
}

int usualEncoding(int container) {
  switch (container) {
    case SF_FORMAT_FLAC:
      return SF_FORMAT_PCM_24;
    case SF_FORMAT_OGG:
      return SF_FORMAT_VORBIS;
    default:
      return SF_FORMAT_FLOAT;
  }
}

bool containerHolds(int container, int encoding) {
  SF_INFO probe{};
  probe.format = container | encoding;
  probe.channels = 2;
  probe.samplerate = 44100;
  return sf_format_check(&probe) != 0;
}

}  // namespace

int chooseOutputFormat(int inputFormat, const std::string& outputPath,
                       const std::optional<std::string>& container,
                       const std::optional<std::string>& encoding) {
  int major = inputFormat & SF_FORMAT_TYPEMASK;
  if (container) {
    const auto code = lookUp(kContainers, *container);
    if (!code) throw UsageError("unknown format '" + *container + "' (wav, flac, aiff or ogg)");
    major = *code;
  } else {
    const size_t dot = outputPath.find_last_of('.');
    const size_t slash = outputPath.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      if (const auto code = lookUp(kContainers, outputPath.substr(dot + 1))) major = *code;
  }
  const bool knownContainer =
      std::any_of(std::begin(kContainers), std::end(kContainers),
                  [major](const NamedFormat& entry) { return entry.code == major; });
  if (!knownContainer) major = SF_FORMAT_WAV;  // an input format we do not write

  if (encoding) {
    const auto code = lookUp(kEncodings, *encoding);
    if (!code)
      throw UsageError("unknown encoding '" + *encoding +
                       "' (pcm16, pcm24, pcm32, float, double or vorbis)");
    if (!containerHolds(major, *code))
      throw UsageError("the output format cannot hold the encoding '" + *encoding + "'");
    return major | *code;
  }
  const int inputEncoding = inputFormat & SF_FORMAT_SUBMASK;
  if (containerHolds(major, inputEncoding)) return major | inputEncoding;
  return major | usualEncoding(major);
}

// ---------------------------------------------------------------- cleanup on signals

namespace {

constexpr int kSlots = 16;
constexpr size_t kPathLength = 4096;
char pendingPaths[kSlots][kPathLength];
volatile sig_atomic_t slotInUse[kSlots];
volatile sig_atomic_t interruptCount = 0;

void removePendingFiles() {
  for (int i = 0; i < kSlots; ++i)
    if (slotInUse[i] != 0) unlink(pendingPaths[i]);
}

void writeLine(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

[[noreturn]] void dieBy(int signalNumber) {
  removePendingFiles();
  // Die by the same signal, so that whoever started us sees what happened;
  // inside its handler the signal is blocked until released here.
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

void onInterrupt(int signalNumber) {
  // The first request stops the render at the next block; a second one, or
  // a plug-in stuck inside a call, ends the process at once.
  interruptCount = interruptCount + 1;
  if (interruptCount > 1) dieBy(signalNumber);
}

void onCrash(int signalNumber) {
  writeLine("tovrask-render: crashed inside the run (the plug-in, most likely); "
            "no output was written\n");
  dieBy(signalNumber);
}

int claimSlot(const std::string& path) {
  if (path.size() >= kPathLength) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slotInUse[i] == 0) {
      std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
      std::atomic_signal_fence(std::memory_order_seq_cst);
      slotInUse[i] = 1;
      return i;
    }
  }
  return -1;
}

void releaseSlot(int slot) {
  if (slot >= 0) slotInUse[slot] = 0;
}

}  // namespace

void installCleanupHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onInterrupt;
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaction(signalNumber, &action, nullptr);
  action.sa_handler = onCrash;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
    sigaction(signalNumber, &action, nullptr);
}

bool interruptRequested() { return interruptCount > 0; }

// ---------------------------------------------------------------- writing

PendingAudioFile::PendingAudioFile(const std::string& finalPath, int format, int channels,
                                   int sampleRate)
    : finalPath_(finalPath) {
  struct stat status {};
  if (stat(finalPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    throw RenderError("output '" + finalPath + "' is a folder");

  std::string pattern = finalPath + ".partial-XXXXXX";
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0)
    throw RenderError("output '" + finalPath + "' cannot be written: " + std::strerror(errno));
  temporaryPath_ = pattern;
  slot_ = claimSlot(temporaryPath_);

  // mkstemp makes the file private; the finished file gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);

  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  if (sf_format_check(&info) == 0) {
    close(descriptor);
    discard();
    throw RenderError("output '" + finalPath + "': the chosen format cannot hold " +
                      std::to_string(channels) + " channels at " + std::to_string(sampleRate) +
                      " Hz");
  }
  file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
  if (file_ == nullptr) {
    const std::string why = sf_strerror(nullptr);
    close(descriptor);
    discard();
    throw RenderError("output '" + finalPath + "' cannot be written: " + why);
  }
  // Samples beyond full scale saturate in integer formats instead of wrapping.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

PendingAudioFile::~PendingAudioFile() {
  if (!committed_) discard();
}

void PendingAudioFile::write(const float* interleaved, int64_t frames) {
  if (frames <= 0) return;
  if (sf_writef_float(file_, interleaved, frames) != frames)
    throw RenderError("output '" + finalPath_ + "' cannot be written: " + sf_strerror(file_));
}

void PendingAudioFile::commit() {
  const int closing = sf_close(file_);
  file_ = nullptr;
  if (closing != 0)
    throw RenderError("output '" + finalPath_ + "' cannot be finished: " + sf_error_number(closing));
  if (rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0)
    throw RenderError("output '" + finalPath_ + "' cannot be given its name: " +
                      std::strerror(errno));
  committed_ = true;
  releaseSlot(slot_);
  slot_ = -1;
}

void PendingAudioFile::discard() {
  if (file_ != nullptr) {
    sf_close(file_);
    file_ = nullptr;
  }
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  releaseSlot(slot_);
  slot_ = -1;
}
