// One effect made from a library's entry, driven as a host drives it: open,
// rate and block size, parameters, switch on, process, switch off, close.
#pragma once

#include <cstdint>
#include <string>

#include "host/effect_record.h"
#include "host/part_lanes_request.h"
#include "tools/render/effect_library.h"

// Where effects come from: a library's exported entry, or the entry of an
// effect linked into the program itself (the function the library would
// export), which is hosted exactly the same way.
struct EffectSource {
  EffectEntry entry = nullptr;
  std::string origin;        // for messages, e.g. the library's path
  std::string fallbackName;  // shown when the effect gives no name of its own

  static EffectSource fromLibrary(const EffectLibrary& library) {
    return EffectSource{library.entry(), library.path(), library.fileStem()};
  }
};

class HostedEffect {
 public:
  // Calls the entry and opens the effect. Throws RenderError when the entry
  // gives no effect or something that is not an effect record.
  HostedEffect(const EffectSource& source, float sampleRate, int32_t blockSize);
  HostedEffect(const EffectLibrary& library, float sampleRate, int32_t blockSize)
      : HostedEffect(EffectSource::fromLibrary(library), sampleRate, blockSize) {}
  ~HostedEffect();
  HostedEffect(const HostedEffect&) = delete;
  HostedEffect& operator=(const HostedEffect&) = delete;

  int32_t parameterCount() const { return record_->parameterCount; }
  int32_t inputCount() const { return record_->inputCount; }
  int32_t outputCount() const { return record_->outputCount; }
  // The delay between input and output the effect reports; never negative.
  int32_t latency() const;
  int32_t effectId() const { return record_->effectId; }

  // The effect's own name (opcode 45), else the library's file name.
  std::string name() const;
  std::string parameterName(int32_t index) const { return askText(8, index); }
  std::string parameterText(int32_t index) const { return askText(7, index); }
  std::string parameterLabel(int32_t index) const { return askText(6, index); }
  float parameter(int32_t index) const;
  void setParameter(int32_t index, float value);

  // Switches processing on and off (opcode 12); on clears the effect's history.
  void start();
  void stop();
  // Replacing processing when the effect offers it, else accumulating into
  // cleared outputs.
  void process(float** inputs, float** outputs, int32_t frames);

  // Asks the effect for several mixes of its parts from one pass
  // (host/part_lanes_request.h). True when it agreed; other effects, and
  // effects that do not know the request, answer false and are unchanged.
  bool offerPartLanes(int32_t laneCount);
  int32_t partLaneCount() const { return partLanes_.process != nullptr ? partLanes_.laneCount : 0; }
  // One block into every lane: `outputs[i]` takes lane i's channels at `gains[i]`.
  // Only after offerPartLanes agreed to this many lanes.
  void processPartLanes(float** inputs, float** const* outputs,
                        const part_lanes::LaneGains* gains, int32_t frames);

  float sampleRate() const { return sampleRate_; }
  int32_t blockSize() const { return blockSize_; }

  static intptr_t hostCallback(EffectRecord* record, int32_t opcode, int32_t index, intptr_t value,
                               void* pointer, float option);

 private:
  intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer,
                    float option) const;
  std::string askText(int32_t opcode, int32_t index) const;

  EffectRecord* record_ = nullptr;
  std::string fallbackName_;
  float sampleRate_;
  int32_t blockSize_;
  bool running_ = false;
  part_lanes::Request partLanes_{};
};
