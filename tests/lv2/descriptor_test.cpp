// The library as an LV2 host loads it: dlopen, `lv2_descriptor`, and the
// descriptor's functions, including the calls a careless host makes.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/frame_constants.h"
#include "lv2/control_ports.h"

namespace {

class LoadedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(TOVRASK_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    entry_ = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library_, "lv2_descriptor"));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    if (library_ != nullptr) dlclose(library_);
  }
  void* library_ = nullptr;
  LV2_Descriptor_Function entry_ = nullptr;
};

TEST_F(LoadedLibrary, OffersOneEffectUnderItsUri) {
  const LV2_Descriptor* descriptor = entry_(0);
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(std::string(descriptor->URI), "urn:tovrask:" + std::to_string(build::FrameSize));
  for (uint32_t index : {1u, 2u, 0xffffffffu}) EXPECT_EQ(entry_(index), nullptr) << index;
  EXPECT_EQ(descriptor->extension_data("http://lv2plug.in/ns/ext/state#interface"), nullptr);
  EXPECT_EQ(descriptor->extension_data("urn:no:such:extension"), nullptr);
  EXPECT_EQ(descriptor->extension_data(nullptr), nullptr);
}

// Whatever rate the host asks for, however it passes its features, the effect
// runs at its fixed rate; a full life cycle through the C entry points.
TEST_F(LoadedLibrary, LivesThroughTheDescriptorsFunctions) {
  const LV2_Descriptor* d = entry_(0);
  ASSERT_NE(d, nullptr);
  const LV2_Feature* noFeatures[] = {nullptr};
  for (double rate : {44100.0, 48000.0, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
    LV2_Handle handle = d->instantiate(d, rate, "/nowhere/", rate > 0.0 ? noFeatures : nullptr);
    ASSERT_NE(handle, nullptr);
    std::vector<float> in(3000, 0.25f), out(3000, -1.0f);
    float original = 0.0f, latency = -1.0f;
    d->connect_port(handle, lv2ports::kInputLeft, in.data());
    d->connect_port(handle, lv2ports::kInputRight, in.data());
    d->connect_port(handle, lv2ports::kOutputLeft, out.data());
    d->connect_port(handle, lv2ports::kOutputRight, out.data() );
    d->connect_port(handle, 3, &original);
    d->connect_port(handle, lv2ports::kLatencyPort, &latency);
    d->activate(handle);
    d->run(handle, 0);
    EXPECT_EQ(latency, static_cast<float>(build::FrameSize));
    d->run(handle, 3000);
    EXPECT_EQ(out[build::FrameSize < 3000 ? build::FrameSize : 2999],
              build::FrameSize < 3000 ? 0.25f : 0.0f);
    d->deactivate(handle);
    d->activate(handle);
    d->run(handle, 1);
    d->deactivate(handle);
    d->cleanup(handle);
  }
}

// A null handle: nothing happens and nothing crashes.
TEST_F(LoadedLibrary, NullHandlesAreIgnored) {
  const LV2_Descriptor* d = entry_(0);
  float value = 0.0f;
  d->connect_port(nullptr, 0, &value);
  d->activate(nullptr);
  d->run(nullptr, 64);
  d->deactivate(nullptr);
  d->cleanup(nullptr);
  SUCCEED();
}

}  // namespace
