// What a host finds in the record that `main` hands back, and the life of the object behind it.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/decompose_effect.h"
#include "host/effect_factory.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"

namespace {

using test_support::makeEffect;

// Goes through the record's own dispatch entry, as a host would, with the trailing arguments
// defaulted to zero or null.
intptr_t dispatchOf(EffectRecord* record, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                    void* pointer = nullptr, float option = 0.0f) {
  return record->dispatchEntry(record, opcode, index, value, pointer, option);
}

TEST(EffectRecordTest, FieldsAfterCreation) {
  RecordingHost host;
  EffectRecord* record = createEffectRecord(RecordingHost::callback);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->magicNumber, 0x56737450);
  EXPECT_EQ(record->padding0, 0);
  EXPECT_EQ(record->programCount, 1);
  EXPECT_EQ(record->parameterCount, 14);
  EXPECT_EQ(record->inputCount, 2);
  EXPECT_EQ(record->outputCount, 2);
  // 0x18 is the mono bit 0x08 together with the replacing bit 0x10, as the bit table in
  // FlagSettersTouchOnlyTheirBit shows.
  EXPECT_EQ(record->flagWord, 0x18);
  EXPECT_EQ(record->padding1, 0);
  EXPECT_EQ(record->reservedA, 0);
  EXPECT_EQ(record->reservedB, 0);
  EXPECT_EQ(record->latencySamples, build::FrameSize);
  EXPECT_EQ(record->realtimeQuality, 0);
  EXPECT_EQ(record->offlineQuality, 0);
  EXPECT_EQ(record->inputOutputRatio, 1.0f);
  EXPECT_NE(record->owner, nullptr);
  // The owner round-trips: casting it back to EffectBase yields the record it came from.
  EXPECT_EQ(static_cast<EffectBase*>(record->owner)->effectRecord(), record);
  EXPECT_EQ(record->hostData, nullptr);
  const int32_t expectedId = build::FrameSize == 4096 ? fourCharacters("Qlm4") : fourCharacters("Qlmz");
  EXPECT_EQ(record->effectId, expectedId);
  EXPECT_EQ(record->effectVersion, 1);
  EXPECT_NE(record->dispatchEntry, nullptr);
  EXPECT_NE(record->processAccumulatingEntry, nullptr);
  EXPECT_NE(record->parameterSetEntry, nullptr);
  EXPECT_NE(record->parameterGetEntry, nullptr);
  EXPECT_NE(record->processBlockEntry, nullptr);
  // The reserved trailing space is all zero.
  const uint8_t zeros[sizeof record->futureSpace] = {};
  EXPECT_EQ(std::memcmp(record->futureSpace, zeros, sizeof zeros), 0);
  // The first host call is the version request, without a record.
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.front().opcode, 1);
  EXPECT_EQ(host.calls.front().record, nullptr);
  // Opcode 1 on the record answers 1 and, as CloseDestroysTheObject relies on, ends the object, so
  // the record is not touched afterward.
  EXPECT_EQ(dispatchOf(record, 1), 1);
}

TEST(EffectRecordTest, HostAnsweringZeroGetsNoEffect) {
  RecordingHost host;
  host.answer = [](const HostCall&) -> intptr_t { return 0; };
  EXPECT_EQ(createEffectRecord(RecordingHost::callback), nullptr);
  // After the zero answer, creation makes no further host call.
  ASSERT_EQ(host.calls.size(), 1u);  // asked once, never called again
  EXPECT_EQ(host.calls[0].opcode, 1);
}

TEST(EffectRecordTest, NoCallbackGetsNoEffect) {
  EXPECT_EQ(createEffectRecord(nullptr), nullptr);
}

TEST(EffectRecordTest, TwoInstancesAreIndependent) {
  RecordingHost host;
  EffectRecord* first = createEffectRecord(RecordingHost::callback);
  EffectRecord* second = createEffectRecord(RecordingHost::callback);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first->owner, second->owner);
  first->parameterSetEntry(first, 3, 0.75f);
  second->parameterSetEntry(second, 3, 0.25f);
  EXPECT_EQ(first->parameterGetEntry(first, 3), 0.75f);
  EXPECT_EQ(second->parameterGetEntry(second, 3), 0.25f);
  char name[32] = "";
  // A rename sent to the first instance does not show in the second, whose name stays "Default".
  dispatchOf(first, 4, 0, 0, const_cast<char*>("Bright"));
  dispatchOf(second, 5, 0, 0, name);
  EXPECT_STREQ(name, "Default");
  // Both instances are closed, so nothing remains for the sanitizer to report.
  EXPECT_EQ(dispatchOf(first, 1), 1);
  EXPECT_EQ(dispatchOf(second, 1), 1);
}

// Close answers 1 whatever the dispatcher answered; the sanitizer run checks
// that the object and all its buffers are returned.
TEST(EffectRecordTest, CloseDestroysTheObject) {
  RecordingHost host;
  // Three create-and-close rounds, each of which must return everything it allocated.
  for (int i = 0; i < 3; ++i) {
    EffectRecord* record = createEffectRecord(RecordingHost::callback);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(dispatchOf(record, 1), 1);
  }
}

// Each entry function accepts a null record and answers 0 or 0.0 without dereferencing it.
TEST(EffectRecordTest, EntriesWithoutARecordAnswerNothing) {
  EffectRecord* record = nullptr;
  EXPECT_EQ(recordDispatchEntry(record, 1, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(recordDispatchEntry(record, 3, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(recordParameterGetEntry(record, 0), 0.0f);
  recordParameterSetEntry(record, 0, 0.5f);
  recordProcessBlockEntry(record, nullptr, nullptr, 16);
  recordProcessAccumulatingEntry(record, nullptr, nullptr, 16);
}

TEST(EffectRecordTest, FlagSettersTouchOnlyTheirBit) {
  auto effect = makeEffect(nullptr);
  struct Case {
    void (*set)(DecomposeEffect&, bool);
    int32_t bit;
  };
  const Case cases[] = {
      {[](DecomposeEffect& e, bool on) { e.setClipFlag(on); }, 0x02},
      {[](DecomposeEffect& e, bool on) { e.setMeterFlag(on); }, 0x04},
      {[](DecomposeEffect& e, bool on) { e.setMonoFlag(on); }, 0x08},
      {[](DecomposeEffect& e, bool on) { e.setReplacingFlag(on); }, 0x10},
      {[](DecomposeEffect& e, bool on) { e.setChunkFlag(on); }, 0x20},
      {[](DecomposeEffect& e, bool on) { e.setInstrumentFlag(on); }, 0x100},
      {[](DecomposeEffect& e, bool on) { e.setNoTailFlag(on); }, 0x200},
      {[](DecomposeEffect& e, bool on) { e.setAsyncFlag(on); }, 0x400},
      {[](DecomposeEffect& e, bool on) { e.setExternalBufferFlag(on); }, 0x800},
  };
  // Each bit is set twice to show the setter is idempotent, then cleared, then restored. For mono
  // (0x08) starting from 0x18, the word goes 0x18, 0x18, 0x10 and back to 0x18, so every case
  // begins from the same word.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    const int32_t before = effect->record.flagWord;
    c.set(*effect, true);
    c.set(*effect, true);
    EXPECT_EQ(effect->record.flagWord, before | c.bit);
    c.set(*effect, false);
    EXPECT_EQ(effect->record.flagWord, before & ~c.bit);
    c.set(*effect, (before & c.bit) != 0);
    EXPECT_EQ(effect->record.flagWord, before);
  }
  EXPECT_EQ(effect->record.flagWord, 0x18);
}

// Each setter writes only its own field, and flagWord keeps its construction value.
TEST(EffectRecordTest, ValueSettersStoreOneField) {
  auto effect = makeEffect(nullptr);
  effect->setRealtimeQuality(7);
  effect->setOfflineQuality(9);
  effect->setLatency(123);
  effect->setEffectId(42);
  effect->setInputCount(3);
  effect->setOutputCount(5);
  EXPECT_EQ(effect->record.realtimeQuality, 7);
  EXPECT_EQ(effect->record.offlineQuality, 9);
  EXPECT_EQ(effect->record.latencySamples, 123);
  EXPECT_EQ(effect->record.effectId, 42);
  EXPECT_EQ(effect->record.inputCount, 3);
  EXPECT_EQ(effect->record.outputCount, 5);
  EXPECT_EQ(effect->record.flagWord, 0x18);
}

}  // namespace
