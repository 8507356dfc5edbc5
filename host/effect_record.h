// The block of memory a VST 2 host receives from `main`, in the 64-bit layout
// hosts use on x86-64 Linux, and the function types that travel through it.
#pragma once

#include <cstddef>
#include <cstdint>

struct EffectRecord;

// Pointer-sized integers carry `value` and every answer: hosts read all 64 bits
// of the return register, so a 32-bit answer type would leave garbage there.
using HostCallback = intptr_t (*)(EffectRecord* record, int32_t opcode, int32_t index,
                                  intptr_t value, void* pointer, float option);
using DispatchEntry = intptr_t (*)(EffectRecord* record, int32_t opcode, int32_t index,
                                   intptr_t value, void* pointer, float option);
using ProcessEntry = void (*)(EffectRecord* record, float** inputs, float** outputs,
                              int32_t sampleCount);
using ParameterSetEntry = void (*)(EffectRecord* record, int32_t index, float value);
using ParameterGetEntry = float (*)(EffectRecord* record, int32_t index);

inline constexpr int32_t fourCharacters(const char (&text)[5]) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
                              static_cast<uint32_t>(static_cast<unsigned char>(text[3])));
}

inline constexpr int32_t kEffectMagic = fourCharacters("VstP");

struct EffectRecord {
  int32_t magicNumber;
  int32_t padding0;
  DispatchEntry dispatchEntry;
  ProcessEntry processAccumulatingEntry;
  ParameterSetEntry parameterSetEntry;
  ParameterGetEntry parameterGetEntry;
  int32_t programCount;
  int32_t parameterCount;
  int32_t inputCount;
  int32_t outputCount;
  int32_t flagWord;
  int32_t padding1;
  intptr_t reservedA;  // some hosts keep their own pointer here
  intptr_t reservedB;
  int32_t latencySamples;
  int32_t realtimeQuality;
  int32_t offlineQuality;
  float inputOutputRatio;
  void* owner;     // the effect object that embeds this record
  void* hostData;  // the host's own; never touched after construction
  int32_t effectId;
  int32_t effectVersion;
  ProcessEntry processBlockEntry;
  // The first 8 bytes are where newer hosts look for a double-precision
  // process entry: zero tells them there is none.
  uint8_t futureSpace[64];
};

static_assert(sizeof(void*) == 8, "the record layout below is the 64-bit one");
static_assert(offsetof(EffectRecord, magicNumber) == 0);
static_assert(offsetof(EffectRecord, dispatchEntry) == 8);
static_assert(offsetof(EffectRecord, processAccumulatingEntry) == 16);
static_assert(offsetof(EffectRecord, parameterSetEntry) == 24);
static_assert(offsetof(EffectRecord, parameterGetEntry) == 32);
static_assert(offsetof(EffectRecord, programCount) == 40);
static_assert(offsetof(EffectRecord, parameterCount) == 44);
static_assert(offsetof(EffectRecord, inputCount) == 48);
static_assert(offsetof(EffectRecord, outputCount) == 52);
static_assert(offsetof(EffectRecord, flagWord) == 56);
static_assert(offsetof(EffectRecord, reservedA) == 64);
static_assert(offsetof(EffectRecord, reservedB) == 72);
static_assert(offsetof(EffectRecord, latencySamples) == 80);
static_assert(offsetof(EffectRecord, realtimeQuality) == 84);
static_assert(offsetof(EffectRecord, offlineQuality) == 88);
static_assert(offsetof(EffectRecord, inputOutputRatio) == 92);
static_assert(offsetof(EffectRecord, owner) == 96);
static_assert(offsetof(EffectRecord, hostData) == 104);
static_assert(offsetof(EffectRecord, effectId) == 112);
static_assert(offsetof(EffectRecord, effectVersion) == 116);
static_assert(offsetof(EffectRecord, processBlockEntry) == 120);
static_assert(offsetof(EffectRecord, futureSpace) == 128);
static_assert(sizeof(EffectRecord) == 192);

// Bits of flagWord.
inline constexpr int32_t kFlagClip = 0x02;
inline constexpr int32_t kFlagMeter = 0x04;
inline constexpr int32_t kFlagMono = 0x08;
inline constexpr int32_t kFlagReplacing = 0x10;
inline constexpr int32_t kFlagChunks = 0x20;
inline constexpr int32_t kFlagInstrument = 0x100;
inline constexpr int32_t kFlagNoTail = 0x200;
inline constexpr int32_t kFlagAsync = 0x400;
inline constexpr int32_t kFlagExternalBuffer = 0x800;

// The five plain entry functions every record carries.
intptr_t recordDispatchEntry(EffectRecord* record, int32_t opcode, int32_t index, intptr_t value,
                             void* pointer, float option);
void recordProcessAccumulatingEntry(EffectRecord* record, float** inputs, float** outputs,
                                    int32_t sampleCount);
void recordParameterSetEntry(EffectRecord* record, int32_t index, float value);
float recordParameterGetEntry(EffectRecord* record, int32_t index);
void recordProcessBlockEntry(EffectRecord* record, float** inputs, float** outputs,
                             int32_t sampleCount);
