// A fake host that records every call a plug-in makes to it, in order, and
// answers with what the test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/effect_record.h"

struct HostCall {
  EffectRecord* record;
  int32_t opcode;
  int32_t index;
  intptr_t value;
  void* pointer;
  float option;
};

class RecordingHost {
 public:
  RecordingHost();
  ~RecordingHost();

  // The callback to hand to a plug-in; it reaches the host that was current
  // when the callback is called (one recording host at a time per thread).
  static intptr_t callback(EffectRecord* record, int32_t opcode, int32_t index, intptr_t value,
                           void* pointer, float option);

  // Answer for each opcode; default: 2 for the version request (1), else 0.
  std::function<intptr_t(const HostCall&)> answer;
  std::vector<HostCall> calls;

  // The (index, value) pairs of every parameter notification (host opcode 0), in order.
  std::vector<std::pair<int32_t, float>> notifications() const;
  void clear() { calls.clear(); }
};
