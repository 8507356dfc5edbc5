/*
 * Hosts one VST 2 effect made by a library's entry function. The constructor hands the entry the
 * static hostCallback, checks the record it returns, and registers it in a process-wide list so
 * later callbacks find this object. It then opens the effect and sends sample rate and block size.
 * start and stop bracket processing, and the destructor stops, closes and unregisters. process
 * runs audio through the record's own entries, processPartLanes through the function
 * offerPartLanes obtained.
 */
#include "tools/render/hosted_effect.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/opcodes.h"
#include "tools/render/render_error.h"

namespace {

// Opcodes a host sends (dispatcher) and answers (host callback).
using effect_opcode::kClose;
using effect_opcode::kEffectName;
using effect_opcode::kOpen;
using effect_opcode::kStartProcess;
using effect_opcode::kStopProcess;
using effect_opcode::kSwitch;
// Both opcode sets have a sample-rate and a block-size entry; these aliases keep the dispatcher's
// apart from the callback's below.
constexpr int32_t kSetSampleRate = effect_opcode::kSampleRate;
constexpr int32_t kSetBlockSize = effect_opcode::kBlockSize;

constexpr int32_t kHostAutomate = host_opcode::kAutomate;
constexpr int32_t kHostVersion = host_opcode::kVersion;
constexpr int32_t kHostSampleRate = host_opcode::kSampleRate;
constexpr int32_t kHostBlockSize = host_opcode::kBlockSize;
constexpr int32_t kHostProcessLevel = host_opcode::kProcessLevel;
constexpr int32_t kHostVendorText = host_opcode::kVendorText;
constexpr int32_t kHostProductText = host_opcode::kProductText;
constexpr int32_t kHostVendorVersion = host_opcode::kVendorVersion;
constexpr int32_t kHostLanguage = host_opcode::kLanguage;

constexpr intptr_t kHostInterfaceVersion = 2400;
constexpr intptr_t kProcessLevelOffline = 4;

// Texts the effect writes into a buffer of ours: far larger than the 8 or 64
// characters the interface promises, because effects overrun those limits.
constexpr size_t kTextBufferSize = 512;

// Which of our effects owns a record. A list of our own rather than a field of
// the record: not every effect leaves the host's fields of its record zeroed.
std::vector<std::pair<const EffectRecord*, const HostedEffect*>>& knownEffects() {
  // Shared by every HostedEffect in the process; findEffect scans it linearly for a matching
  // record pointer.
  static std::vector<std::pair<const EffectRecord*, const HostedEffect*>> effects;
  return effects;
}

const HostedEffect* findEffect(const EffectRecord* record) {
  if (record == nullptr) return nullptr;
  for (const auto& [known, effect] : knownEffects())
    if (known == record) return effect;
  return nullptr;
}

void forgetEffect(const EffectRecord* record) {
  auto& effects = knownEffects();
  std::erase_if(effects, [record](const auto& entry) { return entry.first == record; });
}

// Writes into the effect's buffer only when it passed one; the answer returned is the same either
// way.
void copyText(void* pointer, const char* text) {
  if (pointer != nullptr) std::strcpy(static_cast<char*>(pointer), text);
}

}  // namespace

intptr_t HostedEffect::hostCallback(EffectRecord* record, int32_t opcode, int32_t /*index*/,
                                    intptr_t /*value*/, void* pointer, float /*option*/) {
  // The effect may call before its entry has returned, with a record not yet
  // known to us: such questions get the answers that need no effect.
  const HostedEffect* self = findEffect(record);
  switch (opcode) {
    case kHostVersion:
      return kHostInterfaceVersion;
    case kHostAutomate:
      // Parameter changes the effect reports are ignored.
      return 0;
    case kHostSampleRate:
      // Truncated to a whole number: 44100.0 gives 44100, 22050.5 gives 22050.
      return self != nullptr ? static_cast<intptr_t>(self->sampleRate_) : 0;
    case kHostBlockSize:
      return self != nullptr ? self->blockSize_ : 0;
    case kHostProcessLevel:
      return kProcessLevelOffline;
    case kHostVendorText:
      copyText(pointer, "Tovrask");
      return 1;
    case kHostProductText:
      copyText(pointer, "tovrask-render");
      return 1;
    case kHostVendorVersion:
      return 1000;
    case kHostLanguage:
      return 1;  // English
    // Any opcode not listed gets 0.
    default:
      return 0;
  }
}

HostedEffect::HostedEffect(const EffectSource& source, float sampleRate, int32_t blockSize)
    : fallbackName_(source.fallbackName), sampleRate_(sampleRate), blockSize_(blockSize) {
  const std::string who = "plug-in '" + source.origin + "'";
  if (source.entry == nullptr) throw RenderError(who + " has no entry function");
  record_ = source.entry(&HostedEffect::hostCallback);
  if (record_ == nullptr) throw RenderError(who + " refused to start: its entry made no effect");
  if (record_->magicNumber != kEffectMagic)
    throw RenderError(who + " refused to start: its entry returned no VST 2 effect record");
  if (record_->dispatchEntry == nullptr)
    throw RenderError(who + " refused to start: its effect record has no dispatcher");
  if (record_->processBlockEntry == nullptr && record_->processAccumulatingEntry == nullptr)
    throw RenderError(who + " cannot process audio: its effect record has no process entry");
  // These counts later size buffers and loops, so out-of-range ones are refused; the effect
  // already exists here, so it is closed before the throw. An effect with no outputs is refused,
  // one with no inputs accepted.
  if (record_->inputCount < 0 || record_->inputCount > 256 || record_->outputCount < 1 ||
      record_->outputCount > 256 || record_->parameterCount < 0 ||
      record_->parameterCount > 100000) {
    record_->dispatchEntry(record_, kClose, 0, 0, nullptr, 0.0f);
    throw RenderError(who + " reports impossible channel or parameter counts");
  }
  // Registered before kOpen so that callbacks made while opening already find this object and get
  // the real sample rate and block size.
  knownEffects().emplace_back(record_, this);
  dispatch(kOpen, 0, 0, nullptr, 0.0f);
  dispatch(kSetSampleRate, 0, 0, nullptr, sampleRate_);
  dispatch(kSetBlockSize, 0, blockSize_, nullptr, 0.0f);
}

HostedEffect::~HostedEffect() {
  if (record_ == nullptr) return;
  stop();
  // The record lives inside the effect: it is gone once close returns.
  record_->dispatchEntry(record_, kClose, 0, 0, nullptr, 0.0f);
  // Unregistered only after close, so callbacks the effect makes while closing still find this
  // object.
  forgetEffect(record_);
  record_ = nullptr;
}

intptr_t HostedEffect::dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer,
                                float option) const {
  return record_->dispatchEntry(record_, opcode, index, value, pointer, option);
}

// A negative reported latency counts as none: -5 gives 0.
int32_t HostedEffect::latency() const { return std::max<int32_t>(record_->latencySamples, 0); }

std::string HostedEffect::askText(int32_t opcode, int32_t index) const {
  char buffer[kTextBufferSize] = {};
  dispatch(opcode, index, 0, buffer, 0.0f);
  // An effect that fills the whole buffer yields its first 511 characters; one that writes nothing
  // yields an empty string, which name() replaces with the fallback.
  buffer[kTextBufferSize - 1] = '\0';
  return buffer;
}

std::string HostedEffect::name() const {
  const std::string own = askText(kEffectName, 0);
  return own.empty() ? fallbackName_ : own;
}

float HostedEffect::parameter(int32_t index) const {
  // Without a getter every parameter reads 0; without a setter setParameter does nothing.
  if (record_->parameterGetEntry == nullptr) return 0.0f;
  return record_->parameterGetEntry(record_, index);
}

void HostedEffect::setParameter(int32_t index, float value) {
  if (record_->parameterSetEntry != nullptr) record_->parameterSetEntry(record_, index, value);
}

void HostedEffect::start() {
  // running_ makes start and stop idempotent, so each sends its pair of opcodes once per change of
  // state.
  if (running_) return;
  dispatch(kSwitch, 0, 1, nullptr, 0.0f);
  dispatch(kStartProcess, 0, 0, nullptr, 0.0f);
  running_ = true;
}

void HostedEffect::stop() {
  if (!running_) return;
  dispatch(kStopProcess, 0, 0, nullptr, 0.0f);
  dispatch(kSwitch, 0, 0, nullptr, 0.0f);
  running_ = false;
}

bool HostedEffect::offerPartLanes(int32_t laneCount) {
  // Cleared first so a refused offer leaves no process function from an earlier one.
  partLanes_ = part_lanes::Request{};
  if (laneCount < 1 || laneCount > part_lanes::kMaxLanes) return false;
  part_lanes::Request request{};
  request.size = sizeof request;
  request.version = part_lanes::kVersion;
  request.laneCount = laneCount;
  const intptr_t answer = dispatch(part_lanes::kOpcode, part_lanes::kIndexTag,
                                   part_lanes::kValueTag, &request, 0.0f);
  // The effect fills request in place; the offer counts as accepted only when it answers 1 and
  // supplies a process function.
  if (answer != 1 || request.process == nullptr) return false;
  partLanes_ = request;
  return true;
}

void HostedEffect::processPartLanes(float** inputs, float** const* outputs,
                                    const part_lanes::LaneGains* gains, int32_t frames) {
  // Calls the function stored by offerPartLanes, so it needs a successful offer first.
  partLanes_.process(record_, inputs, outputs, gains, frames);
}

void HostedEffect::process(float** inputs, float** outputs, int32_t frames) {
  // Replacing is chosen when that entry exists and either the effect sets the flag or has no
  // accumulating entry; with both entries and the flag clear, the accumulating path runs.
  const bool replacing =
      record_->processBlockEntry != nullptr &&
      ((record_->flagWord & kFlagReplacing) != 0 || record_->processAccumulatingEntry == nullptr);
  if (replacing) {
    record_->processBlockEntry(record_, inputs, outputs, frames);
    return;
  }
  // The accumulating entry adds to what the outputs hold, so each of the outputCount buffers is
  // zeroed for frames samples first.
  for (int32_t channel = 0; channel < record_->outputCount; ++channel)
    std::fill(outputs[channel], outputs[channel] + frames, 0.0f);
  record_->processAccumulatingEntry(record_, inputs, outputs, frames);
}
