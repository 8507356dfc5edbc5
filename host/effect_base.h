// The base of every effect: owns the record the host sees, answers the core
// dispatcher requests (opcodes 0 to 24) and offers the core host calls.
#pragma once

#include <cstdint>

#include "host/effect_record.h"

class EffectBase {
 public:
  EffectBase(HostCallback callback, int32_t programCount, int32_t parameterCount);
  virtual ~EffectBase();

  EffectBase(const EffectBase&) = delete;
  EffectBase& operator=(const EffectBase&) = delete;

  // The virtual operations, in the order hosts of this interface expect them.
  virtual void setParameterValue(int32_t index, float value);
  virtual float getParameterValue(int32_t index);
  virtual void setParameterValueAndNotify(int32_t index, float value);
  virtual void processAccumulating(float** inputs, float** outputs, int32_t sampleCount) = 0;
  virtual void processBlock(float** inputs, float** outputs, int32_t sampleCount);
  virtual intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* pointer,
                            float option);
  virtual void onOpen();
  virtual void onClose();
  virtual int32_t programIndex();
  virtual void selectProgram(int32_t index);
  virtual void renameProgram(char* text);
  virtual void copyProgramName(char* text);
  virtual void copyParameterLabel(int32_t index, char* text);
  virtual void copyParameterText(int32_t index, char* text);
  virtual void copyParameterName(int32_t index, char* text);
  virtual float meterLevel();
  virtual int32_t exportChunk(void** where, bool programOnly);
  virtual int32_t importChunk(void* chunk, int32_t byteCount, bool programOnly);
  virtual void changeSampleRate(float newRate);
  virtual void changeBlockSize(int32_t length);
  virtual void onSuspend();
  virtual void onResume();
  virtual void setEffectId(int32_t identifier);
  virtual void setInputCount(int32_t count);
  virtual void setOutputCount(int32_t count);
  virtual void setMeterFlag(bool on);
  virtual void setClipFlag(bool on);
  virtual void setMonoFlag(bool on);
  virtual void setReplacingFlag(bool on);
  virtual void setChunkFlag(bool on);
  virtual void setRealtimeQuality(int32_t figure);
  virtual void setOfflineQuality(int32_t figure);
  virtual void setLatency(int32_t samples);
  virtual float currentSampleRate();
  virtual int32_t currentBlockSize();
  virtual intptr_t hostVersion();
  virtual intptr_t hostCurrentId();
  virtual intptr_t hostIdle();
  virtual bool isInputPinConnected(int32_t index);
  virtual bool isOutputPinConnected(int32_t index);
  // Value-to-text helpers: each writes at most 8 characters and a terminator.
  virtual void formatDecibels(float value, char* text);
  virtual void formatHertz(float samples, char* text);
  virtual void formatMilliseconds(float samples, char* text);
  virtual void formatFloat(float value, char* text);
  virtual void formatInteger(int32_t value, char* text);

  EffectRecord* effectRecord() { return &record; }

  // Exposed for tests and for the entry functions.
  float rate;
  void* editorRef;
  HostCallback hostCallback;
  int32_t programTotal;
  int32_t parameterTotal;
  int32_t activeProgram;
  int32_t blockLength;
  EffectRecord record;

 protected:
  // Calls the host when there is one; `absent` is the answer without a host.
  intptr_t callHost(int32_t opcode, int32_t index, intptr_t value, void* pointer, float option,
                    intptr_t absent);
  void setFlag(int32_t bit, bool on);
};
