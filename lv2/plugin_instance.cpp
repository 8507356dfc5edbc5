#include "lv2/plugin_instance.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "host/opcodes.h"
#include "params/value_conversion.h"

namespace {

using lv2ports::kControlCount;

constexpr uint32_t kMethod = 9;
constexpr uint32_t kWavelet = 10;
constexpr uint32_t kParam1 = 12;
constexpr uint32_t kParam2 = 13;
constexpr uint32_t kRatio = 7;

// A host holds every port's value and cannot hear of the values the effect
// re-applies itself, as a VST 2 host does. So when a parameter that others
// depend on changes, the ports of those others are applied again too, in index
// order with the rest: what the effect uses is always what the ports show.
// (A Combined frame shrinks with Shift whatever Ratio holds, and leaves Ratio at
// Shift; a change of method brings back the shape the port shows.)
constexpr uint32_t bit(uint32_t index) { return 1u << index; }
constexpr uint32_t kAppliedAgainWith[kControlCount] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0,
    bit(kRatio) | bit(kParam1) | bit(kParam2),  // Method
    bit(kParam1) | bit(kParam2),                // Wavelet
    0,
    bit(kParam2),  // Param 1
    0,
};

// processBlock counts samples in 32 bits; LV2 in 32 unsigned bits.
constexpr uint32_t kLargestBlock = 1u << 24;

}  // namespace

PluginInstance::PluginInstance(std::unique_ptr<DecomposeEffect> effect)
    : effect_(std::move(effect)), ports_(lv2ports::controlPorts(build::FftOrder)) {
  for (uint32_t i = 0; i < kControlCount; ++i) applied_[i] = ports_[i].defaultValue;
}

std::unique_ptr<PluginInstance> PluginInstance::create() {
  try {
    // No VST 2 host stands behind the effect: it notifies nobody, and the LV2
    // host learns everything from the ports.
    auto effect = std::make_unique<DecomposeEffect>(nullptr);
    return std::unique_ptr<PluginInstance>(new PluginInstance(std::move(effect)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void PluginInstance::connect(uint32_t port, void* location) {
  auto* samples = static_cast<float*>(location);
  if (port < kControlCount) {
    controls_[port] = samples;
    return;
  }
  switch (port) {
    case lv2ports::kLatencyPort: latency_ = samples; break;
    case lv2ports::kInputLeft: inputs_[0] = samples; break;
    case lv2ports::kInputRight: inputs_[1] = samples; break;
    case lv2ports::kOutputLeft: outputs_[0] = samples; break;
    case lv2ports::kOutputRight: outputs_[1] = samples; break;
    default: break;
  }
}

// As a VST 2 host switching the effect on and off.
void PluginInstance::activate() {
  effect_->dispatch(effect_opcode::kSwitch, 0, 1, nullptr, 0.0f);
}
void PluginInstance::deactivate() {
  effect_->dispatch(effect_opcode::kSwitch, 0, 0, nullptr, 0.0f);
}

void PluginInstance::applyControls() {
  uint32_t changed = 0;
  std::array<float, kControlCount> wanted;
  for (uint32_t i = 0; i < kControlCount; ++i) {
    const float* control = controls_[i];
    const float raw = control != nullptr ? *control : ports_[i].defaultValue;
    wanted[i] = lv2ports::sanitisePortValue(ports_[i], raw, applied_[i]);
    // The first cycle applies every port, as a VST 2 host restoring a project.
    if (!appliedOnce_ || wanted[i] != applied_[i]) changed |= bit(i) | kAppliedAgainWith[i];
  }
  appliedOnce_ = true;
  for (uint32_t i = 0; i < kControlCount; ++i) {
    if ((changed & bit(i)) == 0) continue;
    effect_->setParameterValue(static_cast<int32_t>(i),
                               lv2ports::normalisedValue(i, wanted[i], build::FftOrder));
    applied_[i] = wanted[i];
  }
}

void PluginInstance::run(uint32_t sampleCount) {
  applyControls();
  // Written on every cycle, even an empty one: hosts run zero samples to read it.
  if (latency_ != nullptr) *latency_ = static_cast<float>(build::FrameSize);
  for (uint32_t done = 0; done < sampleCount;) {
    const uint32_t count = std::min(sampleCount - done, kLargestBlock);
    float* in[2];
    float* out[2];
    for (int c = 0; c < 2; ++c) {
      in[c] = inputs_[c] != nullptr ? inputs_[c] + done : nullptr;
      out[c] = outputs_[c] != nullptr ? outputs_[c] + done : nullptr;
    }
    effect_->processBlock(in, out, static_cast<int32_t>(count));
    done += count;
  }
}

std::array<float, kControlCount> PluginInstance::portValuesOf(DecomposeEffect& effect) {
  std::array<float, kControlCount> values{};
  auto rowOf = [](uint32_t index, float snapped) {
    const auto rows = lv2ports::choiceValues(index);
    const auto row = std::find(rows.begin(), rows.end(), snapped);
    return row == rows.end() ? 0.0f : static_cast<float>(row - rows.begin());
  };
  values[0] = effect.deterministicThresholdValue;
  values[1] = effect.stochasticThresholdValue;
  values[2] = effect.thresholdMultiplier;
  values[3] = lv2ports::decibelsOfGain(effect.originalGain);
  values[4] = lv2ports::decibelsOfGain(effect.deterministicGain);
  values[5] = lv2ports::decibelsOfGain(effect.stochasticGain);
  values[6] = static_cast<float>(effect.waveletLevels.load());
  values[kRatio] = effect.thresholdShape;
  values[8] = effect.levelSense > 0.5f ? 1.0f : 0.0f;
  values[kMethod] = static_cast<float>(effect.methodKind.load());
  values[kWavelet] = rowOf(kWavelet, effect.waveletValue);
  values[11] = rowOf(11, effect.overlapValue);
  // The orders as the effect holds them for the next re-application: a value set
  // where no order applies was stored as 0, which selects the first order.
  values[kParam1] = static_cast<float>(params::truncateWithin(10.0f * effect.param1Value, 1, 10));
  const long second = std::lround(10.0 * static_cast<double>(effect.param2Value.load()));
  values[kParam2] = static_cast<float>(std::clamp(second, 1L, 9L));
  return values;
}
