/*
 * Opens sound inputs through libsndfile, picks an output format from the names given and the
 * input's own format, and writes outputs that appear only when complete. AudioReader opens a
 * regular file by name, and standard input, a FIFO or a device through a descriptor, noting when
 * that descriptor cannot seek. chooseOutputFormat settles the container first, from an explicit
 * name, then the output's extension, then the input, and only then the encoding. PendingAudioFile
 * writes either a temporary file beside the target, renamed over it by commit, or an unnamed spool
 * file copied to a stream by commit. Temporary names live in fixed slots that the handlers set up
 * by installCleanupHandlers unlink when a signal stops or crashes the process.
 */
#include "tools/render/audio_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tools/render/render_error.h"

// ---------------------------------------------------------------- reading

namespace {

// "-" stands for standard input when reading and for standard output when writing.
bool isStandardStream(const std::string& path) { return path == "-"; }

// Builds the label for error messages: the stream's description for "-", otherwise the quoted
// path, so "song.wav" becomes 'song.wav'.
std::string shownName(const std::string& path, const char* stream) {
  return isStandardStream(path) ? std::string(stream) : "'" + path + "'";
}

}  // namespace

AudioReader::AudioReader(const std::string& path) : path_(path) {
  const std::string who = "input " + shownName(path, "(standard input)");
  if (isStandardStream(path)) {
    // A terminal is refused, so the tool never sits waiting on keyboard input.
    if (isatty(STDIN_FILENO) != 0)
      throw RenderError("standard input is a terminal; pipe a sound file in, or name one");
    // Passing false keeps descriptor 0 open after libsndfile closes its handle, because the
    // process still owns standard input.
    openDescriptor(STDIN_FILENO, false, who);
    return;
  }
  struct stat status {};
  // stat follows symbolic links, so a link to a regular file is opened by name like the file
  // itself.
  if (stat(path.c_str(), &status) != 0) throw RenderError(who + ": " + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw RenderError(who + " is a folder, not a sound file");
  if (S_ISREG(status.st_mode)) {
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    // No handle exists after a failed open, so the error text comes from sf_strerror(nullptr).
    if (file_ == nullptr) throw RenderError(who + " cannot be read: " + sf_strerror(nullptr));
    checkShape(who);
    return;
  }
  // A FIFO, a device or a socket: read as a stream, until its data ends.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw RenderError(who + ": " + std::strerror(errno));
  openDescriptor(descriptor, true, who);
}

void AudioReader::openDescriptor(int descriptor, bool closeWhenDone, const std::string& who) {
  // The seek test runs before libsndfile reads anything. A descriptor that cannot seek, such as a
  // pipe, is a stream: knownFrames then answers -1 and errors name the pipe.
  stream_ = lseek(descriptor, 0, SEEK_CUR) < 0;
  file_ = sf_open_fd(descriptor, SFM_READ, &info_, closeWhenDone ? SF_TRUE : SF_FALSE);
  if (file_ == nullptr) {
    const std::string why = sf_strerror(nullptr);
    // Only a descriptor this reader opened itself is closed here; standard input is left open.
    if (closeWhenDone) close(descriptor);
    if (stream_)
      throw RenderError(who + " cannot be read from a pipe: " + why +
                        " (a format that must be searched, such as FLAC or OGG, needs a file; "
                        "a stream can be WAV, AIFF or AU)");
    throw RenderError(who + " cannot be read: " + why);
  }
  checkShape(who);
}

void AudioReader::checkShape(const std::string& who) {
  // The handle is closed here because a destructor never runs when the constructor throws. Zero
  // channels or a zero rate is refused before any frame arithmetic depends on it.
  if (info_.channels < 1 || info_.samplerate < 1) {
    sf_close(file_);
    file_ = nullptr;
    throw RenderError(who + " has no usable channels or sample rate");
  }
}

AudioReader::~AudioReader() {
  if (file_ != nullptr) sf_close(file_);
}

int64_t AudioReader::read(float* interleaved, int64_t frames) {
  // The count is in frames, and each frame fills channels floats of the interleaved buffer.
  const sf_count_t got = sf_readf_float(file_, interleaved, frames);
  // A negative count is always a fault. A count of zero is the end of the data unless sf_error
  // reports a fault.
  if (got < 0 || (got == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
    throw RenderError("input " + shownName(path_, "(standard input)") +
                      " cannot be read: " + sf_strerror(file_));
  return got;
}

// ---------------------------------------------------------------- formats

namespace {

// Pairs a user-facing name with a libsndfile subformat code.
struct NamedFormat {
  const char* name;
  int code;
};

// Containers by the names and extensions users give them; some hold one
// encoding only.
struct Container {
  const char* name;
  int major;
  int onlyEncoding;  // 0: any the container holds
};
// Several names map to the same container, such as aif and aiff or ogg and oga. The input-matching
// loop in chooseOutputFormat takes the first entry that fits, so the order of entries decides
// which name an input's container gets.
constexpr Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, 0},          {"flac", SF_FORMAT_FLAC, 0},
    {"aiff", SF_FORMAT_AIFF, 0},        {"aif", SF_FORMAT_AIFF, 0},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS}, {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},  {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
};

// Names accepted for an encoding, matched case-insensitively, each with its libsndfile subformat
// code.
constexpr NamedFormat kEncodings[] = {
    {"pcm16", SF_FORMAT_PCM_16}, {"pcm24", SF_FORMAT_PCM_24}, {"pcm32", SF_FORMAT_PCM_32},
    {"float", SF_FORMAT_FLOAT},  {"double", SF_FORMAT_DOUBLE}, {"vorbis", SF_FORMAT_VORBIS},
};

std::string lower(std::string text) {
  // The cast to unsigned char matters: passing tolower a negative char value is undefined
  // behaviour.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<int> findEncoding(const std::string& name) {
  for (const NamedFormat& entry : kEncodings)
    if (lower(name) == entry.name) return entry.code;
  return std::nullopt;
}

const Container* findContainer(const std::string& name) {
  for (const Container& entry : kContainers)
    if (lower(name) == entry.name) return &entry;
  return nullptr;
}

bool containerHolds(int container, int encoding) {
  // sf_format_check needs a full shape, so a sample shape of 2 channels at 48000 Hz stands in. The
  // real shape is checked again in the PendingAudioFile constructor.
  SF_INFO probe{};
  probe.format = container | encoding;
  probe.channels = 2;
  probe.samplerate = 48000;
  return sf_format_check(&probe) != 0;
}

int usualEncoding(const Container& container) {
  if (container.onlyEncoding != 0) return container.onlyEncoding;
  // Use the container's one fixed encoding when it has one. FLAC gets PCM 24, since it stores
  // integer samples only; WAV and AIFF get float.
  return container.major == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
}

bool canWrite(const Container& container) {
  // A container counts as writable when libsndfile accepts it with its usual encoding, so mp3 or
  // opus drop out when the library cannot write them.
  return containerHolds(container.major, usualEncoding(container));
}

// The extension after the last dot of the file name, without the dot; empty
// when the name has none (a leading dot starts a hidden name, not an extension).
std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  // For "dir.v2/take" the last dot is at 3 and the name starts at 7, so there is no extension. For
  // ".hidden" the dot sits at nameStart, so there is none either. "song.FLAC" gives "FLAC"; case
  // is kept and findContainer lowers it.
  if (dot == std::string::npos || dot <= nameStart) return "";
  return path.substr(dot + 1);
}

}  // namespace

// Comma-separated, in table order, so aliases such as aif and oga are listed as well.
std::string writableContainers() {
  std::string list;
  for (const Container& container : kContainers)
    if (canWrite(container)) list += (list.empty() ? "" : ", ") + std::string(container.name);
  return list;
}

int chooseOutputFormat(int inputFormat, const std::string& outputPath,
                       const std::optional<std::string>& container,
                       const std::optional<std::string>& encoding) {
  const Container* chosen = nullptr;
  // An explicit container wins even over an extension that names a different one.
  if (container) {
    chosen = findContainer(*container);
    if (chosen == nullptr)
      throw UsageError("unknown format '" + *container + "' (" + writableContainers() + ")");
  } else if (outputPath != "-") {
    const std::string extension = extensionOf(outputPath);
    if (!extension.empty()) {
      chosen = findContainer(extension);
      // An unknown extension, such as "out.txt", is an error rather than a silent WAV.
      if (chosen == nullptr)
        throw UsageError("cannot tell a format from the extension of '" + outputPath +
                         "': the formats written are " + writableContainers() +
                         " (or name one with --format)");
    }
  }
  if (chosen == nullptr) {
    // No name to go by: the input's container when we write it, else WAV.
    const int inputMajor = inputFormat & SF_FORMAT_TYPEMASK;
    const int inputEncoding = inputFormat & SF_FORMAT_SUBMASK;
    // An OGG Opus input skips "ogg" and "oga", whose fixed encoding is Vorbis, and lands on
    // "opus". A container missing from the table, such as AU, matches nothing and falls back to
    // WAV.
    for (const Container& entry : kContainers)
      if (entry.major == inputMajor &&
          (entry.onlyEncoding == 0 || entry.onlyEncoding == inputEncoding)) {
        chosen = &entry;
        break;
      }
    if (chosen == nullptr) chosen = findContainer("wav");
  }
  // This check runs whichever way the container was chosen, so even an explicitly named format
  // fails when this library cannot write it.
  if (!canWrite(*chosen))
    throw UsageError("this libsndfile cannot write " + std::string(chosen->name) +
                     "; it writes " + writableContainers());

  if (encoding) {
    const auto code = findEncoding(*encoding);
    if (!code)
      throw UsageError("unknown encoding '" + *encoding +
                       "' (pcm16, pcm24, pcm32, float, double or vorbis)");
    // A container with a fixed encoding accepts only that one: "ogg" with "pcm16" is refused
    // before libsndfile is even asked.
    if ((chosen->onlyEncoding != 0 && *code != chosen->onlyEncoding) ||
        !containerHolds(chosen->major, *code))
      throw UsageError("the output format " + std::string(chosen->name) +
                       " cannot hold the encoding '" + *encoding + "'");
    return chosen->major | *code;
  }
  const int inputEncoding = inputFormat & SF_FORMAT_SUBMASK;
  // A 16-bit WAV written as FLAC stays PCM 16. A float WAV written as FLAC fails containerHolds
  // and gets FLAC's usual PCM 24.
  if (chosen->onlyEncoding == 0 && containerHolds(chosen->major, inputEncoding))
    return chosen->major | inputEncoding;
  return chosen->major | usualEncoding(*chosen);
}

bool encodingClips(int format) {
  const int encoding = format & SF_FORMAT_SUBMASK;
  // Only float and double carry values beyond full scale; every other encoding counts as clipping.
  return encoding != SF_FORMAT_FLOAT && encoding != SF_FORMAT_DOUBLE;
}

// ---------------------------------------------------------------- cleanup on signals

namespace {

// Paths are kept in fixed static arrays because a signal handler may not allocate or take locks. A
// path of kPathLength bytes or more, or a seventeenth pending file, gets no slot.
constexpr int kSlots = 16;
constexpr size_t kPathLength = 4096;
char pendingPaths[kSlots][kPathLength];
volatile sig_atomic_t slotInUse[kSlots];
volatile sig_atomic_t interruptCount = 0;

// The handler paths call only unlink, write, signal, sigprocmask, raise and _exit, all
// async-signal-safe in POSIX.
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
  // Runs only if raise did not end the process. It still reports the signal in the shell's
  // 128-plus-number convention.
  _exit(128 + signalNumber);
}

void onInterrupt(int signalNumber) {
  // The first request stops the render at the next block; a second one, or
  // a plug-in stuck inside a call, ends the process at once.
  interruptCount = interruptCount + 1;
  // Each of SIGINT, SIGTERM and SIGHUP adds to the count. interruptRequested answers true from the
  // first, and the second ends the process after cleanup.
  if (interruptCount > 1) dieBy(signalNumber);
}

void onCrash(int signalNumber) {
  // SA_RESETHAND has already restored the default action, so a second crash during this cleanup
  // ends the process at once.
  writeLine("tovrask-render: crashed inside the run (the plug-in, most likely); "
            "no output was written\n");
  dieBy(signalNumber);
}

int claimSlot(const std::string& path) {
  // A path must fit together with its terminating nul; -1 means the file is not tracked.
  if (path.size() >= kPathLength) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slotInUse[i] == 0) {
      // The copy includes the nul; the size check above guarantees it fits.
      std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
      // The fence stops the compiler from setting the flag before the copy, so a handler arriving
      // between the two never unlinks a half-copied path.
      std::atomic_signal_fence(std::memory_order_seq_cst);
      slotInUse[i] = 1;
      return i;
    }
  }
  return -1;
}

void releaseSlot(int slot) {
  // Accepts the -1 of a failed claim, which leaves nothing to release.
  if (slot >= 0) slotInUse[slot] = 0;
}

}  // namespace

void installCleanupHandlers() {
  struct sigaction action {};
  // sa_flags is zero here, so SA_RESTART is not set. System calls interrupted by these signals
  // return EINTR, which writeAll, commit and the batch loop retry.
  sigemptyset(&action.sa_mask);
  action.sa_handler = onInterrupt;
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaction(signalNumber, &action, nullptr);
  action.sa_handler = onCrash;
  // SA_RESETHAND makes each crash handler run once; after that, the signal's default action
  // applies.
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
    sigaction(signalNumber, &action, nullptr);
}

bool interruptRequested() { return interruptCount > 0; }

// ---------------------------------------------------------------- writing

namespace {

// Where an output's bytes go: a regular file (or a name not yet taken) gets
// a file beside it renamed over it when complete; anything else that exists
// (standard output, a pipe, a FIFO, a terminal-less character device) is
// written through in place and never replaced.
struct OutputTarget {
  // Holds a symbolic link's resolved target, or the given name otherwise.
  std::string path;  // a symbolic link's target; the name itself otherwise
  // True for an output that exists and cannot be replaced, so it must be written through in place.
  bool throughStream = false;
};

// Decides, before anything is created, whether the output is replaced by rename or written through
// as a stream.
OutputTarget resolveOutput(const std::string& given) {
  if (given == "-") {
    if (isatty(STDOUT_FILENO) != 0)
      throw RenderError("standard output is a terminal; redirect it to a file or a pipe, or "
                        "name an output file");
    return {given, true};
  }
  std::string path = given;
  struct stat status {};
  // A symbolic link stays; what it points to is written (or created), link
  // after link, as the kernel would follow them.
  for (int hops = 0; lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode); ++hops) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    // More than 40 hops is treated as a loop.
    if (error || hops >= 40)
      throw RenderError("output '" + given + "' is a symbolic link that cannot be followed" +
                        (error ? ": " + error.message() : std::string(" (a loop)")));
    // A relative target is resolved from the link's own folder: the link "out/a.wav" pointing to
    // "../b.wav" gives "out/../b.wav".
    path = target.is_absolute() ? target.string()
                                : (std::filesystem::path(path).parent_path() / target).string();
  }
  if (stat(path.c_str(), &status) != 0) {
    // A name not yet taken is fine; it will be created by rename.
    if (errno == ENOENT) return {path, false};
    throw RenderError("output '" + given + "': " + std::strerror(errno));
  }
  if (S_ISREG(status.st_mode)) return {path, false};
  if (S_ISDIR(status.st_mode)) throw RenderError("output '" + given + "' is a folder");
  if (S_ISBLK(status.st_mode))
    throw RenderError("output '" + given + "' is a block device; refusing to write a sound file "
                      "over a disk");
  if (S_ISSOCK(status.st_mode))
    throw RenderError("output '" + given + "' is a socket; a sound file cannot be written to it");
  // What remains, a FIFO or a character device, is written through in place.
  return {path, true};
}

// An unnamed file in the temporary folder: it vanishes with the process.
int anonymousFile() {
  // TMPDIR is used when set and non-empty, /tmp otherwise.
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                        "/tovrask-render-XXXXXX";
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) return -1;
  // Unlinking right away leaves the data reachable only through the descriptor, so nothing is left
  // behind however the process ends.
  unlink(pattern.c_str());
  return descriptor;
}

// Loops over partial writes, retries EINTR, and reports EPIPE as a closed reader.
void writeAll(int descriptor, const char* data, size_t size, const std::string& who) {
  while (size > 0) {
    const ssize_t done = ::write(descriptor, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      throw RenderError(who + " cannot be written: " +
                        (errno == EPIPE ? std::string("the reading end was closed")
                                        : std::string(std::strerror(errno))));
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
}

}  // namespace

PendingAudioFile::PendingAudioFile(const std::string& finalPath, int format, int channels,
                                   int sampleRate)
    : finalPath_(finalPath), format_(format) {
  // Resolving first makes a folder or a refused device fail before any file is made.
  const OutputTarget target = resolveOutput(finalPath);
  const std::string who = "output " + shownName(finalPath, "(standard output)");

  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  // The real channel count and rate are checked here, unlike the sample shape in containerHolds.
  if (sf_format_check(&info) == 0)
    throw RenderError(who + ": the chosen format cannot hold " + std::to_string(channels) +
                      " channels at " + std::to_string(sampleRate) + " Hz");

  int descriptor = -1;
  if (target.throughStream) {
    // The sound file is made aside and copied through once complete: every
    // format's header then holds its true length, and a failed run sends
    // nothing on.
    destination_ = finalPath == "-" ? STDOUT_FILENO
                                    : open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (destination_ < 0) throw RenderError(who + " cannot be opened: " + std::strerror(errno));
    // Standard output is never closed by this object.
    closeDestination_ = finalPath != "-";
    descriptor = anonymousFile();
    if (descriptor < 0) {
      const std::string why = std::strerror(errno);
      // discard closes the destination opened above.
      discard();
      throw RenderError(who + ": no room for the file in the temporary folder: " + why);
    }
    spool_ = descriptor;
  } else {
    targetPath_ = target.path;
    // The temporary name sits beside the target in the same folder, so the later rename stays
    // within one filesystem.
    std::string pattern = target.path + ".partial-XXXXXX";
    descriptor = mkstemp(pattern.data());
    if (descriptor < 0) throw RenderError(who + " cannot be written: " + std::strerror(errno));
    temporaryPath_ = pattern;
    // The slot is claimed right after creation, so from here on a signal removes the partial file.
    slot_ = claimSlot(temporaryPath_);
    // mkstemp makes the file private; the finished file gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    // With a umask of 022 the finished file gets mode 0644.
    fchmod(descriptor, 0666 & ~mask);
  }

  // In the stream case, SF_FALSE keeps the spool open after sf_close, so commit can reread it. In
  // the file case, libsndfile closes the descriptor.
  file_ = sf_open_fd(descriptor, SFM_WRITE, &info, target.throughStream ? SF_FALSE : SF_TRUE);
  if (file_ == nullptr) {
    const std::string why = sf_strerror(nullptr);
    // In the stream case the descriptor is spool_, which discard closes.
    if (!target.throughStream) close(descriptor);
    discard();
    throw RenderError(who + " cannot be written: " + why);
  }
  // Samples beyond full scale saturate in integer formats instead of wrapping.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

PendingAudioFile::~PendingAudioFile() {
  if (!committed_) discard();
}

// A short write throws rather than dropping frames silently.
void PendingAudioFile::write(const float* interleaved, int64_t frames) {
  if (frames <= 0) return;
  if (sf_writef_float(file_, interleaved, frames) != frames)
    throw RenderError("output " + shownName(finalPath_, "(standard output)") +
                      " cannot be written: " + sf_strerror(file_));
}

void PendingAudioFile::commit() {
  const std::string who = "output " + shownName(finalPath_, "(standard output)");
  // sf_close finishes the header with the true length, so it has to come before any copying or
  // renaming.
  const int closing = sf_close(file_);
  file_ = nullptr;
  if (closing != 0) throw RenderError(who + " cannot be finished: " + sf_error_number(closing));
  if (spool_ >= 0) {
    // The spool is rewound so the copy starts at its first byte.
    if (lseek(spool_, 0, SEEK_SET) != 0)
      throw RenderError(who + " cannot be finished: " + std::strerror(errno));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(spool_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw RenderError(who + " cannot be finished: " + std::strerror(errno));
      if (got == 0) break;
      writeAll(destination_, buffer, static_cast<size_t>(got), who);
    }
    // committed_ is set before discard, which then only closes the spool and the destination.
    committed_ = true;
    discard();
    return;
  }
  // rename replaces the target in one step. On failure committed_ stays false, so the destructor
  // unlinks the temporary file.
  if (rename(temporaryPath_.c_str(), targetPath_.c_str()) != 0)
    throw RenderError(who + " cannot be given its name: " + std::strerror(errno));
  committed_ = true;
  // The temporary name no longer exists, so its slot is freed; a signal must not unlink a path
  // that a later file may reuse.
  releaseSlot(slot_);
  slot_ = -1;
}

// Each handle is reset after closing, so a second call, such as one from the destructor after a
// failed commit, does nothing twice.
void PendingAudioFile::discard() {
  if (file_ != nullptr) {
    sf_close(file_);
    file_ = nullptr;
  }
  if (spool_ >= 0) close(spool_);
  spool_ = -1;
  if (closeDestination_ && destination_ >= 0) close(destination_);
  destination_ = -1;
  if (!temporaryPath_.empty() && !committed_) unlink(temporaryPath_.c_str());
  releaseSlot(slot_);
  slot_ = -1;
}
