// The dispatcher as the host meets it on this effect: its own answers on top of
// the base classes' defaults.
#include <gtest/gtest.h>

#include <string>

#include "engine/decompose_effect.h"
#include "tests/support/effect_fixture.h"
#include "tests/support/recording_host.h"
#include "host/opcodes.h"

namespace {

using test_support::makeEffect;

// The single programme starts as "Default". Rename copies the host's text in and leaves the host's
// buffer untouched.
TEST(EffectDispatchTest, ProgrammeName) {
  auto effect = makeEffect(nullptr);
  char name[64] = "";
  EXPECT_EQ(effect->dispatch(effect_opcode::kProgramName, 0, 0, name, 0.0f), 0);
  EXPECT_STREQ(name, "Default");
  char bright[] = "Bright";
  EXPECT_EQ(effect->dispatch(effect_opcode::kRenameProgram, 0, 0, bright, 0.0f), 0);
  EXPECT_STREQ(bright, "Bright");  // the host's text is read, not cleared
  effect->dispatch(effect_opcode::kProgramName, 0, 0, name, 0.0f);
  EXPECT_STREQ(name, "Bright");
  // One programme: its name does not depend on the selected index.
  effect->dispatch(effect_opcode::kSelectProgram, 0, 1, nullptr, 0.0f);
  effect->dispatch(effect_opcode::kProgramName, 0, 0, name, 0.0f);
  EXPECT_STREQ(name, "Bright");
  EXPECT_EQ(effect->dispatch(effect_opcode::kProgramIndex, 0, 0, nullptr, 0.0f), 0);
}

// The stored name holds at most 31 characters plus a terminator. The buffer is filled with '#'
// first, so a missing terminator would make std::string(name) read on and fail the comparison.
TEST(EffectDispatchTest, LongProgrammeNamesKeepTheirFirst31Characters) {
  auto effect = makeEffect(nullptr);
  std::string longName(80, 'x');
  // Cycling a to z makes neighbouring characters differ, so an off-by-one cut would show.
  for (size_t i = 0; i < longName.size(); ++i) longName[i] = static_cast<char>('a' + i % 26);
  effect->dispatch(effect_opcode::kRenameProgram, 0, 0, longName.data(), 0.0f);
  char name[64];
  std::fill(std::begin(name), std::end(name), '#');
  effect->dispatch(effect_opcode::kProgramName, 0, 0, name, 0.0f);
  EXPECT_EQ(std::string(name), longName.substr(0, 31));
}

// Each listed opcode answers 0 on a null pointer, and direct null calls to renameProgram and
// copyProgramName leave the name at "Default".
TEST(EffectDispatchTest, NullTextPointersAreIgnored) {
  auto effect = makeEffect(nullptr);
  for (int32_t opcode : {4, 5, 6, 7, 8, 23, 24, 27, 29, 45, 46, 47, 48, 51})
    EXPECT_EQ(effect->dispatch(opcode, 0, 0, nullptr, 0.0f), 0) << opcode;
  effect->renameProgram(nullptr);
  effect->copyProgramName(nullptr);
  char name[32];
  effect->copyProgramName(name);
  EXPECT_STREQ(name, "Default");
}

TEST(EffectDispatchTest, AnswersOfThisEffect) {
  auto effect = makeEffect(nullptr);
  const struct {
    int32_t opcode;
    intptr_t answer;
  } cases[] = {{9, 0}, {22, 0x4E764566}, {26, 1}, {28, 1}, {35, 0}, {45, 0}, {48, 0},
               {51, 0}, {53, 1}, {57, 1},  {58, 2},          {59, 0}, {1000, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(effect->dispatch(c.opcode, 0, 0, nullptr, 0.0f), c.answer) << c.opcode;
}

TEST(EffectDispatchTest, SwitchingOnClearsTheFrameBuffers) {
  auto effect = makeEffect(nullptr);
  for (auto& stream : effect->signalFrame)
    for (auto& bank : stream)
      for (AlignedBuffer& channel : bank) channel[7] = 1.0f;
  // Marking the last sample of one derivative channel checks that clearing covers the whole frame,
  // not just a prefix.
  effect->derivativeFrame[3][1][1][effect->FrameSize - 1] = 2.0f;
  const int32_t counter = effect->frameCounter;
  // Switching off touches nothing; only switching on zeroes the signal and derivative frames, and
  // neither leaves frameCounter changed.
  effect->dispatch(effect_opcode::kSwitch, 0, 0, nullptr, 0.0f);  // off: nothing changes
  EXPECT_EQ(effect->signalFrame[0][0][0][7], 1.0f);
  effect->dispatch(effect_opcode::kSwitch, 0, 1, nullptr, 0.0f);
  for (auto* frames : {&effect->signalFrame, &effect->derivativeFrame})
    for (auto& stream : *frames)
      for (auto& bank : stream)
        for (AlignedBuffer& channel : bank)
          for (int32_t i = 0; i < effect->FrameSize; ++i) ASSERT_EQ(channel[i], 0.0f);
  EXPECT_EQ(effect->frameCounter, counter);
}

TEST(EffectDispatchTest, ConstructionLeavesEveryBufferSilent) {
  auto effect = makeEffect(nullptr);
  for (auto* frames : {&effect->signalFrame, &effect->derivativeFrame})
    for (auto& stream : *frames)
      for (auto& bank : stream)
        for (AlignedBuffer& channel : bank)
          for (int32_t i = 0; i < effect->FrameSize; ++i) ASSERT_EQ(channel[i], 0.0f);
  for (const AlignedBuffer* work :
       {&effect->magnitudeBuffer, &effect->modelMagnitudeBuffer, &effect->peakFrequencyBuffer})
    for (int32_t i = 0; i < effect->BinCount; ++i) ASSERT_EQ((*work)[i], 0.0f);
}

// The four stream cursors are offset by quarter frames. For a FrameSize of 1024 they are 1, 513,
// 769 and 257; the frame counter and every playing bank start at 0.
TEST(EffectDispatchTest, CursorsStartStaggered) {
  auto effect = makeEffect(nullptr);
  const int32_t n = effect->FrameSize;
  EXPECT_EQ(effect->streamCursor[0], 1);
  EXPECT_EQ(effect->streamCursor[1], n / 2 + 1);
  EXPECT_EQ(effect->streamCursor[2], 3 * n / 4 + 1);
  EXPECT_EQ(effect->streamCursor[3], n / 4 + 1);
  EXPECT_EQ(effect->frameCounter, 0);
  for (int32_t bank : effect->playingBank) EXPECT_EQ(bank, 0);
}

// Each constant follows from FrameSize at a rate of 44100. For 4096, binWidth is 44100/4096 =
// 10.7666015625, halfBinWidth is half of that, and binsPerHertz is its inverse. BinCount is
// FrameSize/2+1 = 2049, FftOrder is log2 of FrameSize = 12, and TripleFrameSize is 3·4096.
TEST(EffectDispatchTest, ConstantsOfTheBuild) {
  auto effect = makeEffect(nullptr);
  const bool isLong = build::FrameSize == 4096;
  EXPECT_EQ(effect->FrameSize, isLong ? 4096 : 1024);
  EXPECT_EQ(effect->BinCount, isLong ? 2049 : 513);
  EXPECT_EQ(effect->FftOrder, isLong ? 12 : 10);
  EXPECT_EQ(effect->TripleFrameSize, isLong ? 12288 : 3072);
  EXPECT_EQ(effect->binWidth, isLong ? 10.7666015625f : 43.06640625f);
  EXPECT_EQ(effect->halfBinWidth, isLong ? 5.38330078125f : 21.533203125f);
  EXPECT_EQ(effect->binsPerHertz, isLong ? 0.0928798169f : 0.0232199542f);
  EXPECT_EQ(effect->rateOverPi, static_cast<float>(44100.0 / 3.14159265358979323846));
  EXPECT_EQ(effect->pi, static_cast<float>(3.14159265358979323846));
  EXPECT_EQ(effect->twoPi, static_cast<float>(2.0 * 3.14159265358979323846));
}

}  // namespace
