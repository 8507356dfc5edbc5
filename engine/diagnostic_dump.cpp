// The diagnostic spectrum dump: on the host's idle call, append the spectra of the
// last decomposed frame to a text file, one block per new frame.
//
// The file sits at a fixed path, usually in a folder every local user can write
// to. It is therefore never reached through a symbolic link and is created
// readable by its owner only, so another user cannot point the writes elsewhere.
// Whatever already stands at the path must be a plain file of this user with no
// second name: a hard link to one of the user's own files or a FIFO that nobody
// reads (which would block the host's thread) is left alone.
//
// The file never grows past spectrumDumpLimit: a block that might cross it is
// skipped, like any other block the file cannot take.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>

#include "engine/decompose_effect.h"

namespace {

// Collects the text in a fixed buffer and hands it to the file in large writes.
// After the first failed write it drops everything: a dump is all or nothing
// to the caller, who is never told.
class DumpWriter {
 public:
  explicit DumpWriter(int fd) : fd_(fd) {}
  DumpWriter(const DumpWriter&) = delete;
  DumpWriter& operator=(const DumpWriter&) = delete;

  // A float widened to double, six significant digits in the shortest of fixed and
  // exponent notation, as printf's %g writes it, whatever locale the host has set.
  void number(float value) {
    reserve(kLongestNumber);
    const auto [end, error] =
        std::to_chars(buffer_ + used_, buffer_ + sizeof buffer_, static_cast<double>(value),
                      std::chars_format::general, 6);
    if (error == std::errc()) used_ = static_cast<std::size_t>(end - buffer_);
  }

  void character(char c) {
    reserve(1);
    buffer_[used_++] = c;
  }

  void flush() {
    std::size_t done = 0;
    while (!failed_ && done < used_) {
      const ssize_t written = ::write(fd_, buffer_ + done, used_ - done);
      if (written > 0) {
        done += static_cast<std::size_t>(written);
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else {
        failed_ = true;
      }
    }
    used_ = 0;
  }

 private:
  // "-1.23457e-308" is 13 characters; room to spare.
  static constexpr std::size_t kLongestNumber = 32;

  void reserve(std::size_t count) {
    if (sizeof buffer_ - used_ < count) flush();
  }

  int fd_;
  bool failed_ = false;
  std::size_t used_ = 0;
  char buffer_[16384];
};

// The most a block can take: per bin three numbers of at most 13 characters
// ("-1.23457e-308" is longer than any float gives), two tabs and a newline;
// then the empty line.
int64_t longestBlock(int32_t binCount) { return int64_t{binCount} * (3 * 13 + 3) + 1; }

}  // namespace

int32_t DecomposeEffect::onIdle() {
  // Taking the flag before reading the buffers means a frame that completes while
  // the block is written raises it again and is dumped on the next call.
  if (spectrumReady.exchange(0, std::memory_order_acquire) != 1) return 1;
  if (spectrumDumpPath == nullptr) return 1;

  const int fd = ::open(spectrumDumpPath,
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return 1;
  struct stat file {};
  if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_nlink != 1 ||
      file.st_uid != ::geteuid()) {
    ::close(fd);
    return 1;
  }

  if (static_cast<int64_t>(file.st_size) > spectrumDumpLimit - longestBlock(BinCount)) {
    ::close(fd);
    return 1;
  }

  DumpWriter out(fd);
  const float* magnitudes = magnitudeBuffer.data();
  const float* model = modelMagnitudeBuffer.data();
  const float* frequencies = peakFrequencyBuffer.data();
  for (int32_t k = 0; k < BinCount; ++k) {
    out.number(magnitudes[k]);
    out.character('\t');
    out.number(model[k]);
    out.character('\t');
    out.number(frequencies[k]);
    out.character('\n');
  }
  out.character('\n');
  out.flush();
  ::close(fd);
  return 1;
}
