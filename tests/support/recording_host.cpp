/*
 * Sends each plug-in callback to the RecordingHost most recently constructed on the calling
 * thread, which appends the call to its list and replies through its answer function.
 */
#include "tests/support/recording_host.h"

namespace {
thread_local RecordingHost* currentHost = nullptr;
}

RecordingHost::RecordingHost() {
  answer = [](const HostCall& call) -> intptr_t { return call.opcode == 1 ? 2 : 0; };
  currentHost = this;
}

RecordingHost::~RecordingHost() {
  // An older host's destruction leaves a newer one current; a newer one's destruction restores no
  // older one.
  if (currentHost == this) currentHost = nullptr;
}

intptr_t RecordingHost::callback(EffectRecord* record, int32_t opcode, int32_t index,
                                 intptr_t value, void* pointer, float option) {
  if (currentHost == nullptr) return 0;
  const HostCall call{record, opcode, index, value, pointer, option};
  currentHost->calls.push_back(call);
  return currentHost->answer(call);
}

std::vector<std::pair<int32_t, float>> RecordingHost::notifications() const {
  std::vector<std::pair<int32_t, float>> result;
  for (const HostCall& call : calls)
    if (call.opcode == 0) result.emplace_back(call.index, call.option);
  return result;
}
