// Three host threads at once, as demanding hosts and validators drive an effect:
// the audio thread processes, a parameter thread sets every parameter over and
// over, and a third reads names, labels and display texts. Built with
// ThreadSanitizer in CI, where any unsynchronised access between them is
// reported; in every build each text read must be one the effect can show,
// never a mix of two, and the audio must stay finite.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/decompose_effect.h"
#include "host/opcodes.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/noise.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRunTime = std::chrono::seconds(3);
constexpr int32_t kBlock = 256;

// The host is called from all three threads, so it must record nothing.
using test_support::quietHost;

// Every text the stepped parameters can show, by index.
std::set<std::string> stepTexts(int32_t index) {
  switch (index) {
    case 7: return {};  // a number, "Shift" or "Hard": checked by length
    case 8: return {"On", "Off"};
    case 9: return {"Combined", "Fourier", "Wavelet"};
    case 10: return {"Haar", "Daub", "Symlet", "Coifman", "Vaid", "Spline", "SplneD", "NA"};
    case 11: return {"off", "(2) ip", "(2) op", "(2) both", "(4) ip", "(4) op", "(4) both"};
    case 12:
    case 13: {
      std::set<std::string> orders = {"NA"};
      char text[16];
      for (int order = 1; order <= 10; ++order) {
        std::snprintf(text, sizeof text, "%7d", order);
        orders.insert(text);
      }
      return orders;
    }
    default: return {};
  }
}

struct Outcome {
  int64_t blocks = 0;
  int64_t settings = 0;
  int64_t texts = 0;
  int64_t nonFinite = 0;
  std::vector<std::string> strayTexts;
};

Outcome runThreeThreads(EffectRecord* record, uint32_t seed) {
  std::atomic<bool> stop{false};
  Outcome outcome;

  std::thread audio([&] {
    test_support::NoiseSource random(seed);
    std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    while (!stop.load(std::memory_order_relaxed)) {
      for (int32_t n = 0; n < kBlock; ++n) {
        left[n] = random.between(-1.0f, 1.0f);
        right[n] = random.between(-1.0f, 1.0f);
      }
      record->processBlockEntry(record, inputs, outputs, kBlock);
      for (int32_t n = 0; n < kBlock; ++n)
        if (!std::isfinite(outLeft[n]) || !std::isfinite(outRight[n])) ++outcome.nonFinite;
      ++outcome.blocks;
    }
  });

  std::thread parameters([&] {
    test_support::NoiseSource random(seed + 1);
    while (!stop.load(std::memory_order_relaxed)) {
      for (int32_t index = 0; index < kParameterCount; ++index) {
        // Gains stay low so the sum of the parts cannot run away from the input.
        const float v = index >= 3 && index <= 5 ? 0.3f * random.unit() : random.unit();
        record->parameterSetEntry(record, index, v);
        record->parameterGetEntry(record, index);
        ++outcome.settings;
      }
    }
  });

  std::thread texts([&] {
    std::array<std::set<std::string>, kParameterCount> allowed;
    for (int32_t index = 0; index < kParameterCount; ++index) allowed[index] = stepTexts(index);
    char text[64];
    while (!stop.load(std::memory_order_relaxed)) {
      for (int32_t index = 0; index < kParameterCount; ++index) {
        // Label, name, and last the value's text, which is checked.
        for (const int32_t opcode : {6, 8, 7}) {
          std::memset(text, 0, sizeof text);
          record->dispatchEntry(record, opcode, index, 0, text, 0.0f);
        }
        const std::string shown = text;
        const bool fits = shown.size() <= 8 && !shown.empty();
        const bool known = allowed[index].empty() || allowed[index].count(shown) == 1;
        if ((!fits || !known) && outcome.strayTexts.size() < 10)
          outcome.strayTexts.push_back(std::to_string(index) + ": \"" + shown + "\"");
        ++outcome.texts;
      }
    }
  });

  std::this_thread::sleep_for(kRunTime);
  stop = true;
  audio.join();
  parameters.join();
  texts.join();
  return outcome;
}

TEST(Concurrency, AudioParametersAndTextsOnThreeThreads) {
  auto effect = test_support::makeEffect(quietHost);
  EffectRecord* record = effect->effectRecord();
  record->dispatchEntry(record, effect_opcode::kOpen, 0, 0, nullptr, 0.0f);
  record->dispatchEntry(record, effect_opcode::kSampleRate, 0, 0, nullptr, 44100.0f);
  record->dispatchEntry(record, effect_opcode::kBlockSize, 0, kBlock, nullptr, 0.0f);
  record->dispatchEntry(record, effect_opcode::kSwitch, 0, 1, nullptr, 0.0f);

  const Outcome outcome = runThreeThreads(record, 20261212);

  record->dispatchEntry(record, effect_opcode::kSwitch, 0, 0, nullptr, 0.0f);
  std::printf("%lld blocks of %d samples, %lld settings, %lld texts\n",
              static_cast<long long>(outcome.blocks), kBlock,
              static_cast<long long>(outcome.settings), static_cast<long long>(outcome.texts));
  // Each thread had its turn: the audio went past several frames.
  EXPECT_GT(outcome.blocks * kBlock, 4 * build::FrameSize);
  EXPECT_GT(outcome.settings, kParameterCount);
  EXPECT_GT(outcome.texts, kParameterCount);
  EXPECT_EQ(outcome.nonFinite, 0);
  EXPECT_TRUE(outcome.strayTexts.empty()) << ::testing::PrintToString(outcome.strayTexts);
}

}  // namespace
