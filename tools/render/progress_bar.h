// A one-line progress bar on standard error for renders that take a while.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>

// Where a render reports how far it has come.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // `done` of `total` frames processed; `total` 0 when not yet known.
  virtual void update(int64_t done, int64_t total) = 0;
  virtual void finish() = 0;
};

class ProgressBar : public ProgressSink {
 public:
  enum class Mode {
    Automatic,  // on a terminal, once the render has run for `delay`
    Always,     // from the start, terminal or not
    Never,
  };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  ProgressBar(std::FILE* stream, Mode mode, bool streamIsTerminal, double sampleRate,
              std::chrono::milliseconds delay = std::chrono::milliseconds(500),
              Clock now = [] { return std::chrono::steady_clock::now(); });

  // `done` of `total` frames processed.
  void update(int64_t done, int64_t total) override;
  // Ends the bar's line, if one was drawn.
  void finish() override;
  bool drawn() const { return drawn_; }

 private:
  std::FILE* stream_;
  bool enabled_;
  bool waitFirst_;
  double sampleRate_;
  std::chrono::milliseconds delay_;
  Clock now_;
  std::chrono::steady_clock::time_point started_;
  int lastPercent_ = -1;
  bool drawn_ = false;
};
