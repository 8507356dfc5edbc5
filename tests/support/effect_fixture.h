// The one way tests make an effect: constructed as the plug-in's entry
// constructs it, with the host it reports to. `EffectUnderTest` bundles a
// recording host with its effect; `makeEffect` makes one for a host the test
// already holds (a fixture's RecordingHost, the thread-safe `quietHost`, or no
// host at all). Set its values through the parameter operations (`set`,
// `setParameterValue`), as a host does, so that dependent settings and
// notifications follow as in a real session; a test of an internal step may
// write the engine's settings directly instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/decompose_effect.h"
#include "host/opcodes.h"
#include "params/presets.h"
#include "tests/support/recording_host.h"

namespace test_support {

// A host that answers the version request and nothing else. It records nothing,
// so any thread may call it: a RecordingHost keeps one thread's list of calls.
inline intptr_t quietHost(EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == host_opcode::kVersion ? 2400 : 0;
}

// An effect reporting to `callback`: by default the RecordingHost the test (or
// its fixture) holds; `quietHost` where no call is inspected or several threads
// drive the effect; nullptr for an effect without a host. Several effects may
// share one recording host.
inline std::unique_ptr<DecomposeEffect> makeEffect(HostCallback callback = RecordingHost::callback) {
  return std::make_unique<DecomposeEffect>(callback);
}

struct EffectUnderTest {
  RecordingHost host;  // first: it must exist while the effect is constructed
  DecomposeEffect effect{RecordingHost::callback};

  void set(int32_t index, float value) { effect.setParameterValue(index, value); }
  DecomposeEffect& operator*() { return effect; }
  DecomposeEffect* operator->() { return &effect; }
  const DecomposeEffect& operator*() const { return effect; }
  const DecomposeEffect* operator->() const { return &effect; }
};

// What a host shows for a parameter: a test names its case by it and can check
// that the values it set chose what it meant.
inline std::string shownText(DecomposeEffect& effect, int32_t index) {
  char text[64] = {};
  effect.copyParameterText(index, text);
  return text;
}

// Normalised values that choose each method and overlap, as a host's menu sends
// them (the values the effect reads back). Parameter indices: presets::kMethod etc.
namespace choice {
inline constexpr float kCombined = 0.25f;
inline constexpr float kFourier = 0.5f;
inline constexpr float kWavelet = 0.75f;

inline constexpr float kOverlapOff = 0.0f;
inline constexpr float kOverlap2Input = 0.19f;
inline constexpr float kOverlap2Output = 0.33f;
inline constexpr float kOverlap2Both = 0.49f;
inline constexpr float kOverlap4Input = 0.65f;
inline constexpr float kOverlap4Output = 0.81f;
inline constexpr float kOverlap4Both = 1.0f;
}  // namespace choice

}  // namespace test_support
