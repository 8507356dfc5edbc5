// An effect under test with the recording host it reports to, constructed as
// the plug-in's entry constructs it. Set its values with `set`, the operation a
// host's parameter setter calls, so that dependent settings and notifications
// follow as in a real session; a test of an internal step may write the
// engine's settings directly instead.
#pragma once

#include <cstdint>

#include "engine/decompose_effect.h"
#include "tests/support/recording_host.h"

namespace test_support {

struct EffectUnderTest {
  RecordingHost host;  // first: it must exist while the effect is constructed
  DecomposeEffect effect{RecordingHost::callback};

  void set(int32_t index, float value) { effect.setParameterValue(index, value); }
};

}  // namespace test_support
