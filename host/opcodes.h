// The numbers the host and the effect call each other by, named once here for
// the dispatchers, the host services, the render tool and the tests.
//
// effect_opcode: what a host asks of an effect through the record's dispatch
// entry (0 to 24 answered by EffectBase, 25 to 58 by EffectBaseEx, every other
// number answered 0). host_opcode: what an effect asks of its host through the
// host callback. Each comment gives what `index`, `value`, `pointer` and the
// float `option` carry where they carry anything, and what the answer means.
#pragma once

#include <cstdint>

namespace effect_opcode {

inline constexpr int32_t kOpen = 0;
inline constexpr int32_t kClose = 1;               // the entry then destroys the effect
inline constexpr int32_t kSelectProgram = 2;       // value: programme number
inline constexpr int32_t kProgramIndex = 3;        // answer: the current programme
inline constexpr int32_t kRenameProgram = 4;       // pointer: the new name
inline constexpr int32_t kProgramName = 5;         // pointer: receives the name
inline constexpr int32_t kParameterLabel = 6;      // index; pointer receives the unit
inline constexpr int32_t kParameterText = 7;       // index; pointer receives the display text
inline constexpr int32_t kParameterName = 8;       // index; pointer receives the name
inline constexpr int32_t kMeterLevel = 9;          // answer: level x 32767
inline constexpr int32_t kSampleRate = 10;         // option: the host's rate
inline constexpr int32_t kBlockSize = 11;          // value: the largest block
inline constexpr int32_t kSwitch = 12;             // value: 0 off, else on
inline constexpr int32_t kFirstEditorRequest = 13;  // 13 to 21: the editor window and
inline constexpr int32_t kLastEditorRequest = 21;   // reserved numbers; no editor here
inline constexpr int32_t kIdentify = 22;           // answer: the four characters "NvEf"
inline constexpr int32_t kExportChunk = 23;        // pointer: receives the chunk's address
inline constexpr int32_t kImportChunk = 24;        // pointer, value: the chunk and its size

inline constexpr int32_t kFirstExtended = 25;
inline constexpr int32_t kReceiveEvents = 25;
inline constexpr int32_t kParameterAutomatable = 26;
inline constexpr int32_t kParseParameterText = 27;
inline constexpr int32_t kProgramCategoryCount = 28;
inline constexpr int32_t kProgramNameAt = 29;      // value: category; index: programme
inline constexpr int32_t kDuplicateProgram = 30;
inline constexpr int32_t kInputConnected = 31;     // index: pin; value: connected
inline constexpr int32_t kOutputConnected = 32;
inline constexpr int32_t kDescribeInputPin = 33;
inline constexpr int32_t kDescribeOutputPin = 34;
inline constexpr int32_t kEffectCategory = 35;
inline constexpr int32_t kExternalPosition = 36;
inline constexpr int32_t kExternalOutputBuffer = 37;
inline constexpr int32_t kOfflineNotice = 38;
inline constexpr int32_t kPrepareOfflineTask = 39;
inline constexpr int32_t kRunOfflineTask = 40;
inline constexpr int32_t kProcessVariableBlock = 41;
inline constexpr int32_t kSpeakerLayout = 42;
inline constexpr int32_t kBlockSizeAndSampleRate = 43;  // value: block size; option: rate
inline constexpr int32_t kSoftBypass = 44;
inline constexpr int32_t kEffectName = 45;         // pointer receives the name
inline constexpr int32_t kErrorText = 46;
inline constexpr int32_t kVendorText = 47;
inline constexpr int32_t kProductText = 48;
inline constexpr int32_t kVendorVersion = 49;
inline constexpr int32_t kVendorRequest = 50;
inline constexpr int32_t kCapability = 51;         // pointer: the capability's name
inline constexpr int32_t kTailLength = 52;
inline constexpr int32_t kIdle = 53;               // the diagnostic dump runs here
inline constexpr int32_t kIcon = 54;
inline constexpr int32_t kMoveView = 55;
inline constexpr int32_t kDescribeParameter = 56;
inline constexpr int32_t kKeyboardFree = 57;       // answer 1: the effect needs no keys
inline constexpr int32_t kInterfaceVersion = 58;   // answer: 2
inline constexpr int32_t kLastExtended = 58;

// Sent by some hosts around processing; not part of the interface this effect
// answers, so they get 0 like every unknown number.
inline constexpr int32_t kStartProcess = 71;
inline constexpr int32_t kStopProcess = 72;

}  // namespace effect_opcode

namespace host_opcode {

inline constexpr int32_t kAutomate = 0;            // index, option: a parameter's new value
inline constexpr int32_t kVersion = 1;             // answer: the host's interface version
inline constexpr int32_t kCurrentId = 2;
inline constexpr int32_t kIdle = 3;
inline constexpr int32_t kPinConnected = 4;        // index: pin; value: 0 input, 1 output
inline constexpr int32_t kRequestEvents = 6;
inline constexpr int32_t kTimeInfo = 7;
inline constexpr int32_t kSendEvents = 8;
inline constexpr int32_t kTempoAt = 10;
inline constexpr int32_t kAutomatableCount = 11;
inline constexpr int32_t kParameterQuantization = 12;
inline constexpr int32_t kIoChanged = 13;
inline constexpr int32_t kNeedIdle = 14;
inline constexpr int32_t kViewSize = 15;
inline constexpr int32_t kSampleRate = 16;
inline constexpr int32_t kBlockSize = 17;
inline constexpr int32_t kInputLatency = 18;
inline constexpr int32_t kOutputLatency = 19;
inline constexpr int32_t kPreviousEffect = 20;
inline constexpr int32_t kNextEffect = 21;
inline constexpr int32_t kProcessMode = 22;
inline constexpr int32_t kProcessLevel = 23;       // answer 4: offline
inline constexpr int32_t kAutomationState = 24;
inline constexpr int32_t kOfflineStart = 25;
inline constexpr int32_t kOfflineRead = 26;
inline constexpr int32_t kOfflineWrite = 27;
inline constexpr int32_t kOfflinePass = 28;
inline constexpr int32_t kOfflineMetaPass = 29;
inline constexpr int32_t kOutputSampleRate = 30;
inline constexpr int32_t kSpeakerLayout = 31;
inline constexpr int32_t kVendorText = 32;
inline constexpr int32_t kProductText = 33;
inline constexpr int32_t kVendorVersion = 34;
inline constexpr int32_t kVendorRequest = 35;
inline constexpr int32_t kCapability = 37;
inline constexpr int32_t kLanguage = 38;
inline constexpr int32_t kOpenWindow = 39;
inline constexpr int32_t kCloseWindow = 40;
inline constexpr int32_t kDirectory = 41;
inline constexpr int32_t kRefreshDisplay = 42;

}  // namespace host_opcode
