// A host that scans or reloads over and over: open the library, create an
// effect, process, close it, unload the library, hundreds of times. Resident
// memory must stop growing.
//
// This program links nothing of the plug-in's own (no FFTW either): as in a host
// that loads no other user of FFTW, only the library itself can keep FFTW loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/effect_record.h"
#include "host/opcodes.h"

namespace {

intptr_t quietHost(EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == 1 ? 2400 : 0;
}

using Entry = EffectRecord* (*)(HostCallback);

// Resident memory of this process in KiB, or -1 when it cannot be read.
int64_t residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    long long kib = 0;
    if (std::sscanf(line.c_str(), "VmRSS: %lld kB", &kib) == 1) return kib;
  }
  return -1;
}

// One cycle as a scanning host runs it; false when the library will not load.
bool loadCreateProcessUnload(const std::string& path, int32_t frameSize) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "main"));
  EffectRecord* record = entry != nullptr ? entry(quietHost) : nullptr;
  if (record == nullptr) {
    dlclose(handle);
    return false;
  }
  record->dispatchEntry(record, effect_opcode::kOpen, 0, 0, nullptr, 0.0f);
  record->dispatchEntry(record, effect_opcode::kSampleRate, 0, 0, nullptr, 44100.0f);
  record->dispatchEntry(record, effect_opcode::kBlockSize, 0, 512, nullptr, 0.0f);
  record->dispatchEntry(record, effect_opcode::kSwitch, 0, 1, nullptr, 0.0f);
  // Past one frame, so every kind of transform has run.
  std::vector<float> left(512, 0.25f), right(512, -0.25f), outLeft(512), outRight(512);
  float* inputs[] = {left.data(), right.data()};
  float* outputs[] = {outLeft.data(), outRight.data()};
  for (int32_t done = 0; done < frameSize + 512; done += 512)
    record->processBlockEntry(record, inputs, outputs, 512);
  record->dispatchEntry(record, effect_opcode::kSwitch, 0, 0, nullptr, 0.0f);
  record->dispatchEntry(record, effect_opcode::kClose, 0, 0, nullptr, 0.0f);
  return dlclose(handle) == 0;
}

struct Library {
  std::string path;
  int32_t frameSize;
};

void PrintTo(const Library& library, std::ostream* out) { *out << library.frameSize; }

class LibraryUnload : public ::testing::TestWithParam<Library> {};

// The first cycles settle the allocator and map what the library needs; what
// follows must not grow with the number of cycles. When FFTW went with the
// library, each cycle left about 225 KiB behind (its planner memory), 66 MiB
// over these 300 cycles. Now the growth is at most a one-off 128 KiB of the
// allocator's, the same after 3000 cycles. The bound, 2 MiB in all, leaves room
// for other allocators and kernels, and is a thirtieth of the old leak.
TEST_P(LibraryUnload, ResidentMemoryStopsGrowing) {
  const Library& library = GetParam();
  constexpr int kSettlingCycles = 20;
  constexpr int kMeasuredCycles = 300;
  constexpr int64_t kGrowthBoundKiB = 2048;

  for (int cycle = 0; cycle < kSettlingCycles; ++cycle)
    ASSERT_TRUE(loadCreateProcessUnload(library.path, library.frameSize)) << dlerror();
  const int64_t before = residentKiB();
  ASSERT_GT(before, 0);
  for (int cycle = 0; cycle < kMeasuredCycles; ++cycle)
    ASSERT_TRUE(loadCreateProcessUnload(library.path, library.frameSize)) << "cycle " << cycle;
  const int64_t after = residentKiB();
  const int64_t growth = after - before;
  RecordProperty("growth_kib", static_cast<int>(growth));
  std::printf("resident memory %lld KiB -> %lld KiB over %d cycles: %.2f KiB a cycle\n",
              static_cast<long long>(before), static_cast<long long>(after), kMeasuredCycles,
              static_cast<double>(growth) / kMeasuredCycles);
  EXPECT_LE(growth, kGrowthBoundKiB);
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, LibraryUnload,
                         ::testing::Values(Library{TOVRASK_BINARY_DIR "/vst/Tovrask-4096.so", 4096},
                                           Library{TOVRASK_BINARY_DIR "/vst/Tovrask-1024.so", 1024}),
                         [](const ::testing::TestParamInfo<Library>& info) {
                           return std::to_string(info.param.frameSize);
                         });

}  // namespace
