/*
 * Gives every effect the record the host sees and a default answer for each core request. The
 * constructor fills the record so that the host finds the five entry functions and, through owner,
 * this object. dispatch turns each core opcode into a call to one of the virtual methods, and
 * their default bodies here do nothing, answer 0 or write an empty text. Subclasses override those
 * methods and leave the switch alone. Every call toward the host goes through callHost, which
 * gives a fixed answer when the effect was built without a callback.
 */
#include "host/effect_base.h"

#include <cstring>

#include "host/opcodes.h"

namespace {

// Opcodes whose pointer names a text the dispatcher reads or writes.
bool isTextOpcode(int32_t opcode) {
  // Any opcode numbered from kRenameProgram to kParameterName inclusive counts as a text opcode,
  // so the check before the switch refuses a null pointer for each of them.
  return opcode >= effect_opcode::kRenameProgram && opcode <= effect_opcode::kParameterName;
}

}  // namespace

// The effect runs at 44100 Hz with 1024-sample blocks until the host reports its own values
// through changeSampleRate and changeBlockSize.
EffectBase::EffectBase(HostCallback callback, int32_t programCount, int32_t parameterCount)
    : rate(44100.0f),
      editorRef(nullptr),
      hostCallback(callback),
      programTotal(programCount),
      parameterTotal(parameterCount),
      activeProgram(0),
      blockLength(1024) {
  // Zeroing first leaves every field not set below at zero, including both reserved words, the
  // padding, both quality figures and futureSpace.
  std::memset(&record, 0, sizeof record);
  record.magicNumber = kEffectMagic;
  record.dispatchEntry = recordDispatchEntry;
  record.processAccumulatingEntry = recordProcessAccumulatingEntry;
  record.parameterSetEntry = recordParameterSetEntry;
  record.parameterGetEntry = recordParameterGetEntry;
  record.programCount = programCount;
  record.parameterCount = parameterCount;
  record.inputCount = 1;
  record.outputCount = 2;
  record.flagWord = 0;
  record.latencySamples = 0;
  record.inputOutputRatio = 1.0f;
  // Anything given only the record can get back to this object through this pointer.
  record.owner = this;
  record.hostData = nullptr;
  record.effectId = fourCharacters("NoEf");
  record.effectVersion = 1;
  record.processBlockEntry = recordProcessBlockEntry;
}

EffectBase::~EffectBase() = default;

intptr_t EffectBase::dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer,
                              float option) {
  // A host that passes no buffer gets the documented answer and nothing is written.
  if (isTextOpcode(opcode) && pointer == nullptr) return 0;
  using namespace effect_opcode;
  switch (opcode) {
    case kOpen: onOpen(); return 0;
    case kClose: onClose(); return 0;
    case kSelectProgram:
      // A negative programme number is as out of range as one past the end.
      if (value >= 0 && value < programTotal) selectProgram(static_cast<int32_t>(value));
      return 0;
    case kProgramIndex: return programIndex();
    case kRenameProgram: renameProgram(static_cast<char*>(pointer)); return 0;
    case kProgramName: copyProgramName(static_cast<char*>(pointer)); return 0;
    case kParameterLabel: copyParameterLabel(index, static_cast<char*>(pointer)); return 0;
    case kParameterText: copyParameterText(index, static_cast<char*>(pointer)); return 0;
    case kParameterName: copyParameterName(index, static_cast<char*>(pointer)); return 0;
    // Scales a 0-to-1 meter reading to 0..32767 and truncates it, so 0.5 gives 16383.5 and the
    // answer is 16383.
    case kMeterLevel: return static_cast<int32_t>(static_cast<double>(meterLevel()) * 32767.0);
    case kSampleRate: changeSampleRate(option); return 0;
    case kBlockSize: changeBlockSize(static_cast<int32_t>(value)); return 0;
    // Value 0 suspends; every other value resumes, not only 1.
    case kSwitch:
      if (value == 0) onSuspend(); else onResume();
      return 0;
    case kIdentify: return fourCharacters("NvEf");
    case kExportChunk:
      // With nowhere to store the chunk address, no export is attempted and the size answer is 0.
      if (pointer == nullptr) return 0;
      return exportChunk(static_cast<void**>(pointer), index != 0);
    case kImportChunk:
      // The byte count arrives in value and is cut to 32 bits; a nonzero index becomes
      // programOnly.
      return importChunk(pointer, static_cast<int32_t>(value), index != 0);
    default:
      // kFirstEditorRequest to kLastEditorRequest: this effect has no editor.
      return 0;
  }
}

void EffectBase::setParameterValue(int32_t, float) {}
float EffectBase::getParameterValue(int32_t) { return 0.0f; }

// The effect takes the value before the host is told, so a host that reads it back during
// kAutomate sees the new value.
void EffectBase::setParameterValueAndNotify(int32_t index, float value) {
  setParameterValue(index, value);
  // The host hears the value as passed in, not the snapped read-back value.
  callHost(host_opcode::kAutomate, index, 0, nullptr, value, 0);
}

void EffectBase::processBlock(float**, float**, int32_t) {}
void EffectBase::onOpen() {}
void EffectBase::onClose() {}
// The default programme handling only stores the index. The range check lives in dispatch, so a
// direct caller must pass a valid index.
int32_t EffectBase::programIndex() { return activeProgram; }
void EffectBase::selectProgram(int32_t index) { activeProgram = index; }
void EffectBase::renameProgram(char* text) {
  if (text) text[0] = '\0';
}
void EffectBase::copyProgramName(char* text) {
  if (text) text[0] = '\0';
}
void EffectBase::copyParameterLabel(int32_t, char* text) {
  if (text) text[0] = '\0';
}
void EffectBase::copyParameterText(int32_t, char* text) {
  if (text) text[0] = '\0';
}
void EffectBase::copyParameterName(int32_t, char* text) {
  if (text) text[0] = '\0';
}
float EffectBase::meterLevel() { return 0.0f; }
int32_t EffectBase::exportChunk(void**, bool) { return 0; }
int32_t EffectBase::importChunk(void*, int32_t, bool) { return 0; }
void EffectBase::changeSampleRate(float newRate) { rate = newRate; }
void EffectBase::changeBlockSize(int32_t length) { blockLength = length; }
void EffectBase::onSuspend() {}
void EffectBase::onResume() {}

void EffectBase::setEffectId(int32_t identifier) { record.effectId = identifier; }
void EffectBase::setInputCount(int32_t count) { record.inputCount = count; }
void EffectBase::setOutputCount(int32_t count) { record.outputCount = count; }
// Sets or clears one bit and leaves the others: with flagWord 0x14, setMeterFlag(false) leaves
// 0x10.
void EffectBase::setFlag(int32_t bit, bool on) {
  if (on) record.flagWord |= bit; else record.flagWord &= ~bit;
}
void EffectBase::setMeterFlag(bool on) { setFlag(kFlagMeter, on); }
void EffectBase::setClipFlag(bool on) { setFlag(kFlagClip, on); }
void EffectBase::setMonoFlag(bool on) { setFlag(kFlagMono, on); }
void EffectBase::setReplacingFlag(bool on) { setFlag(kFlagReplacing, on); }
void EffectBase::setChunkFlag(bool on) { setFlag(kFlagChunks, on); }
void EffectBase::setRealtimeQuality(int32_t figure) { record.realtimeQuality = figure; }
void EffectBase::setOfflineQuality(int32_t figure) { record.offlineQuality = figure; }
void EffectBase::setLatency(int32_t samples) { record.latencySamples = samples; }

float EffectBase::currentSampleRate() { return rate; }
int32_t EffectBase::currentBlockSize() { return blockLength; }

intptr_t EffectBase::callHost(int32_t opcode, int32_t index, intptr_t value, void* pointer,
                              float option, intptr_t absent) {
  // Every host call comes through here. Without a callback, the caller's absent value stands in
  // for the host's answer.
  if (hostCallback == nullptr) return absent;
  return hostCallback(&record, opcode, index, value, pointer, option);
}

intptr_t EffectBase::hostVersion() {
  const intptr_t answer = callHost(host_opcode::kVersion, 0, 0, nullptr, 0.0f, 1);
  // A host that answers 0, or no host at all, reads as version 1, so this never returns 0.
  return answer == 0 ? 1 : answer;
}
intptr_t EffectBase::hostCurrentId() {
  return callHost(host_opcode::kCurrentId, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBase::hostIdle() { return callHost(host_opcode::kIdle, 0, 0, nullptr, 0.0f, 0); }
bool EffectBase::isInputPinConnected(int32_t index) {
  // Returns true when the host answers 0. With no host, absent is also 0, so every pin then counts
  // as connected.
  return callHost(host_opcode::kPinConnected, index, 0, nullptr, 0.0f, 0) == 0;
}
bool EffectBase::isOutputPinConnected(int32_t index) {
  // Uses the same request as for inputs, with value 1 to mark an output.
  return callHost(host_opcode::kPinConnected, index, 1, nullptr, 0.0f, 0) == 0;
}
