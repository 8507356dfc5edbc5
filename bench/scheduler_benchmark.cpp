// What the audio callback costs, as fractions of the audio it processes:
// - cpu_per_audio: CPU time of processBlock per second of stereo audio, for each
//   method and overlap factor (0.005 is half a percent of one core);
// - block_ratio / worst_ratio: wall time of the block that carries a frame boundary
//   (two full decompositions) over that block's duration, the figure a host's
//   deadline sees, on average and at worst over the iterations.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/decompose_effect.h"

namespace {

constexpr double kRate = 44100.0;
constexpr int32_t kNoMethod = -1;  // frames played back as collected: the scheduler alone

intptr_t quietHost(EffectRecord*, int32_t, int32_t, intptr_t, void*, float) { return 0; }

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// One second of noise with a few partials in it, so every method has work to do.
struct Signal {
  std::vector<float> left;
  std::vector<float> right;
  Signal() : left(44100), right(44100) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    for (std::size_t t = 0; t < left.size(); ++t) {
      const float phase = static_cast<float>(t);
      left[t] = noise(random) + 0.5f * std::sin(0.0314f * phase) + 0.25f * std::sin(0.2f * phase);
      right[t] = noise(random) + 0.5f * std::sin(0.0471f * phase);
    }
  }
};

const Signal& signal() {
  static const Signal s;
  return s;
}

// Wavelet families the wavelet-based methods are measured with: the default, and
// the longest filters there are.
enum Family : int32_t { kHaar = 0, kCoifman5 = 1 };

// Through the host's parameters: a busy but ordinary setting, every part mixed in.
std::unique_ptr<DecomposeEffect> makeEffect(int32_t method, int32_t overlapFactor,
                                            int32_t family) {
  auto effect = std::make_unique<DecomposeEffect>(&quietHost);
  DecomposeEffect& e = *effect;
  e.setParameterValue(0, 0.3f);                                 // D Threshold
  e.setParameterValue(1, 0.6f);                                 // S Threshold
  e.setParameterValue(3, 1.0f);                                 // Original
  e.setParameterValue(4, 1.0f);                                 // Deterministic
  e.setParameterValue(5, 1.0f);                                 // Stochastic
  e.setParameterValue(6, 0.5f);                                 // Scale: half the levels
  e.setParameterValue(7, 0.5f);                                 // Ratio: a shaping ratio
  e.setParameterValue(9, method == kMethodFourier ? 0.5f : method == kMethodWavelet ? 0.75f : 0.25f);
  if (family == kCoifman5) {
    e.setParameterValue(10, 0.55f);  // Coifman
    e.setParameterValue(12, 0.5f);   // order 5: 30 taps
  } else {
    e.setParameterValue(10, 1.0f);   // Haar
  }
  e.setParameterValue(11, overlapFactor == 4 ? 1.0f : overlapFactor == 2 ? 0.5f : 0.0f);
  if (method == kNoMethod) e.methodKind = kNoMethod;
  e.onResume();
  return effect;
}

const char* methodName(int32_t method) {
  switch (method) {
    case kMethodCombined: return "Combined";
    case kMethodFourier: return "Fourier";
    case kMethodWavelet: return "Wavelet";
    default: return "NoMethod";
  }
}

// CPU time per second of audio, in blocks of 512.
void realTimeFactor(benchmark::State& state) {
  const auto method = static_cast<int32_t>(state.range(0));
  const auto overlap = static_cast<int32_t>(state.range(1));
  const auto family = static_cast<int32_t>(state.range(2));
  auto effect = makeEffect(method, overlap, family);
  const Signal& x = signal();
  std::vector<float> outL(512);
  std::vector<float> outR(512);
  double cpu = 0.0;
  double audio = 0.0;
  for (auto _ : state) {
    const double start = threadSeconds();
    for (std::size_t t = 0; t < x.left.size(); t += 512) {
      const auto n = static_cast<int32_t>(std::min<std::size_t>(512, x.left.size() - t));
      float* inputs[2] = {const_cast<float*>(x.left.data()) + t,
                          const_cast<float*>(x.right.data()) + t};
      float* outputs[2] = {outL.data(), outR.data()};
      effect->processBlock(inputs, outputs, n);
    }
    cpu += threadSeconds() - start;
    audio += static_cast<double>(x.left.size()) / kRate;
    benchmark::DoNotOptimize(outL.data());
  }
  state.counters["cpu_per_audio"] = cpu / audio;
  state.SetLabel(std::string(methodName(method)) + " x" + std::to_string(overlap) +
                 (family == kCoifman5 ? ", Coifman 5" : ", Haar") + ", frame " +
                 std::to_string(build::FrameSize));
}

// The three stems (deterministic, stochastic, original) of one second of audio:
// three effects with the stems' gains, as any host renders them, against one
// effect's three part lanes, which decompose each frame once.
void stems(benchmark::State& state) {
  const auto method = static_cast<int32_t>(state.range(0));
  const bool onePass = state.range(1) != 0;
  const part_lanes::LaneGains gains[3] = {{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
  std::unique_ptr<DecomposeEffect> effects[3];
  for (int32_t i = 0; i < (onePass ? 1 : 3); ++i) {
    effects[i] = makeEffect(method, 4, kHaar);
    if (!onePass) {
      effects[i]->setParameterValue(3, gains[i].original);
      effects[i]->setParameterValue(4, gains[i].deterministic);
      effects[i]->setParameterValue(5, gains[i].stochastic);
    }
  }
  if (onePass) effects[0]->preparePartLanes(3);
  const Signal& x = signal();
  std::vector<float> out(6 * 512);
  float* channels[3][2] = {{&out[0], &out[512]}, {&out[1024], &out[1536]}, {&out[2048], &out[2560]}};
  float** lanes[3] = {channels[0], channels[1], channels[2]};
  double cpu = 0.0;
  double audio = 0.0;
  for (auto _ : state) {
    const double start = threadSeconds();
    for (std::size_t t = 0; t < x.left.size(); t += 512) {
      const auto n = static_cast<int32_t>(std::min<std::size_t>(512, x.left.size() - t));
      float* inputs[2] = {const_cast<float*>(x.left.data()) + t,
                          const_cast<float*>(x.right.data()) + t};
      if (onePass) {
        effects[0]->processPartLanes(inputs, lanes, gains, n);
      } else {
        for (int32_t i = 0; i < 3; ++i) effects[i]->processBlock(inputs, channels[i], n);
      }
    }
    cpu += threadSeconds() - start;
    audio += static_cast<double>(x.left.size()) / kRate;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["cpu_per_audio"] = cpu / audio;
  state.SetLabel(std::string(methodName(method)) + " x4, " +
                 (onePass ? "one pass, three lanes" : "three effects") + ", frame " +
                 std::to_string(build::FrameSize));
}

// Wall time of a block that completes a frame, over the block's duration.
void worstBlock(benchmark::State& state) {
  const auto method = static_cast<int32_t>(state.range(0));
  const auto block = static_cast<int32_t>(state.range(1));
  const int32_t overlap = 4;
  auto effect = makeEffect(method, overlap, kCoifman5);
  const Signal& x = signal();
  std::vector<float> outL(block);
  std::vector<float> outR(block);
  std::size_t t = 0;
  auto next = [&]() {
    if (t + static_cast<std::size_t>(block) > x.left.size()) t = 0;
    float* inputs[2] = {const_cast<float*>(x.left.data()) + t,
                        const_cast<float*>(x.right.data()) + t};
    float* outputs[2] = {outL.data(), outR.data()};
    effect->processBlock(inputs, outputs, block);
    t += static_cast<std::size_t>(block);
  };
  // Samples until the next frame completes: the sample after a cursor at FrameSize.
  auto untilBoundary = [&]() {
    int32_t soonest = build::FrameSize;
    for (int32_t s = 0; s < overlap; ++s)
      soonest = std::min(soonest, build::FrameSize - effect->streamCursor[s] + 1);
    return soonest;
  };
  const double blockSeconds = static_cast<double>(block) / kRate;
  double sum = 0.0;
  double worst = 0.0;
  for (auto _ : state) {
    while (untilBoundary() > block) next();  // untimed: blocks without a boundary
    const auto start = std::chrono::steady_clock::now();
    next();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    sum += took.count() / blockSeconds;
    worst = std::max(worst, took.count() / blockSeconds);
  }
  state.counters["block_ratio"] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
  state.counters["worst_ratio"] = worst;
  state.SetLabel(std::string(methodName(method)) + " x4, Coifman 5, block " +
                 std::to_string(block) + ", frame " + std::to_string(build::FrameSize));
}

}  // namespace

BENCHMARK(realTimeFactor)
    ->ArgNames({"method", "overlap", "family"})
    ->ArgsProduct({{kNoMethod, kMethodFourier}, {1, 2, 4}, {kHaar}})
    ->ArgsProduct({{kMethodCombined, kMethodWavelet}, {1, 2, 4}, {kHaar, kCoifman5}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(stems)
    ->ArgNames({"method", "one_pass"})
    ->ArgsProduct({{kMethodCombined, kMethodFourier, kMethodWavelet}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(worstBlock)
    ->ArgNames({"method", "block"})
    ->ArgsProduct({{kMethodCombined, kMethodFourier, kMethodWavelet}, {64, 512}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
