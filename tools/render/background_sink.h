// A sink that passes its frames on to another sink from a thread of its own, so
// that encoding a file (FLAC above all) runs beside the effect and beside the
// other files' encoding instead of after each block. The tool renders offline:
// a lock and a thread here cost nothing that matters, unlike in a plug-in.
//
// Blocks are gathered into batches of about kBatchFrames before they are handed
// over, so that the thread wakes a few times a second rather than for every
// block (which would cost more than writing an uncompressed file).
//
// The frames reach the target in the order written, unchanged. A failure of the
// target is kept and thrown again on the render's thread, by the next write or
// by finish(), so that a file that could not be written is never reported as
// done.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/render/render_job.h"

class BackgroundSink : public FrameSink {
 public:
  BackgroundSink(FrameSink& target, int channels);
  // Stops the thread; frames not yet passed on are dropped (the render failed).
  ~BackgroundSink() override;
  BackgroundSink(const BackgroundSink&) = delete;
  BackgroundSink& operator=(const BackgroundSink&) = delete;

  void write(const float* interleaved, int64_t frames) override;
  // Returns when every frame written has reached the target; throws the
  // target's failure, if any.
  void finish();

 private:
  void handOver(std::unique_lock<std::mutex>& lock);
  void passOn();
  void stop(bool dropPending);
  void throwFailure();

  FrameSink& target_;
  size_t channels_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<float> batch_;  // frames not yet handed over; only the render's thread touches it
  std::deque<std::vector<float>> queued_;
  std::vector<std::vector<float>> spare_;  // buffers written out, for reuse
  bool closing_ = false;
  bool dropping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};
