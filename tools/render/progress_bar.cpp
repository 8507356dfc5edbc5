/*
 * Draws a one-line text progress bar that redraws in place with a carriage return. Construction
 * fixes whether drawing happens at all and starts the clock for the delay. update redraws only
 * when the whole percentage changes, and finish ends the line so that later output starts on a
 * fresh one.
 */
#include "tools/render/progress_bar.h"

#include <algorithm>
#include <string>

namespace {
constexpr int kBarWidth = 30;
}

// A sample rate of zero or below becomes 1 so that the seconds shown never divide by zero.
ProgressBar::ProgressBar(std::FILE* stream, Mode mode, bool streamIsTerminal, double sampleRate,
                         std::chrono::milliseconds delay, Clock now)
    : stream_(stream),
      enabled_(mode == Mode::Always || (mode == Mode::Automatic && streamIsTerminal)),
      waitFirst_(mode == Mode::Automatic),
      sampleRate_(sampleRate > 0.0 ? sampleRate : 1.0),
      delay_(delay),
      now_(std::move(now)),
      started_(now_()) {}

void ProgressBar::update(int64_t done, int64_t total) {
  if (!enabled_ || total <= 0) return;
  // The delay applies only before the first draw: once drawn, the bar keeps updating without
  // looking at the clock.
  if (waitFirst_ && !drawn_ && now_() - started_ < delay_) return;
  done = std::clamp<int64_t>(done, 0, total);
  const int percent = static_cast<int>(done * 100 / total);
  // Skipping unchanged percentages limits output to about 101 redraws however many blocks are
  // reported.
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  // For 441000 of 882000 frames at 44100 Hz: 50 %, 15 '=' followed by '>', padded to 30, and "10.0
  // s of 20.0 s".
  const int filled = static_cast<int>(done * kBarWidth / total);
  std::string bar(static_cast<size_t>(filled), '=');
  if (filled < kBarWidth) bar += '>';
  bar.resize(kBarWidth, ' ');
  std::fprintf(stream_, "\r[%s] %3d%%  %.1f s of %.1f s", bar.c_str(), percent,
               static_cast<double>(done) / sampleRate_, static_cast<double>(total) / sampleRate_);
  std::fflush(stream_);
  drawn_ = true;
}

// Resetting drawn_ and lastPercent_ lets a later update start a new bar.
void ProgressBar::finish() {
  if (!drawn_) return;
  std::fputc('\n', stream_);
  std::fflush(stream_);
  drawn_ = false;
  lastPercent_ = -1;
}
