/*
 * Renders several inputs, each in its own forked child process, and shows their combined progress.
 * planBatch expands folders into sorted sound files and maps each one to an output path, refusing
 * clashes. runBatch forks up to the job count; each child runs renderFile with a PipeReporter that
 * sends one-letter lines over a pipe. The parent polls every pipe, turns the lines into progress,
 * messages, written paths and errors, and reaps a child once its pipe ends. At the end it throws
 * if it was interrupted before starting every file, or if any job failed.
 */
#include "tools/render/batch.h"

#include <poll.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "tools/render/audio_files.h"
#include "tools/render/render_command.h"
#include "tools/render/render_error.h"

namespace {

namespace fs = std::filesystem;

// stat follows symbolic links, so a link to a folder counts as a folder.
bool isFolder(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Sound files a folder may hold, by extension.
bool looksLikeSound(const fs::path& path) {
  // The extension is lowered, so "A.WAV" matches; a name with no dot has an empty extension, which
  // is not listed.
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::set<std::string> known = {".wav", ".flac", ".aiff", ".aif", ".ogg", ".oga",
                                              ".opus", ".mp3", ".au", ".caf", ".w64", ".rf64"};
  return known.count(extension) != 0;
}

std::string folderOf(const std::string& output) {
  // Expects a non-empty output and appends a slash unless one is already there.
  return output.back() == '/' ? output : output + "/";
}

// ------------------------------------------------------------ one job

// What a job tells the coordinator, one line each: "P done total rate",
// "M message", "O path", "E error".
class PipeReporter : public RenderReporter, public ProgressSink {
 public:
  explicit PipeReporter(int descriptor) : descriptor_(descriptor) {}
  void begin(double sampleRate) override { rate_ = sampleRate; }
  void message(const std::string& text) override { send("M " + text); }
  void wrote(const std::string& path) override { send("O " + path); }
  ProgressSink& progress() override { return *this; }
  void update(int64_t done, int64_t total) override {
    const auto now = std::chrono::steady_clock::now();
    // Sends at most one line every 100 ms; updates in between are dropped.
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    send("P " + std::to_string(done) + " " + std::to_string(total) + " " +
         std::to_string(static_cast<int64_t>(rate_)));
  }
  void finish() override {}
  void fail(const std::string& text) { send("E " + text); }

 private:
  void send(std::string line) {
    // Newlines become spaces, so a message never splits into two protocol lines.
    for (char& c : line)
      if (c == '\n') c = ' ';
    line += '\n';
    // Lines up to PIPE_BUF bytes arrive whole.
    const char* data = line.data();
    size_t size = line.size();
    while (size > 0) {
      const ssize_t done = ::write(descriptor_, data, size);
      if (done < 0 && errno == EINTR) continue;
      // A write that fails or writes nothing stops sending silently; the coordinator still learns
      // the end through the pipe closing.
      if (done <= 0) return;
      data += done;
      size -= static_cast<size_t>(done);
    }
  }

  int descriptor_;
  double rate_ = 44100.0;
  std::chrono::steady_clock::time_point last_{};
};

[[noreturn]] void runJob(const CommandLine& line, const BatchItem& item, int descriptor) {
  PipeReporter reporter(descriptor);
  // A copy of the command line narrowed to this one item.
  CommandLine single = line;
  single.input = item.input;
  single.inputs = {item.input};
  single.output = item.output;
  int status = 0;
  try {
    renderFile(single, reporter);
  } catch (const std::exception& error) {
    reporter.fail(error.what());
    status = 1;
  }
  // _exit does not flush stdio buffers, so stdout is flushed first.
  std::fflush(stdout);
  _exit(status);
}

// ------------------------------------------------------------ the coordinator

struct Job {
  size_t item;
  int descriptor;
  // Holds bytes read after the last newline, until the rest of that line arrives.
  std::string pending;  // a line not yet complete
  // The job's last reported position in seconds of audio.
  double secondsDone = 0.0;
  std::vector<std::string> errors;
};

std::string clock(double seconds) {
  // 3725 seconds gives "1:02:05" and 65 gives "1:05"; a negative or non-finite value gives "?".
  if (!std::isfinite(seconds) || seconds < 0.0) return "?";
  const long total = std::lround(seconds);
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

class BatchProgress {
 public:
  BatchProgress(bool enabled, size_t files, double totalSeconds)
      : enabled_(enabled), files_(files), totalSeconds_(totalSeconds),
        started_(std::chrono::steady_clock::now()) {}

  void draw(size_t finished, double secondsDone) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - lastDrawn_ < std::chrono::milliseconds(200) && finished != lastFinished_)
      return;
    lastDrawn_ = now;
    lastFinished_ = finished;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    // Speed is seconds of audio per second of wall time: 120 seconds rendered in 10 gives 12.0x.
    const double speed = elapsed > 0.0 ? secondsDone / elapsed : 0.0;
    // Progress goes by audio seconds when any length is known, and by finished files otherwise.
    const double fraction =
        totalSeconds_ > 0.0 ? std::min(1.0, secondsDone / totalSeconds_)
                            : static_cast<double>(finished) / static_cast<double>(files_);
    constexpr int kWidth = 30;
    // A fraction of 0.5 fills 15 of 30 cells with '=', then '>', then spaces.
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<size_t>(filled), '=');
    if (filled < kWidth) bar += '>';
    bar.resize(kWidth, ' ');
    // Remaining audio seconds divided by speed; -1 when the speed is still unknown, shown as "?".
    const double left = speed > 0.0 ? (totalSeconds_ - secondsDone) / speed : -1.0;
    // "\r" returns to the start of the line and "\033[K" erases the rest of it.
    std::fprintf(stderr, "\r[%s] %3d%%  %zu of %zu files  %.1fx real time  %s left \033[K",
                 bar.c_str(), static_cast<int>(fraction * 100.0), finished, files_, speed,
                 clock(left).c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

  // A message line above the bar.
  void say(const std::string& text) {
    clear();
    std::fprintf(stderr, "tovrask-render: %s\n", text.c_str());
  }

  // Takes the bar off its line, to be drawn again below what comes next.
  void clear() {
    if (drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
  }

  void finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  bool enabled_;
  size_t files_;
  double totalSeconds_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point lastDrawn_{};
  size_t lastFinished_ = 0;
  bool drawn_ = false;
};

double secondsOf(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // An input that cannot be opened adds 0 seconds to the totals.
  if (file == nullptr) return 0.0;
  sf_close(file);
  return info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : 0.0;
}

}  // namespace

bool isBatch(const CommandLine& line) {
  if (line.inputs.size() > 1) return true;
  if (!line.inputs.empty() && isFolder(line.inputs.front())) return true;
  // With stems set, an output folder alone does not make a batch; otherwise a trailing slash or an
  // existing folder does.
  return !line.stems && !line.output.empty() && line.output != "-" &&
         (line.output.back() == '/' || isFolder(line.output));
}

std::vector<BatchItem> planBatch(const CommandLine& line) {
  if (line.output == "-")
    throw UsageError("several inputs need an output folder, not -");
  std::vector<std::string> files;
  for (const std::string& input : line.inputs) {
    if (input == "-") throw UsageError("a batch reads files, not standard input");
    if (!isFolder(input)) {
      files.push_back(input);
      continue;
    }
    std::vector<std::string> found;
    std::error_code error;
    // Not recursive. The found files are sorted afterwards, because the iteration order is
    // unspecified.
    for (const auto& entry : fs::directory_iterator(input, error))
      if (entry.is_regular_file(error) && looksLikeSound(entry.path()))
        found.push_back(entry.path().string());
    if (error) throw RenderError("input folder '" + input + "' cannot be read: " + error.message());
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  if (files.empty()) throw RenderError("no sound files to render in the inputs given");

  const std::string folder = folderOf(line.output);
  std::vector<BatchItem> items;
  std::map<std::string, std::string> taken;  // output name -> input
  for (const std::string& file : files) {
    fs::path name = fs::path(file).filename();
    // With a format given, "take.wav" becomes "take.flac" for flac.
    if (line.format) name.replace_extension("." + *line.format);
    // In stems mode every item gets the folder itself as output, and clashes are checked on the
    // file stem instead.
    const std::string output = line.stems ? folder : folder + name.string();
    const std::string key = line.stems ? name.stem().string() : output;
    // "a/x.wav" and "b/x.wav" would both become "out/x.wav", so the batch is refused before any
    // work starts.
    if (const auto clash = taken.find(key); clash != taken.end())
      throw UsageError("'" + clash->second + "' and '" + file +
                       "' would both be written as '" + name.string() + "' in '" + folder + "'");
    taken[key] = file;
    items.push_back({file, output});
  }
  return items;
}

void runBatch(const CommandLine& line) {
  const std::vector<BatchItem> items = planBatch(line);
  const std::string folder = folderOf(line.output);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw RenderError("output folder '" + folder + "' cannot be made: " + error.message());

  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // The job count is the explicit one, or else the number of online cores, and never more than the
  // number of items.
  const size_t jobs = std::min<size_t>(
      items.size(), static_cast<size_t>(line.jobs > 0 ? line.jobs : std::max(cores, 1L)));
  double totalSeconds = 0.0;
  for (const BatchItem& item : items) totalSeconds += secondsOf(item.input);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  BatchProgress progress(line.progress == ProgressBar::Mode::Always ||
                             (line.progress == ProgressBar::Mode::Automatic && terminal),
                         items.size(), totalSeconds);

  std::map<pid_t, Job> running;
  size_t next = 0;
  size_t finished = 0;
  size_t failed = 0;
  double secondsOfFinished = 0.0;
  std::vector<std::string> written(items.size());
  std::set<std::string> notes;

  auto handleLine = [&](Job& job, const std::string& text) {
    // A line is a kind letter, a space, then the rest; anything shorter is ignored.
    if (text.size() < 2) return;
    const char kind = text[0];
    const std::string rest = text.substr(2);
    if (kind == 'P') {
      long long done = 0, total = 0, rate = 0;
      // 96000 frames at 48000 Hz gives 2.0 seconds done.
      if (std::sscanf(rest.c_str(), "%lld %lld %lld", &done, &total, &rate) == 3 && rate > 0)
        job.secondsDone = static_cast<double>(done) / static_cast<double>(rate);
    } else if (kind == 'M') {
      // A note that holds for every file (the stems' level) is said once.
      if (rest.rfind("note:", 0) == 0) {
        if (notes.insert(rest).second) progress.say(rest);
      } else {
        progress.say("'" + items[job.item].input + "': " + rest);
      }
    } else if (kind == 'O') {
      // Paths are collected now and printed only if the job succeeds.
      written[job.item] += rest + "\n";
    } else if (kind == 'E') {
      job.errors.push_back(rest);
    }
  };

  while (next < items.size() || !running.empty()) {
    // No new job starts once an interrupt is requested; running ones are still waited for.
    while (running.size() < jobs && next < items.size() && !interruptRequested()) {
      int ends[2];
      if (pipe(ends) != 0) throw RenderError(std::string("cannot start a job: ") + std::strerror(errno));
      // Flushing before fork keeps buffered output from being printed by both processes.
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t pid = fork();
      if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        throw RenderError(std::string("cannot start a job: ") + std::strerror(errno));
      }
      if (pid == 0) {
        close(ends[0]);
        // The child has no use for the other jobs' read ends it inherited.
        for (const auto& [other, job] : running) close(job.descriptor);
        runJob(line, items[next], ends[1]);
      }
      // With the parent's write end closed, the read end reaches end of file as soon as the child
      // exits.
      close(ends[1]);
      running.emplace(pid, Job{next, ends[0], "", 0.0, {}});
      ++next;
    }

    std::vector<pollfd> watched;
    std::vector<pid_t> owners;
    for (const auto& [pid, job] : running) {
      watched.push_back({job.descriptor, POLLIN, 0});
      owners.push_back(pid);
    }
    // The 200 ms timeout redraws progress and checks for interrupts even while no job writes.
    const int ready = poll(watched.data(), watched.size(), 200);
    if (ready < 0 && errno != EINTR) throw RenderError(std::string("poll: ") + std::strerror(errno));
    for (size_t w = 0; ready > 0 && w < watched.size(); ++w) {
      if (watched[w].revents == 0) continue;
      Job& job = running.at(owners[w]);
      char buffer[4096];
      // A hang-up also sets revents, so a finished job reaches this read and gets 0.
      const ssize_t got = ::read(job.descriptor, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got > 0) {
        job.pending.append(buffer, static_cast<size_t>(got));
        // Each complete line is handled; a trailing partial line waits in pending.
        for (size_t end; (end = job.pending.find('\n')) != std::string::npos;) {
          handleLine(job, job.pending.substr(0, end));
          job.pending.erase(0, end + 1);
        }
        continue;
      }
      // The job closed its end: it has finished, one way or another.
      close(job.descriptor);
      int status = 0;
      // The child is reaped only after its pipe ends, retrying if a signal interrupts waitpid.
      while (waitpid(owners[w], &status, 0) < 0 && errno == EINTR) {
      }
      const std::string& input = items[job.item].input;
      bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (WIFSIGNALED(status))
        job.errors.push_back(std::string("the job ended by signal ") +
                             std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
                             "): the plug-in crashed, most likely; no output was written");
      // Makes sure every failed job reports at least one reason.
      if (!ok && job.errors.empty()) job.errors.push_back("failed");
      for (const std::string& text : job.errors) progress.say("'" + input + "': " + text);
      if (ok && !written[job.item].empty()) {
        // The bar is cleared so the paths land on clean lines of standard output.
        progress.clear();
        std::fputs(written[job.item].c_str(), stdout);
        std::fflush(stdout);
      }
      failed += ok ? 0 : 1;
      ++finished;
      // A finished file counts its full length, not its last reported position.
      secondsOfFinished += secondsOf(input);
      running.erase(owners[w]);
    }
    // Total progress is the finished files' seconds plus the running jobs' partial seconds.
    double done = secondsOfFinished;
    for (const auto& [pid, job] : running) done += job.secondsDone;
    progress.draw(finished, done);
  }
  progress.finish();
  // Only an interrupt that left files unstarted is reported as one; if every file had already
  // started, only failures are reported.
  if (interruptRequested() && next < items.size())
    throw RenderError("interrupted; " + std::to_string(items.size() - next) +
                      " files were not started");
  if (failed > 0)
    throw RenderError(std::to_string(failed) + " of " + std::to_string(items.size()) +
                      " files failed");
}
