#include "host/effect_base_ex.h"

EffectBaseEx::EffectBaseEx(HostCallback callback, int32_t programCount, int32_t parameterCount)
    : EffectBase(callback, programCount, parameterCount) {}

EffectBaseEx::~EffectBaseEx() = default;

intptr_t EffectBaseEx::dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer,
                                float option) {
  const auto truth = [](bool answer) -> intptr_t { return answer ? 1 : 0; };
  const auto address = [](const void* p) { return reinterpret_cast<intptr_t>(p); };
  const int32_t count = static_cast<int32_t>(value);
  switch (static_cast<uint32_t>(opcode) - 25u) {
    case 0: return receiveEvents(pointer);
    case 1: return truth(isParameterAutomatable(index));
    case 2: return truth(parseParameterText(index, static_cast<char*>(pointer)));
    case 3: return programCategoryCount();
    case 4: return truth(programNameAt(count, index, static_cast<char*>(pointer)));
    case 5: return truth(duplicateProgram(index));
    case 6: onInputConnection(index, value != 0); return 1;
    case 7: onOutputConnection(index, value != 0); return 1;
    case 8: return truth(describeInputPin(index, pointer));
    case 9: return truth(describeOutputPin(index, pointer));
    case 10: return effectCategory();
    case 11: return externalPosition();
    case 12: return address(externalOutputBuffer());
    case 13: return truth(onOfflineNotice(pointer, count, index != 0));
    case 14: return truth(prepareOfflineTask(pointer, count));
    case 15: return truth(runOfflineTask(pointer, count));
    case 16: return truth(processVariableBlock(pointer));
    case 17: return truth(acceptSpeakerLayout(reinterpret_cast<void*>(value), pointer));
    case 18: changeBlockSizeAndSampleRate(count, option); return 1;
    case 19: return truth(setSoftBypass(value != 0));
    case 20: return truth(writeEffectName(static_cast<char*>(pointer)));
    case 21: return truth(writeErrorText(static_cast<char*>(pointer)));
    case 22: return truth(writeVendorText(static_cast<char*>(pointer)));
    case 23: return truth(writeProductText(static_cast<char*>(pointer)));
    case 24: return vendorVersionNumber();
    case 25: return vendorRequest(index, value, pointer, option);
    case 26: return queryCapability(static_cast<char*>(pointer));
    case 27: return tailLength();
    case 28: return onIdle();
    case 29: return address(iconHandle());
    case 30: return truth(moveView(index, count));
    case 31: return truth(describeParameter(index, pointer));
    case 32: return truth(!needsKeyboard());
    case 33: return interfaceVersion();
    default: return EffectBase::dispatch(opcode, index, value, pointer, option);
  }
}

// Host services. A service without a host answers as the interface documents.
intptr_t EffectBaseEx::requestEvents(intptr_t filter) {
  return callHost(6, 0, filter, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostTimeInfo(intptr_t filter) {
  return callHost(7, 0, filter, nullptr, 0.0f, 0);
}
bool EffectBaseEx::sendEventsToHost(void* events) {
  return callHost(8, 0, 0, events, 0.0f, 0) == 1;
}
intptr_t EffectBaseEx::hostTempoAt(intptr_t position) {
  return callHost(10, 0, position, nullptr, 0.0f, 0);
}
intptr_t EffectBaseEx::hostAutomatableCount() { return callHost(11, 0, 0, nullptr, 0.0f, 0); }
intptr_t EffectBaseEx::hostParameterQuantization() {
  return callHost(12, 0, 0, nullptr, 0.0f, 0);
}
bool EffectBaseEx::notifyIoChanged() { return callHost(13, 0, 0, nullptr, 0.0f, 0) != 0; }
bool EffectBaseEx::requestIdleCalls() { return callHost(14, 0, 0, nullptr, 0.0f, 0) != 0; }
bool EffectBaseEx::requestViewSize(int32_t width, int32_t height) {
  return callHost(15, width, height, nullptr, 0.0f, 0) != 0;
}
float EffectBaseEx::refreshSampleRate() {
  // The host answers by setting the rate through the dispatcher; its answer itself is unused.
  callHost(16, 0, 0, nullptr, 0.0f, 0);
  return rate;
}
int32_t EffectBaseEx::refreshBlockSize() {
  callHost(17, 0, 0, nullptr, 0.0f, 0);
  return blockLength;
}
intptr_t EffectBaseEx::hostInputLatency() { return callHost(18, 0, 0, nullptr, 0.0f, 0); }
intptr_t EffectBaseEx::hostOutputLatency() { return callHost(19, 0, 0, nullptr, 0.0f, 0); }
intptr_t EffectBaseEx::previousEffect(int32_t) { return callHost(20, 0, 0, nullptr, 0.0f, 0); }
intptr_t EffectBaseEx::nextEffect(int32_t) { return callHost(21, 0, 0, nullptr, 0.0f, 0); }
intptr_t EffectBaseEx::hostProcessMode() { return callHost(22, 0, 0, nullptr, 0.0f, 0); }
intptr_t EffectBaseEx::hostProcessLevel() { return callHost(23, 0, 0, nullptr, 0.0f, 0); }
intptr_t EffectBaseEx::hostAutomationState() { return callHost(24, 0, 0, nullptr, 0.0f, 0); }
bool EffectBaseEx::startOffline(void* files, int32_t fileCount, int32_t newFileCount) {
  return callHost(25, newFileCount, fileCount, files, 0.0f, 0) != 0;
}
bool EffectBaseEx::readOffline(void* task, int32_t option, bool readSource) {
  return callHost(26, readSource ? 1 : 0, option, task, 0.0f, 0) != 0;
}
bool EffectBaseEx::writeOffline(void* task, int32_t option) {
  return callHost(27, 0, option, task, 0.0f, 0) != 0;
}
int32_t EffectBaseEx::offlinePassNumber() {
  return callHost(28, 0, 0, nullptr, 0.0f, 0) != 0 ? 1 : 0;
}
int32_t EffectBaseEx::offlineMetaPassNumber() {
  return callHost(29, 0, 0, nullptr, 0.0f, 0) != 0 ? 1 : 0;
}
intptr_t EffectBaseEx::setHostOutputSampleRate(float newRate) {
  return callHost(30, 0, 0, nullptr, newRate, 0);
}
bool EffectBaseEx::hostSpeakerLayout(void* inputLayout, void* outputLayout) {
  return callHost(31, 0, reinterpret_cast<intptr_t>(inputLayout), outputLayout, 0.0f, 0) != 0;
}
bool EffectBaseEx::hostVendorText(char* text) { return callHost(32, 0, 0, text, 0.0f, 0) != 0; }
bool EffectBaseEx::hostProductText(char* text) { return callHost(33, 0, 0, text, 0.0f, 0) != 0; }
intptr_t EffectBaseEx::hostVendorVersion() { return callHost(34, 0, 0, nullptr, 0.0f, 0); }
intptr_t EffectBaseEx::hostVendorRequest(int32_t index, intptr_t value, void* pointer,
                                         float option) {
  return callHost(35, index, value, pointer, option, 0);
}
int32_t EffectBaseEx::hostCapability(char* text) {
  return callHost(37, 0, 0, text, 0.0f, 0) != 0 ? 1 : 0;
}
intptr_t EffectBaseEx::hostLanguage() { return callHost(38, 0, 0, nullptr, 0.0f, 0); }
intptr_t EffectBaseEx::openHostWindow(void* window) {
  return callHost(39, 0, 0, window, 0.0f, 0);
}
bool EffectBaseEx::closeHostWindow(void* window) {
  return callHost(40, 0, 0, window, 0.0f, 0) != 0;
}
intptr_t EffectBaseEx::hostDirectory() { return callHost(41, 0, 0, nullptr, 0.0f, 0); }
bool EffectBaseEx::refreshHostDisplay() { return callHost(42, 0, 0, nullptr, 0.0f, 0) != 0; }

// Default bodies: an effect that supports nothing beyond the core answers 0.
intptr_t EffectBaseEx::receiveEvents(void*) { return 0; }
bool EffectBaseEx::isParameterAutomatable(int32_t) { return true; }
bool EffectBaseEx::parseParameterText(int32_t, char*) { return false; }
float EffectBaseEx::channelParameter(int32_t, int32_t) { return 0.0f; }
int32_t EffectBaseEx::programCategoryCount() { return 1; }
bool EffectBaseEx::programNameAt(int32_t, int32_t, char*) { return false; }
bool EffectBaseEx::duplicateProgram(int32_t) { return false; }
void EffectBaseEx::onInputConnection(int32_t, bool) {}
void EffectBaseEx::onOutputConnection(int32_t, bool) {}
bool EffectBaseEx::describeInputPin(int32_t, void*) { return false; }
bool EffectBaseEx::describeOutputPin(int32_t, void*) { return false; }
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
int32_t EffectBaseEx::interfaceVersion() { return 2; }
