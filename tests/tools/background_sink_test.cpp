// The encoder thread in front of each output file: every frame reaches the file
// in order and unchanged (blocks gathered into larger batches), a file that fails
// makes the render fail, and a render that stops early leaves no thread behind.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tools/render/background_sink.h"
#include "tools/render/render_error.h"

namespace {

// Keeps what it is given; can be slow, and can fail from a chosen write on.
class RecordingSink : public FrameSink {
 public:
  explicit RecordingSink(int channels, int failingWrite = -1, bool slow = false)
      : channels_(channels), failingWrite_(failingWrite), slow_(slow) {}
  void write(const float* interleaved, int64_t frames) override {
    if (writes_++ == failingWrite_) throw RenderError("output 'x.flac' cannot be written: disk full");
    if (slow_) std::this_thread::sleep_for(std::chrono::microseconds(200));
    samples.insert(samples.end(), interleaved, interleaved + frames * channels_);
    blocks.push_back(frames);
  }
  std::vector<float> samples;
  std::vector<int64_t> blocks;

 private:
  int channels_;
  int failingWrite_;
  bool slow_;
  int writes_ = 0;
};

// Blocks of uneven sizes whose samples are their own index.
std::vector<float> writeBlocks(FrameSink& sink, int channels, int blockCount) {
  std::vector<float> all;
  for (int b = 0; b < blockCount; ++b) {
    const int frames = 1 + (b * 37) % 300;
    std::vector<float> block(static_cast<size_t>(frames * channels));
    for (float& x : block) x = static_cast<float>(all.size() + (&x - block.data()));
    sink.write(block.data(), frames);
    all.insert(all.end(), block.begin(), block.end());
  }
  return all;
}

TEST(BackgroundSink, EveryFrameArrivesInOrderUnchanged) {
  struct Case {
    int channels;
    int blocks;
    bool slowTarget;  // makes the queue fill up, so that writes wait
  };
  // 1200 blocks are about 180 000 frames: more batches than may wait at once.
  for (const Case c : {Case{1, 5, false}, Case{2, 1200, false}, Case{2, 1200, true},
                       Case{6, 300, true}}) {
    RecordingSink target(c.channels, -1, c.slowTarget);
    BackgroundSink sink(target, c.channels);
    const std::vector<float> written = writeBlocks(sink, c.channels, c.blocks);
    sink.write(written.data(), 0);  // an empty block is no block
    sink.finish();
    EXPECT_EQ(target.samples, written) << c.channels << " channels, " << c.blocks << " blocks";
    EXPECT_LE(target.blocks.size(), static_cast<size_t>(c.blocks));
  }
}

TEST(BackgroundSink, AFailedWriteFailsTheRenderWithTheTargetsReason) {
  // 600 blocks make several batches: the first fails, a middle one, the last.
  for (const int failing : {0, 2, 4}) {
    RecordingSink target(2, failing);
    BackgroundSink sink(target, 2);
    bool thrown = false;
    try {
      writeBlocks(sink, 2, 600);
      sink.finish();
    } catch (const RenderError& error) {
      thrown = true;
      EXPECT_STREQ(error.what(), "output 'x.flac' cannot be written: disk full");
    }
    EXPECT_TRUE(thrown) << "batch " << failing << " failed unnoticed";
    EXPECT_EQ(target.blocks.size(), static_cast<size_t>(failing)) << "nothing after the failure";
    // finish() after the failure says so again rather than reporting success.
    EXPECT_THROW(sink.finish(), RenderError);
  }
}

TEST(BackgroundSink, ARenderThatStopsEarlyLeavesNoThreadBehind) {
  RecordingSink target(2, -1, true);
  {
    BackgroundSink sink(target, 2);
    writeBlocks(sink, 2, 50);
  }  // no finish(): the render failed; what is still queued is dropped
  EXPECT_LE(target.blocks.size(), 50u);
}

}  // namespace
