/*
 * Moves interleaved frames from the render thread to a worker thread that writes them to the
 * target sink. write gathers frames in batch_ and hands each full batch to queued_ under mutex_,
 * waiting while kMostQueued batches are outstanding. passOn pops batches, writes them without
 * holding the lock, and returns each buffer to spare_ for reuse. A failure of the target is stored
 * in failure_ and rethrown by the next hand-over or by finish. finish flushes the last batch and
 * joins the thread; the destructor joins while dropping whatever is still queued.
 */
#include "tools/render/background_sink.h"

#include <algorithm>

namespace {

// Frames gathered before they are handed over.
constexpr size_t kBatchFrames = 16384;
// Batches waiting for the target at most; the render waits beyond that, so a
// slow disk holds back memory rather than letting it grow with the file.
constexpr size_t kMostQueued = 8;

}  // namespace

BackgroundSink::BackgroundSink(FrameSink& target, int channels)
    : target_(target), channels_(static_cast<size_t>(std::max(channels, 1))) {
  thread_ = std::thread([this] { passOn(); });
}

BackgroundSink::~BackgroundSink() { stop(true); }

void BackgroundSink::write(const float* interleaved, int64_t frames) {
  if (frames <= 0) return;
  batch_.insert(batch_.end(), interleaved, interleaved + static_cast<size_t>(frames) * channels_);
  // For stereo, the threshold is 16384 × 2 = 32768 floats.
  if (batch_.size() < kBatchFrames * channels_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  handOver(lock);
}

void BackgroundSink::handOver(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return queued_.size() < kMostQueued || failure_; });
  throwFailure();
  queued_.push_back(std::move(batch_));
  batch_.clear();
  if (!spare_.empty()) {
    batch_ = std::move(spare_.back());
    spare_.pop_back();
    // A reused buffer keeps its capacity, so steady batches stop allocating.
    batch_.clear();
  }
  changed_.notify_all();
}

void BackgroundSink::finish() {
  if (!batch_.empty()) {
    std::unique_lock<std::mutex> lock(mutex_);
    handOver(lock);
  }
  stop(false);
  std::lock_guard<std::mutex> lock(mutex_);
  throwFailure();
}

void BackgroundSink::passOn() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queued_.empty() || closing_; });
    // Returns when dropping, after a failure, or once closing with an empty queue; a close without
    // dropping drains every batch first.
    if (dropping_ || failure_ || queued_.empty()) return;
    std::vector<float> block = std::move(queued_.front());
    queued_.pop_front();
    // The lock is released during the write, so the render thread can keep handing over batches.
    lock.unlock();
    std::exception_ptr failed;
    try {
      target_.write(block.data(), static_cast<int64_t>(block.size() / channels_));
    } catch (...) {
      failed = std::current_exception();
    }
    lock.lock();
    if (failed) failure_ = failed;
    spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

void BackgroundSink::stop(bool dropPending) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    dropping_ = dropping_ || dropPending;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void BackgroundSink::throwFailure() {
  if (failure_) std::rethrow_exception(failure_);
}
