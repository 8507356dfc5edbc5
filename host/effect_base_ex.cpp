/*
 * Extends the core dispatcher with the further opcodes and wraps the extended host services.
 * dispatch tries its own opcodes first and fits each request's index, value and pointer to the
 * arguments of one virtual method. It passes anything it does not list to EffectBase::dispatch, so
 * the core opcodes keep their base handling. Boolean answers reach the host as 1 or 0, and pointer
 * answers reach it as integers. Each host service is one callHost call with a fallback of 0, so
 * without a host every query answers 0 or false. The default bodies at the end answer as an effect
 * that supports nothing beyond the core.
 */
#include "host/effect_base_ex.h"

#include "host/opcodes.h"

EffectBaseEx::EffectBaseEx(HostCallback callback, int32_t programCount, int32_t parameterCount)
    : EffectBase(callback, programCount, parameterCount) {}

EffectBaseEx::~EffectBaseEx() = default;

intptr_t EffectBaseEx::dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer,
                                float option) {
  // Turns each bool into the 1 or 0 that goes back in the integer answer.
  const auto truth = [](bool answer) -> intptr_t { return answer ? 1 : 0; };
  // Lets pointer answers travel in the integer return, so a null buffer or icon answers 0.
  const auto address = [](const void* p) { return reinterpret_cast<intptr_t>(p); };
  // Several opcodes carry a count, length or category in value; only its low 32 bits survive this
  // narrowing.
  const int32_t count = static_cast<int32_t>(value);
  using namespace effect_opcode;
  switch (opcode) {
    case kReceiveEvents: return receiveEvents(pointer);
    case kParameterAutomatable: return truth(isParameterAutomatable(index));
    case kParseParameterText:
      return truth(parseParameterText(index, static_cast<char*>(pointer)));
    case kProgramCategoryCount: return programCategoryCount();
    // value carries the category and index carries the position within it, matching
    // programNameAt's argument order.
    case kProgramNameAt: return truth(programNameAt(count, index, static_cast<char*>(pointer)));
    case kDuplicateProgram: return truth(duplicateProgram(index));
    // After a connection notice is passed on, the answer is always 1; value 0 means disconnected.
    case kInputConnected: onInputConnection(index, value != 0); return 1;
    case kOutputConnected: onOutputConnection(index, value != 0); return 1;
    case kDescribeInputPin: return truth(describeInputPin(index, pointer));
    case kDescribeOutputPin: return truth(describeOutputPin(index, pointer));
    case kEffectCategory: return effectCategory();
    case kExternalPosition: return externalPosition();
    case kExternalOutputBuffer: return address(externalOutputBuffer());
    // value is the file count, and a nonzero index marks the start.
    case kOfflineNotice: return truth(onOfflineNotice(pointer, count, index != 0));
    case kPrepareOfflineTask: return truth(prepareOfflineTask(pointer, count));
    case kRunOfflineTask: return truth(runOfflineTask(pointer, count));
    case kProcessVariableBlock: return truth(processVariableBlock(pointer));
    case kSpeakerLayout:
      // The input layout arrives in value as an integer and becomes a pointer again here; the
      // output layout arrives in pointer.
      return truth(acceptSpeakerLayout(reinterpret_cast<void*>(value), pointer));
    // value is the block length and option is the sample rate; the answer is always 1.
    case kBlockSizeAndSampleRate: changeBlockSizeAndSampleRate(count, option); return 1;
    case kSoftBypass: return truth(setSoftBypass(value != 0));
    case kEffectName: return truth(writeEffectName(static_cast<char*>(pointer)));
    case kErrorText: return truth(writeErrorText(static_cast<char*>(pointer)));
    case kVendorText: return truth(writeVendorText(static_cast<char*>(pointer)));
    case kProductText: return truth(writeProductText(static_cast<char*>(pointer)));
    case kVendorVersion: return vendorVersionNumber();
    case kVendorRequest: return vendorRequest(index, value, pointer, option);
    case kCapability: return queryCapability(static_cast<char*>(pointer));
    case kTailLength: return tailLength();
    case kIdle: return onIdle();
    case kIcon: return address(iconHandle());
    case kMoveView: return truth(moveView(index, count));
    case kDescribeParameter: return truth(describeParameter(index, pointer));
    // Asks the opposite of needsKeyboard, so with the default of false this answers 1.
    case kKeyboardFree: return truth(!needsKeyboard());
    case kInterfaceVersion: return interfaceVersion();
    // Core opcodes, and any other opcode not listed here, go to the base dispatcher, which also
    // answers 0 for what it does not know.
    default: return EffectBase::dispatch(opcode, index, value, pointer, option);
  }
}

// Host services. A service without a host answers as the interface documents.
intptr_t EffectBaseEx::requestEvents(intptr_t filter) {
  return callHost(host_opcode::kRequestEvents, 0, filter, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostTimeInfo(intptr_t filter) {
  return callHost(host_opcode::kTimeInfo, 0, filter, nullptr, 0.0f, 0);
}
bool EffectBaseEx::sendEventsToHost(void* events) {
  // Only an answer of exactly 1 counts as success; 2 or any other nonzero answer gives false.
  return callHost(host_opcode::kSendEvents, 0, 0, events, 0.0f, 0) == 1;
}
intptr_t EffectBaseEx::hostTempoAt(intptr_t position) {
  return callHost(host_opcode::kTempoAt, 0, position, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostAutomatableCount() {
  return callHost(host_opcode::kAutomatableCount, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostParameterQuantization() {
  return callHost(host_opcode::kParameterQuantization, 0, 0, nullptr, 0.0f, 0);
}
bool EffectBaseEx::notifyIoChanged() {
  return callHost(host_opcode::kIoChanged, 0, 0, nullptr, 0.0f, 0) != 0;
}
bool EffectBaseEx::requestIdleCalls() {
  return callHost(host_opcode::kNeedIdle, 0, 0, nullptr, 0.0f, 0) != 0;
}
bool EffectBaseEx::requestViewSize(int32_t width, int32_t height) {
  return callHost(host_opcode::kViewSize, width, height, nullptr, 0.0f, 0) != 0;
}
float EffectBaseEx::refreshSampleRate() {
  // The host answers by setting the rate through the dispatcher; its answer itself is unused.
  callHost(host_opcode::kSampleRate, 0, 0, nullptr, 0.0f, 0);
  // Without a host, or when the host never calls back, this is the rate that was already stored.
  return rate;
}
int32_t EffectBaseEx::refreshBlockSize() {
  callHost(host_opcode::kBlockSize, 0, 0, nullptr, 0.0f, 0);
  // As with the rate, the host's answer is dropped and blockLength is read after the call.
  return blockLength;
}
intptr_t EffectBaseEx::hostInputLatency() {
  return callHost(host_opcode::kInputLatency, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostOutputLatency() {
  return callHost(host_opcode::kOutputLatency, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::previousEffect(int32_t) {
  return callHost(host_opcode::kPreviousEffect, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::nextEffect(int32_t) {
  return callHost(host_opcode::kNextEffect, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostProcessMode() {
  return callHost(host_opcode::kProcessMode, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostProcessLevel() {
  return callHost(host_opcode::kProcessLevel, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostAutomationState() {
  return callHost(host_opcode::kAutomationState, 0, 0, nullptr, 0.0f, 0);
}
bool EffectBaseEx::startOffline(void* files, int32_t fileCount, int32_t newFileCount) {
  // The new-file count goes in index and the file count in value, the reverse of this method's
  // parameter order.
  return callHost(host_opcode::kOfflineStart, newFileCount, fileCount, files, 0.0f, 0) != 0;
}
bool EffectBaseEx::readOffline(void* task, int32_t option, bool readSource) {
  // readSource becomes index 1 or 0, and option travels in value.
  return callHost(host_opcode::kOfflineRead, readSource ? 1 : 0, option, task, 0.0f, 0) != 0;
}
bool EffectBaseEx::writeOffline(void* task, int32_t option) {
  return callHost(host_opcode::kOfflineWrite, 0, option, task, 0.0f, 0) != 0;
}
int32_t EffectBaseEx::offlinePassNumber() {
  // Reports only 0 or 1: any nonzero answer gives 1.
  return callHost(host_opcode::kOfflinePass, 0, 0, nullptr, 0.0f, 0) != 0 ? 1 : 0;
}
int32_t EffectBaseEx::offlineMetaPassNumber() {
  return callHost(host_opcode::kOfflineMetaPass, 0, 0, nullptr, 0.0f, 0) != 0 ? 1 : 0;
}
intptr_t EffectBaseEx::setHostOutputSampleRate(float newRate) {
  return callHost(host_opcode::kOutputSampleRate, 0, 0, nullptr, newRate, 0);
}
bool EffectBaseEx::hostSpeakerLayout(void* inputLayout, void* outputLayout) {
  const intptr_t input = reinterpret_cast<intptr_t>(inputLayout);
  // The input layout pointer goes to the host in value as an integer, and the output layout goes
  // in pointer.
  return callHost(host_opcode::kSpeakerLayout, 0, input, outputLayout, 0.0f, 0) != 0;
}
bool EffectBaseEx::hostVendorText(char* text) {
  return callHost(host_opcode::kVendorText, 0, 0, text, 0.0f, 0) != 0;
}
bool EffectBaseEx::hostProductText(char* text) {
  return callHost(host_opcode::kProductText, 0, 0, text, 0.0f, 0) != 0;
}
intptr_t EffectBaseEx::hostVendorVersion() {
  return callHost(host_opcode::kVendorVersion, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostVendorRequest(int32_t index, intptr_t value, void* pointer,
                                         float option) {
  return callHost(host_opcode::kVendorRequest, index, value, pointer, option, 0);
}
int32_t EffectBaseEx::hostCapability(char* text) {
  // Reduces the host's answer to 1 for any nonzero value and to 0 otherwise.
  return callHost(host_opcode::kCapability, 0, 0, text, 0.0f, 0) != 0 ? 1 : 0;
}
intptr_t EffectBaseEx::hostLanguage() {
  return callHost(host_opcode::kLanguage, 0, 0, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::openHostWindow(void* window) {
  return callHost(host_opcode::kOpenWindow, 0, 0, window, 0.0f, 0);
}
bool EffectBaseEx::closeHostWindow(void* window) {
  return callHost(host_opcode::kCloseWindow, 0, 0, window, 0.0f, 0) != 0;
}
intptr_t EffectBaseEx::hostDirectory() {
  return callHost(host_opcode::kDirectory, 0, 0, nullptr, 0.0f, 0);
}
bool EffectBaseEx::refreshHostDisplay() {
  return callHost(host_opcode::kRefreshDisplay, 0, 0, nullptr, 0.0f, 0) != 0;
}

// Default bodies: an effect that supports nothing beyond the core answers 0.
intptr_t EffectBaseEx::receiveEvents(void*) { return 0; }
// Every parameter counts as automatable unless a subclass says otherwise.
bool EffectBaseEx::isParameterAutomatable(int32_t) { return true; }
bool EffectBaseEx::parseParameterText(int32_t, char*) { return false; }
float EffectBaseEx::channelParameter(int32_t, int32_t) { return 0.0f; }
// Reports a single programme category.
int32_t EffectBaseEx::programCategoryCount() { return 1; }
bool EffectBaseEx::programNameAt(int32_t, int32_t, char*) { return false; }
bool EffectBaseEx::duplicateProgram(int32_t) { return false; }
void EffectBaseEx::onInputConnection(int32_t, bool) {}
void EffectBaseEx::onOutputConnection(int32_t, bool) {}
bool EffectBaseEx::describeInputPin(int32_t, void*) { return false; }
bool EffectBaseEx::describeOutputPin(int32_t, void*) { return false; }
// Reads the flag word on each call: 2 while the instrument bit (0x100) is set, otherwise 0.
int32_t EffectBaseEx::effectCategory() { return (record.flagWord & kFlagInstrument) ? 2 : 0; }
void EffectBaseEx::setAsyncFlag(bool on) { setFlag(kFlagAsync, on); }
void EffectBaseEx::setExternalBufferFlag(bool on) { setFlag(kFlagExternalBuffer, on); }
int32_t EffectBaseEx::externalPosition() { return 0; }
void* EffectBaseEx::externalOutputBuffer() { return nullptr; }
bool EffectBaseEx::onOfflineNotice(void*, int32_t, bool) { return false; }
bool EffectBaseEx::prepareOfflineTask(void*, int32_t) { return false; }
bool EffectBaseEx::runOfflineTask(void*, int32_t) { return false; }
int32_t EffectBaseEx::offlinePassCount() { return 0; }
int32_t EffectBaseEx::offlineMetaPassCount() { return 0; }
void EffectBaseEx::setInstrumentFlag(bool on) { setFlag(kFlagInstrument, on); }
void EffectBaseEx::setNoTailFlag(bool on) { setFlag(kFlagNoTail, on); }
bool EffectBaseEx::processVariableBlock(void*) { return false; }
bool EffectBaseEx::acceptSpeakerLayout(void*, void*) { return false; }
// Writes both fields directly instead of calling changeBlockSize and changeSampleRate, so
// overrides of those two do not run for this request.
void EffectBaseEx::changeBlockSizeAndSampleRate(int32_t length, float newRate) {
  blockLength = length;
  rate = newRate;
}
bool EffectBaseEx::setSoftBypass(bool) { return false; }
bool EffectBaseEx::writeEffectName(char*) { return false; }
bool EffectBaseEx::writeErrorText(char*) { return false; }
bool EffectBaseEx::writeVendorText(char*) { return false; }
bool EffectBaseEx::writeProductText(char*) { return false; }
int32_t EffectBaseEx::vendorVersionNumber() { return 0; }
intptr_t EffectBaseEx::vendorRequest(int32_t, intptr_t, void*, float) { return 0; }
int32_t EffectBaseEx::queryCapability(char*) { return 0; }
void* EffectBaseEx::iconHandle() { return nullptr; }
bool EffectBaseEx::moveView(int32_t, int32_t) { return false; }
int32_t EffectBaseEx::tailLength() { return 0; }
int32_t EffectBaseEx::onIdle() { return 0; }
bool EffectBaseEx::describeParameter(int32_t, void*) { return false; }
bool EffectBaseEx::needsKeyboard() { return false; }
// The version this effect reports for kInterfaceVersion; it is 2 unless overridden.
int32_t EffectBaseEx::interfaceVersion() { return 2; }
