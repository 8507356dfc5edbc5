// One LV2 instance of the effect: the engine object of this build's frame size,
// the ports the host connected, and the control values it last applied.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/decompose_effect.h"
#include "lv2/control_ports.h"

// This build's plug-in URI: a frame size of 4096 is "urn:tovrask:4096".
#define TOVRASK_LV2_TEXT(x) #x
#define TOVRASK_LV2_URI_OF(frame) "urn:tovrask:" TOVRASK_LV2_TEXT(frame)
inline constexpr char kPluginUri[] = TOVRASK_LV2_URI_OF(TOVRASK_FRAME_SIZE);

class PluginInstance {
 public:
  // Allocates everything the instance will use; null when memory runs out.
  static std::unique_ptr<PluginInstance> create();

  // A port index past the last, or a null location, leaves the port unconnected:
  // an unconnected control reads as its default, an unconnected audio input as
  // silence, and an unconnected output is not written.
  void connect(uint32_t port, void* location);
  void activate();
  void deactivate();
  void run(uint32_t sampleCount);

  DecomposeEffect& effect() { return *effect_; }

  // The port values that give an effect's current settings; applied to a fresh
  // instance in index order they reproduce them.
  static std::array<float, lv2ports::kControlCount> portValuesOf(DecomposeEffect& effect);

 private:
  explicit PluginInstance(std::unique_ptr<DecomposeEffect> effect);
  void applyControls();

  std::unique_ptr<DecomposeEffect> effect_;
  const std::array<lv2ports::ControlPort, lv2ports::kControlCount> ports_;
  std::array<const float*, lv2ports::kControlCount> controls_{};
  std::array<float, lv2ports::kControlCount> applied_{};
  bool appliedOnce_ = false;
  float* latency_ = nullptr;
  float* inputs_[2] = {nullptr, nullptr};
  float* outputs_[2] = {nullptr, nullptr};
};
