// The extended effect: answers dispatcher requests 25 to 58, offers the extended
// host services (host opcodes 6 to 42) and the extended flag setters.
#pragma once

#include "host/effect_base.h"

// Every method added here is virtual and has a default body, so a subclass overrides only what it
// supports. dispatch and the destructor are its only overrides of EffectBase.
class EffectBaseEx : public EffectBase {
 public:
  // Passes all three arguments to EffectBase unchanged and does not alter the record set up there.
  EffectBaseEx(HostCallback callback, int32_t programCount, int32_t parameterCount);
  ~EffectBaseEx() override;

  // A subclass that overrides this should end by calling EffectBaseEx::dispatch, so that both the
  // extended and the core opcodes are still answered.
  intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer,
                    float option) override;

  // Sends events to the host (host opcode 8); true only when the host answers 1.
  bool sendEventsToHost(void* events);

  // The filter travels to the host as value; without a host the answer is 0.
  virtual intptr_t requestEvents(intptr_t filter);
  // Returns the host's answer as an integer, or 0 when there is no host.
  virtual intptr_t hostTimeInfo(intptr_t filter);
  virtual intptr_t hostTempoAt(intptr_t position);
  virtual intptr_t receiveEvents(void* events);
  virtual intptr_t hostAutomatableCount();
  virtual intptr_t hostParameterQuantization();
  virtual bool isParameterAutomatable(int32_t index);
  virtual bool parseParameterText(int32_t index, char* text);
  virtual float channelParameter(int32_t channel, int32_t index);
  virtual int32_t programCategoryCount();
  virtual bool programNameAt(int32_t category, int32_t index, char* text);
  virtual bool duplicateProgram(int32_t destination);
  virtual bool notifyIoChanged();
  virtual bool requestIdleCalls();
  virtual bool requestViewSize(int32_t width, int32_t height);
  // Returns the stored rate after asking the host, so the result is current only if the host calls
  // back with kSampleRate.
  virtual float refreshSampleRate();
  virtual int32_t refreshBlockSize();
  virtual intptr_t hostInputLatency();
  virtual intptr_t hostOutputLatency();
  virtual intptr_t previousEffect(int32_t input);
  virtual intptr_t nextEffect(int32_t output);
  virtual void onInputConnection(int32_t index, bool connected);
  virtual void onOutputConnection(int32_t index, bool connected);
  virtual bool describeInputPin(int32_t index, void* properties);
  virtual bool describeOutputPin(int32_t index, void* properties);
  // Reads the instrument flag on each call, so setInstrumentFlag changes the answer at once.
  virtual int32_t effectCategory();
  virtual intptr_t hostProcessMode();
  virtual intptr_t hostProcessLevel();
  virtual intptr_t hostAutomationState();
  // Flag setters change only the record's flagWord; nothing here tells a host that read the flags
  // earlier.
  virtual void setAsyncFlag(bool on);
  virtual void setExternalBufferFlag(bool on);
  virtual int32_t externalPosition();
  virtual void* externalOutputBuffer();
  virtual bool readOffline(void* task, int32_t option, bool readSource);
  virtual bool writeOffline(void* task, int32_t option);
  // True for any nonzero host answer; false without a host.
  virtual bool startOffline(void* files, int32_t fileCount, int32_t newFileCount);
  // Answers only 0 or 1.
  virtual int32_t offlinePassNumber();
  virtual int32_t offlineMetaPassNumber();
  virtual bool onOfflineNotice(void* files, int32_t fileCount, bool starting);
  virtual bool prepareOfflineTask(void* tasks, int32_t count);
  virtual bool runOfflineTask(void* tasks, int32_t count);
  virtual int32_t offlinePassCount();
  virtual int32_t offlineMetaPassCount();
  virtual intptr_t setHostOutputSampleRate(float newRate);
  virtual bool hostSpeakerLayout(void* inputLayout, void* outputLayout);
  virtual bool hostVendorText(char* text);
  virtual bool hostProductText(char* text);
  virtual intptr_t hostVendorVersion();
  virtual intptr_t hostVendorRequest(int32_t index, intptr_t value, void* pointer, float option);
  virtual int32_t hostCapability(char* text);
  virtual void setInstrumentFlag(bool on);
  virtual void setNoTailFlag(bool on);
  virtual intptr_t hostLanguage();
  virtual intptr_t openHostWindow(void* window);
  virtual bool closeHostWindow(void* window);
  virtual intptr_t hostDirectory();
  virtual bool refreshHostDisplay();
  virtual bool processVariableBlock(void* block);
  virtual bool acceptSpeakerLayout(void* inputLayout, void* outputLayout);
  // Sets blockLength and rate directly and bypasses the two single-value setters.
  virtual void changeBlockSizeAndSampleRate(int32_t length, float newRate);
  virtual bool setSoftBypass(bool on);
  virtual bool writeEffectName(char* text);
  virtual bool writeErrorText(char* text);
  virtual bool writeVendorText(char* text);
  virtual bool writeProductText(char* text);
  virtual int32_t vendorVersionNumber();
  virtual intptr_t vendorRequest(int32_t index, intptr_t value, void* pointer, float option);
  virtual int32_t queryCapability(char* text);
  virtual void* iconHandle();
  virtual bool moveView(int32_t x, int32_t y);
  virtual int32_t tailLength();
  // Answers 0 unless a subclass overrides it.
  virtual int32_t onIdle();
  virtual bool describeParameter(int32_t index, void* properties);
  // dispatch inverts this: kKeyboardFree answers 1 when this returns false.
  virtual bool needsKeyboard();
  // dispatch reports this value unchanged for kInterfaceVersion; the default is 2.
  virtual int32_t interfaceVersion();
};
