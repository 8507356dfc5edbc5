// The dispatcher tables of the two base classes and the host calls they offer,
// checked on a minimal effect that keeps every default body.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/effect_base_ex.h"
#include "tests/support/recording_host.h"
#include "host/opcodes.h"

namespace {

// Every virtual that is not overridden here keeps the base body, so the dispatcher answers seen in
// this file come from the base classes. The overrides only record what the dispatcher triggers:
// each lifecycle hook bumps its own counter, meterLevel returns the settable `meter`, and
// processAccumulating does nothing.
class PlainEffect : public EffectBaseEx {
 public:
  // A null callback makes every host service fall back to its no-host default, which
  // WithoutAHostEveryServiceAnswersItsDefault checks.
  explicit PlainEffect(HostCallback callback) : EffectBaseEx(callback, 1, 14) {}
  void processAccumulating(float**, float**, int32_t) override {}
  void onSuspend() override { ++suspends; }
  void onResume() override { ++resumes; }
  void onOpen() override { ++opens; }
  void onClose() override { ++closes; }
  float meterLevel() override { return meter; }
  using EffectBase::callHost;
  // Counters start at zero and tests compare absolute counts, so each test builds its own effect.
  int suspends = 0, resumes = 0, opens = 0, closes = 0;
  // Read back through meterLevel, which the meter opcode scales into an integer answer.
  float meter = 0.0f;
};

// One dispatcher call with its expected answer; the table loop always passes a null pointer, so
// these cases cover only opcodes that read no pointer.
struct DispatchCase {
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float option;
  intptr_t answer;
};

// Answers of every opcode that neither writes a text nor changes state, with
// and without arguments that a careless dispatcher might use.
TEST(DispatcherTest, AnswersOfTheDefaultBodies) {
  // Some opcodes recur with non-zero index, value or option to show that the answer ignores them:
  // 22 gives the same constant with index 5, value 77 and option 1.5, and 26 answers 1 for indices
  // 99 and -1 as well as 0. Opcodes far outside the table (1000, -1, -25, INT32_MIN) must answer 0
  // rather than fail.
  const DispatchCase cases[] = {
      {0, 0, 0, 0, 0},        {3, 0, 0, 0, 0},          {9, 0, 0, 0, 0},
      {13, 0, 0, 0, 0},       {14, 0, 0, 0, 0},         {15, 0, 0, 0, 0},
      {16, 0, 0, 0, 0},       {17, 0, 0, 0, 0},         {18, 0, 0, 0, 0},
      {19, 0, 0, 0, 0},       {20, 0, 0, 0, 0},         {21, 0, 0, 0, 0},
      {22, 0, 0, 0, 0x4E764566}, {22, 5, 77, 1.5f, 0x4E764566},
      {24, 0, 16, 0, 0},      {25, 0, 0, 0, 0},         {26, 0, 0, 0, 1},
      {26, 99, 0, 0, 1},      {26, -1, 0, 0, 1},        {27, 0, 0, 0, 0},
      {28, 0, 0, 0, 1},       {29, 0, 0, 0, 0},         {30, 0, 0, 0, 0},
      {31, 0, 1, 0, 1},       {32, 0, 0, 0, 1},         {33, 0, 0, 0, 0},
      {34, 0, 0, 0, 0},       {35, 0, 0, 0, 0},         {36, 0, 0, 0, 0},
      {37, 0, 0, 0, 0},       {38, 0, 2, 0, 0},         {39, 0, 1, 0, 0},
      {40, 0, 1, 0, 0},       {41, 0, 0, 0, 0},         {42, 0, 0, 0, 0},
      {44, 0, 1, 0, 0},       {45, 0, 0, 0, 0},         {46, 0, 0, 0, 0},
      {47, 0, 0, 0, 0},       {48, 0, 0, 0, 0},         {49, 0, 0, 0, 0},
      {50, 1, 2, 3.0f, 0},    {51, 0, 0, 0, 0},         {52, 0, 0, 0, 0},
      {53, 0, 0, 0, 0},       {54, 0, 0, 0, 0},         {55, 3, 4, 0, 0},
      {56, 0, 0, 0, 0},       {57, 0, 0, 0, 1},         {58, 0, 0, 0, 2},
      {59, 0, 0, 0, 0},       {71, 0, 0, 0, 0},         {72, 0, 0, 0, 0},
      {1000, 0, 0, 0, 0},     {-1, 0, 0, 0, 0},         {-25, 0, 0, 0, 0},
      {INT32_MIN, 0, 0, 0, 0},
  };
  // Without a host, nothing reached during dispatch can call out.
  PlainEffect effect(nullptr);
  for (const DispatchCase& c : cases) {
    // The trace puts the opcode into any failure message from the loop.
    SCOPED_TRACE("opcode " + std::to_string(c.opcode));
    EXPECT_EQ(effect.dispatch(c.opcode, c.index, c.value, nullptr, c.option), c.answer);
  }
  // None of the table's opcodes may change the selected programme, the rate or the block length,
  // which keep their construction values of 0, 44100 and 1024.
  EXPECT_EQ(effect.activeProgram, 0);
  EXPECT_EQ(effect.rate, 44100.0f);
  EXPECT_EQ(effect.blockLength, 1024);
}

TEST(DispatcherTest, TextOpcodesLeaveBuffersAloneOrEmpty) {
  PlainEffect effect(nullptr);
  // 45 to 48, 13 to 15 and 19 never write; 5 to 8 write an empty text.
  for (int32_t opcode : {13, 14, 15, 19, 27, 29, 45, 46, 47, 48}) {
    // The marker makes any write visible, even a lone terminator.
    char text[16] = "untouched";
    // Only the buffer is checked here; the answer is ignored.
    effect.dispatch(opcode, 0, 0, text, 0.0f);
    EXPECT_STREQ(text, "untouched") << opcode;
  }
  for (int32_t opcode : {5, 6, 7, 8}) {
    char text[16] = "untouched";
    // These opcodes both answer 0 and leave the buffer holding an empty string.
    EXPECT_EQ(effect.dispatch(opcode, 0, 0, text, 0.0f), 0);
    EXPECT_STREQ(text, "") << opcode;
  }
  char name[16] = "Bright";
  // The effect in effect_dispatch_test reads the host's text on rename and leaves it untouched.
  // The base body does the opposite and empties the buffer.
  effect.dispatch(effect_opcode::kRenameProgram, 0, 0, name, 0.0f);
  EXPECT_STREQ(name, "");  // the base has no programme to rename
}

TEST(DispatcherTest, NullPointersAreNeverFollowed) {
  PlainEffect effect(nullptr);
  // The sweep has no expectations; it passes only if no opcode from -1 to 60 follows the null
  // pointer.
  for (int32_t opcode = -1; opcode <= 60; ++opcode) {
    if (opcode == 1) continue;
    SCOPED_TRACE(opcode);
    effect.dispatch(opcode, 0, 0, nullptr, 0.0f);
  }
  // Both chunk opcodes answer 0 on a null pointer, even when import is told the chunk holds 64
  // bytes.
  EXPECT_EQ(effect.dispatch(effect_opcode::kExportChunk, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(effect.dispatch(effect_opcode::kImportChunk, 0, 64, nullptr, 0.0f), 0);
}

TEST(DispatcherTest, ChunkRequestsTouchNothing) {
  PlainEffect effect(nullptr);
  // A sentinel that is only compared and never dereferenced; if export stored a chunk address
  // through the pointer, the check below would fail.
  void* where = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(effect.dispatch(effect_opcode::kExportChunk, 0, 0, &where, 0.0f), 0);
  // Index 1 is asked as well as index 0, and neither answers a size or writes an address.
  EXPECT_EQ(effect.dispatch(effect_opcode::kExportChunk, 1, 0, &where, 0.0f), 0);
  EXPECT_EQ(where, reinterpret_cast<void*>(0x1234));
  char chunk[8] = {};
  // Import of eight zero bytes is refused with 0.
  EXPECT_EQ(effect.dispatch(effect_opcode::kImportChunk, 1, sizeof chunk, chunk, 0.0f), 0);
}

// With one programme, every requested index leaves the selection at 0, including negative ones and
// ones past the end; selecting always answers 0.
TEST(DispatcherTest, ProgramSelection) {
  PlainEffect effect(nullptr);
  const struct {
    intptr_t value;
    int32_t program;
  } cases[] = {{0, 0}, {1, 0}, {-1, 0}, {1000, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(effect.dispatch(effect_opcode::kSelectProgram, 0, c.value, nullptr, 0.0f), 0);
    EXPECT_EQ(effect.dispatch(effect_opcode::kProgramIndex, 0, 0, nullptr, 0.0f), c.program) << c.value;
  }
}

// The switch opcode's value selects the hook. Zero calls onSuspend and any non-zero value calls
// onResume, so 1 and 7 each count as one resume.
TEST(DispatcherTest, SuspendAndResume) {
  PlainEffect effect(nullptr);
  effect.dispatch(effect_opcode::kSwitch, 0, 0, nullptr, 0.0f);
  EXPECT_EQ(effect.suspends, 1);
  EXPECT_EQ(effect.resumes, 0);
  effect.dispatch(effect_opcode::kSwitch, 0, 1, nullptr, 0.0f);
  effect.dispatch(effect_opcode::kSwitch, 0, 7, nullptr, 0.0f);
  EXPECT_EQ(effect.suspends, 1);
  EXPECT_EQ(effect.resumes, 2);
  // Open and close through dispatch each call their hook exactly once.
  effect.dispatch(effect_opcode::kOpen, 0, 0, nullptr, 0.0f);
  effect.dispatch(effect_opcode::kClose, 0, 0, nullptr, 0.0f);  // through dispatch itself: no destruction
  EXPECT_EQ(effect.opens, 1);
  EXPECT_EQ(effect.closes, 1);
}

// The rate arrives in the float option and the block size in the integer value. The combined
// opcode takes both at once in those same slots and answers 1.
TEST(DispatcherTest, RateAndBlockSize) {
  PlainEffect effect(nullptr);
  effect.dispatch(effect_opcode::kSampleRate, 0, 0, nullptr, 48000.0f);
  EXPECT_EQ(effect.currentSampleRate(), 48000.0f);
  effect.dispatch(effect_opcode::kBlockSize, 0, 512, nullptr, 0.0f);
  EXPECT_EQ(effect.currentBlockSize(), 512);
  EXPECT_EQ(effect.dispatch(effect_opcode::kBlockSizeAndSampleRate, 0, 256, nullptr, 96000.0f), 1);
  EXPECT_EQ(effect.currentBlockSize(), 256);
  EXPECT_EQ(effect.currentSampleRate(), 96000.0f);
}

// The answer is the level times 32767, truncated toward zero. For example, 0.5 gives 16383.5 and
// then 16383, and -0.5 gives -16383, not the -16384 that flooring would give.
TEST(DispatcherTest, MeterLevelIsScaledAndTruncated) {
  PlainEffect effect(nullptr);
  const struct {
    float level;
    intptr_t answer;
  } cases[] = {{0.0f, 0}, {0.5f, 16383}, {-0.5f, -16383}, {1.0f, 32767}};
  for (const auto& c : cases) {
    effect.meter = c.level;
    EXPECT_EQ(effect.dispatch(effect_opcode::kMeterLevel, 0, 0, nullptr, 0.0f), c.answer) << c.level;
  }
}

// The category answers 0 by default and 2 while the instrument flag is set; effectCategory()
// follows the same flag when called directly.
TEST(DispatcherTest, CategoryFollowsTheInstrumentFlag) {
  PlainEffect effect(nullptr);
  EXPECT_EQ(effect.dispatch(effect_opcode::kEffectCategory, 0, 0, nullptr, 0.0f), 0);
  effect.setInstrumentFlag(true);
  EXPECT_EQ(effect.dispatch(effect_opcode::kEffectCategory, 0, 0, nullptr, 0.0f), 2);
  effect.setInstrumentFlag(false);
  EXPECT_EQ(effect.effectCategory(), 0);
}

// The base claims no capability: each word answers 0, including the empty one, and a null pointer
// also answers 0.
TEST(DispatcherTest, CapabilityQueriesClaimNothing) {
  PlainEffect effect(nullptr);
  // The const_cast only fits the non-const pointer parameter of dispatch.
  for (const char* word : {"receiveVstEvents", "bypass", "", "plugAsChannelInsert"})
    EXPECT_EQ(effect.dispatch(effect_opcode::kCapability, 0, 0, const_cast<char*>(word), 0.0f), 0) << word;
  EXPECT_EQ(effect.dispatch(effect_opcode::kCapability, 0, 0, nullptr, 0.0f), 0);
}

// Even with no host to notify, setParameterValueAndNotify still reaches the virtual setter with
// the same index and value.
TEST(DispatcherTest, ParameterNotificationWithoutHostStillSets) {
  struct Remembering : PlainEffect {
    Remembering() : PlainEffect(nullptr) {}
    void setParameterValue(int32_t index, float value) override {
      lastIndex = index;
      lastValue = value;
    }
    // The -1 start shows whether the setter was reached at all.
    int32_t lastIndex = -1;
    float lastValue = 0.0f;
  } effect;
  effect.setParameterValueAndNotify(4, 0.25f);
  EXPECT_EQ(effect.lastIndex, 4);
  EXPECT_EQ(effect.lastValue, 0.25f);
}

// Every host service: the opcode and arguments the host receives, and how its
// answer is turned into the service's answer.
TEST(HostServicesTest, CallsAndAnswers) {
  RecordingHost host;
  // RecordingHost::callback is a plain function pointer, yet the calls it receives show up in
  // `host`.
  PlainEffect effect(RecordingHost::callback);
  char text[8] = "abc";
  // Every pointer-taking service gets this one address, so call.pointer can be compared against
  // it.
  void* object = text;
  // hostAnswer is what the recorded host returns; answer is what the service returns after
  // converting that value.
  struct Case {
    const char* name;
    intptr_t (*call)(PlainEffect&, void*);
    int32_t opcode;
    int32_t index;
    intptr_t value;
    bool passesPointer;
    float option;
    intptr_t hostAnswer;
    intptr_t answer;
  };
  // The conversions differ by service. sendEventsToHost answers 1 only for a host answer of 1.
  // notifyIoChanged, startOffline, offlinePassNumber and hostCapability turn any non-zero answer
  // (5, 7, 3, -1) into 1. hostVersion turns 0 into 1. isInputPinConnected inverts, so 0 becomes
  // connected. Input and output pins share opcode 4, with value 0 or 1 telling them apart.
  // previousEffect(3) and nextEffect(3) send index and value 0. requestViewSize sends width as
  // index and height as value.
  const Case cases[] = {
      {"requestEvents", [](PlainEffect& e, void*) { return e.requestEvents(3); }, 6, 0, 3, false, 0, 9, 9},
      {"hostTimeInfo", [](PlainEffect& e, void*) { return e.hostTimeInfo(0x202); }, 7, 0, 0x202, false, 0, 7, 7},
      {"sendEventsToHost 1", [](PlainEffect& e, void* p) -> intptr_t { return e.sendEventsToHost(p); }, 8, 0, 0, true, 0, 1, 1},
      {"sendEventsToHost 2", [](PlainEffect& e, void* p) -> intptr_t { return e.sendEventsToHost(p); }, 8, 0, 0, true, 0, 2, 0},
      {"hostTempoAt", [](PlainEffect& e, void*) { return e.hostTempoAt(44100); }, 10, 0, 44100, false, 0, 1200000, 1200000},
      {"hostAutomatableCount", [](PlainEffect& e, void*) { return e.hostAutomatableCount(); }, 11, 0, 0, false, 0, 16, 16},
      {"hostParameterQuantization", [](PlainEffect& e, void*) { return e.hostParameterQuantization(); }, 12, 0, 0, false, 0, 5, 5},
      {"notifyIoChanged", [](PlainEffect& e, void*) -> intptr_t { return e.notifyIoChanged(); }, 13, 0, 0, false, 0, 5, 1},
      {"requestIdleCalls", [](PlainEffect& e, void*) -> intptr_t { return e.requestIdleCalls(); }, 14, 0, 0, false, 0, 0, 0},
      {"requestViewSize", [](PlainEffect& e, void*) -> intptr_t { return e.requestViewSize(640, 480); }, 15, 640, 480, false, 0, 1, 1},
      {"hostInputLatency", [](PlainEffect& e, void*) { return e.hostInputLatency(); }, 18, 0, 0, false, 0, 64, 64},
      {"hostOutputLatency", [](PlainEffect& e, void*) { return e.hostOutputLatency(); }, 19, 0, 0, false, 0, 32, 32},
      {"previousEffect", [](PlainEffect& e, void*) { return e.previousEffect(3); }, 20, 0, 0, false, 0, 11, 11},
      {"nextEffect", [](PlainEffect& e, void*) { return e.nextEffect(3); }, 21, 0, 0, false, 0, 12, 12},
      {"hostProcessMode", [](PlainEffect& e, void*) { return e.hostProcessMode(); }, 22, 0, 0, false, 0, 2, 2},
      {"hostProcessLevel", [](PlainEffect& e, void*) { return e.hostProcessLevel(); }, 23, 0, 0, false, 0, 4, 4},
      {"hostAutomationState", [](PlainEffect& e, void*) { return e.hostAutomationState(); }, 24, 0, 0, false, 0, 3, 3},
      {"startOffline", [](PlainEffect& e, void* p) -> intptr_t { return e.startOffline(p, 2, 1); }, 25, 1, 2, true, 0, 7, 1},
      {"readOffline", [](PlainEffect& e, void* p) -> intptr_t { return e.readOffline(p, 5, true); }, 26, 1, 5, true, 0, 1, 1},
      {"writeOffline", [](PlainEffect& e, void* p) -> intptr_t { return e.writeOffline(p, 6); }, 27, 0, 6, true, 0, 0, 0},
      {"offlinePassNumber", [](PlainEffect& e, void*) -> intptr_t { return e.offlinePassNumber(); }, 28, 0, 0, false, 0, 3, 1},
      {"offlineMetaPassNumber", [](PlainEffect& e, void*) -> intptr_t { return e.offlineMetaPassNumber(); }, 29, 0, 0, false, 0, 0, 0},
      {"setHostOutputSampleRate", [](PlainEffect& e, void*) { return e.setHostOutputSampleRate(48000.0f); }, 30, 0, 0, false, 48000.0f, 1, 1},
      {"hostSpeakerLayout", [](PlainEffect& e, void* p) -> intptr_t { return e.hostSpeakerLayout(p, p); }, 31, 0, -1, true, 0, 1, 1},
      {"hostVendorText", [](PlainEffect& e, void* p) -> intptr_t { return e.hostVendorText(static_cast<char*>(p)); }, 32, 0, 0, true, 0, 1, 1},
      {"hostProductText", [](PlainEffect& e, void* p) -> intptr_t { return e.hostProductText(static_cast<char*>(p)); }, 33, 0, 0, true, 0, 0, 0},
      {"hostVendorVersion", [](PlainEffect& e, void*) { return e.hostVendorVersion(); }, 34, 0, 0, false, 0, 7300, 7300},
      {"hostVendorRequest", [](PlainEffect& e, void* p) { return e.hostVendorRequest(4, 5, p, 6.0f); }, 35, 4, 5, true, 6.0f, 8, 8},
      {"hostCapability", [](PlainEffect& e, void* p) -> intptr_t { return e.hostCapability(static_cast<char*>(p)); }, 37, 0, 0, true, 0, -1, 1},
      {"hostLanguage", [](PlainEffect& e, void*) { return e.hostLanguage(); }, 38, 0, 0, false, 0, 1, 1},
      {"openHostWindow", [](PlainEffect& e, void* p) { return e.openHostWindow(p); }, 39, 0, 0, true, 0, 99, 99},
      {"closeHostWindow", [](PlainEffect& e, void* p) -> intptr_t { return e.closeHostWindow(p); }, 40, 0, 0, true, 0, 1, 1},
      {"hostDirectory", [](PlainEffect& e, void*) { return e.hostDirectory(); }, 41, 0, 0, false, 0, 1234, 1234},
      {"refreshHostDisplay", [](PlainEffect& e, void*) -> intptr_t { return e.refreshHostDisplay(); }, 42, 0, 0, false, 0, 1, 1},
      {"hostVersion 0", [](PlainEffect& e, void*) { return e.hostVersion(); }, 1, 0, 0, false, 0, 0, 1},
      {"hostVersion 2", [](PlainEffect& e, void*) { return e.hostVersion(); }, 1, 0, 0, false, 0, 2, 2},
      {"hostCurrentId", [](PlainEffect& e, void*) { return e.hostCurrentId(); }, 2, 0, 0, false, 0, 77, 77},
      {"hostIdle", [](PlainEffect& e, void*) { return e.hostIdle(); }, 3, 0, 0, false, 0, 1, 1},
      {"isInputPinConnected 0", [](PlainEffect& e, void*) -> intptr_t { return e.isInputPinConnected(1); }, 4, 1, 0, false, 0, 0, 1},
      {"isInputPinConnected 1", [](PlainEffect& e, void*) -> intptr_t { return e.isInputPinConnected(1); }, 4, 1, 0, false, 0, 1, 0},
      {"isOutputPinConnected", [](PlainEffect& e, void*) -> intptr_t { return e.isOutputPinConnected(0); }, 4, 0, 1, false, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.clear();
    // Capturing by reference is fine because `c` outlives this iteration's call.
    host.answer = [&c](const HostCall&) { return c.hostAnswer; };
    EXPECT_EQ(c.call(effect, object), c.answer);
    // ASSERT stops the test at the first service that makes no call or more than one.
    ASSERT_EQ(host.calls.size(), 1u);
    const HostCall& call = host.calls[0];
    // Services always pass the effect's own record; only the version request made during creation
    // passes none (see record_test).
    EXPECT_EQ(call.record, effect.effectRecord());
    EXPECT_EQ(call.opcode, c.opcode);
    EXPECT_EQ(call.index, c.index);
    // hostSpeakerLayout sends its first pointer as an integer in the value slot, so that slot is
    // compared with the address of `object` instead.
    if (c.opcode != 31) EXPECT_EQ(call.value, c.value);
    else EXPECT_EQ(call.value, reinterpret_cast<intptr_t>(object));
    EXPECT_EQ(call.pointer, c.passesPointer ? object : nullptr);
    EXPECT_EQ(call.option, c.option);
  }
}

// Refresh calls ask the host with opcodes 16 and 17 but return the stored values. The host's 96000
// is ignored, and the defaults 44100 and 1024 come back.
TEST(HostServicesTest, RefreshesAnswerTheStoredValues) {
  RecordingHost host;
  PlainEffect effect(RecordingHost::callback);
  host.answer = [](const HostCall&) -> intptr_t { return 96000; };
  EXPECT_EQ(effect.refreshSampleRate(), 44100.0f);
  EXPECT_EQ(effect.refreshBlockSize(), 1024);
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].opcode, 16);
  EXPECT_EQ(host.calls[1].opcode, 17);
  // A host that answers by setting the rate through the dispatcher is heard.
  host.answer = [&effect](const HostCall& call) -> intptr_t {
    // The host re-enters dispatch during the request. refreshSampleRate reads the stored rate only
    // after the call returns, so it sees 48000.
    if (call.opcode == 16) effect.dispatch(effect_opcode::kSampleRate, 0, 0, nullptr, 48000.0f);
    return 0;
  };
  EXPECT_EQ(effect.refreshSampleRate(), 48000.0f);
}

TEST(HostServicesTest, WithoutAHostEveryServiceAnswersItsDefault) {
  PlainEffect effect(nullptr);
  char text[4] = "";
  // With no host, hostVersion answers 1, the same value a host answering 0 produces. Both pin
  // queries also report connected.
  EXPECT_EQ(effect.hostVersion(), 1);
  EXPECT_EQ(effect.hostCurrentId(), 0);
  EXPECT_EQ(effect.hostIdle(), 0);
  EXPECT_TRUE(effect.isInputPinConnected(0));
  EXPECT_TRUE(effect.isOutputPinConnected(0));
  EXPECT_EQ(effect.requestEvents(1), 0);
  EXPECT_EQ(effect.hostTimeInfo(1), 0);
  EXPECT_FALSE(effect.sendEventsToHost(text));
  EXPECT_EQ(effect.hostTempoAt(0), 0);
  EXPECT_FALSE(effect.notifyIoChanged());
  EXPECT_FALSE(effect.requestIdleCalls());
  EXPECT_FALSE(effect.requestViewSize(1, 1));
  EXPECT_EQ(effect.refreshSampleRate(), 44100.0f);
  EXPECT_EQ(effect.refreshBlockSize(), 1024);
  EXPECT_FALSE(effect.startOffline(nullptr, 0, 0));
  EXPECT_FALSE(effect.readOffline(nullptr, 0, false));
  EXPECT_FALSE(effect.writeOffline(nullptr, 0));
  EXPECT_EQ(effect.offlinePassNumber(), 0);
  EXPECT_EQ(effect.setHostOutputSampleRate(1.0f), 0);
  EXPECT_FALSE(effect.hostSpeakerLayout(nullptr, nullptr));
  EXPECT_FALSE(effect.hostVendorText(text));
  EXPECT_EQ(effect.hostCapability(text), 0);
  EXPECT_FALSE(effect.closeHostWindow(nullptr));
  EXPECT_FALSE(effect.refreshHostDisplay());
  EXPECT_EQ(effect.hostDirectory(), 0);
}

TEST(HostServicesTest, NotificationCarriesTheValuePassedIn) {
  RecordingHost host;
  PlainEffect effect(RecordingHost::callback);
  effect.setParameterValueAndNotify(7, 0.3f);
  ASSERT_EQ(host.calls.size(), 1u);
  // The notification uses opcode 0, puts the parameter in index and its new value in the float
  // option, and leaves value and pointer empty.
  EXPECT_EQ(host.calls[0].opcode, 0);
  EXPECT_EQ(host.calls[0].index, 7);
  EXPECT_EQ(host.calls[0].value, 0);
  EXPECT_EQ(host.calls[0].pointer, nullptr);
  EXPECT_EQ(host.calls[0].option, 0.3f);
}

}  // namespace
