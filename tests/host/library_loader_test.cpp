// Treats each built library as a host does: open it, find the entry by name,
// create an effect, talk to it, process audio, close it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "host/effect_record.h"
#include "host/opcodes.h"

namespace {

// Gives a non-zero answer to opcode 1, which creation asks first and treats 0 as a refusal; every
// other request gets 0.
intptr_t quietHost(EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == 1 ? 2400 : 0;
}

using Entry = EffectRecord* (*)(HostCallback);

struct Library {
  std::string path;
  int32_t frameSize;
  int32_t effectId;
};

// Makes gtest print a parameter as its frame size alone.
void PrintTo(const Library& library, std::ostream* out) { *out << library.frameSize; }

class LibraryLoaderTest : public ::testing::TestWithParam<Library> {};

TEST_P(LibraryLoaderTest, OpensCreatesProcessesAndCloses) {
  const Library& library = GetParam();
  void* handle = dlopen(library.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  // The entry is exported only as `main`; the test expects no symbol under the other name.
  EXPECT_EQ(dlsym(handle, "VSTPluginMain"), nullptr);
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "main"));
  ASSERT_NE(entry, nullptr);

  EffectRecord* record = entry(quietHost);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->magicNumber, kEffectMagic);
  EXPECT_EQ(record->effectId, library.effectId);
  // Latency equals one frame, so it differs between the two builds.
  EXPECT_EQ(record->latencySamples, library.frameSize);
  EXPECT_EQ(record->inputCount, 2);
  EXPECT_EQ(record->outputCount, 2);
  EXPECT_TRUE(record->flagWord & kFlagReplacing);

  // The sequence a real host sends before and around processing.
  record->dispatchEntry(record, effect_opcode::kOpen, 0, 0, nullptr, 0.0f);
  // The interface version query answers 2.
  EXPECT_EQ(record->dispatchEntry(record, effect_opcode::kInterfaceVersion, 0, 0, nullptr, 0.0f), 2);
  record->dispatchEntry(record, effect_opcode::kSampleRate, 0, 0, nullptr, 48000.0f);
  record->dispatchEntry(record, effect_opcode::kBlockSize, 0, 512, nullptr, 0.0f);
  record->dispatchEntry(record, effect_opcode::kSwitch, 0, 1, nullptr, 0.0f);
  EXPECT_EQ(record->dispatchEntry(record, effect_opcode::kStartProcess, 0, 0, nullptr, 0.0f), 0);

  // Outputs start at 9.0, but the test checks only that processing leaves them finite.
  std::vector<float> left(512, 0.25f), right(512, -0.25f), outLeft(512, 9.0f), outRight(512, 9.0f);
  float* inputs[] = {left.data(), right.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};
  // Four frames of audio: 32 blocks of 512 for the 4096 build and 8 for the 1024 build.
  for (int block = 0; block < 4 * library.frameSize / 512; ++block)
    record->processBlockEntry(record, inputs, outputs, 512);
  for (float sample : outLeft) EXPECT_TRUE(std::isfinite(sample));
  record->processAccumulatingEntry(record, inputs, outputs, 512);

  record->parameterSetEntry(record, 3, 1.0f);
  EXPECT_EQ(record->parameterGetEntry(record, 3), 1.0f);

  record->dispatchEntry(record, effect_opcode::kSwitch, 0, 0, nullptr, 0.0f);
  // Close answers 1 and ends the effect; the record is not used after it.
  EXPECT_EQ(record->dispatchEntry(record, effect_opcode::kClose, 0, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(dlclose(handle), 0);
}

TEST_P(LibraryLoaderTest, HostThatRefusesGetsNoEffect) {
  void* handle = dlopen(GetParam().path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "main"));
  ASSERT_NE(entry, nullptr);
  // A host that answers 0 to everything, or a null callback, gets a null record back.
  EXPECT_EQ(entry([](EffectRecord*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t {
              return 0;
            }),
            nullptr);
  EXPECT_EQ(entry(nullptr), nullptr);
  dlclose(handle);
}

// Each build has its own library file, frame size and effect id.
INSTANTIATE_TEST_SUITE_P(
    BothBuilds, LibraryLoaderTest,
    ::testing::Values(Library{TOVRASK_BINARY_DIR "/vst/Tovrask-4096.so", 4096, fourCharacters("Qlm4")},
                      Library{TOVRASK_BINARY_DIR "/vst/Tovrask-1024.so", 1024, fourCharacters("Qlmz")}),
    [](const ::testing::TestParamInfo<Library>& info) {
      // Test names end in the frame size, for example
      // BothBuilds/LibraryLoaderTest.OpensCreatesProcessesAndCloses/4096.
      return std::to_string(info.param.frameSize);
    });

}  // namespace
