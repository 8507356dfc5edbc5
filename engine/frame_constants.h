// The constants that tell the two builds apart; everything frame-dependent follows.
#pragma once

#include <cstdint>

#include "host/effect_record.h"

#ifndef TOVRASK_FRAME_SIZE
#error "TOVRASK_FRAME_SIZE must be defined by the build (4096 or 1024)"
#endif
#ifndef TOVRASK_EFFECT_ID_TEXT
#error "TOVRASK_EFFECT_ID_TEXT must be defined by the build"
#endif

namespace build {

inline constexpr int32_t FrameSize = TOVRASK_FRAME_SIZE;
static_assert(FrameSize >= 8 && (FrameSize & (FrameSize - 1)) == 0, "a power of two");
inline constexpr int32_t TripleFrameSize = 3 * FrameSize;
inline constexpr int32_t BinCount = FrameSize / 2 + 1;
inline constexpr int32_t FftOrder = [] {
  int32_t order = 0;
  while ((1 << order) < FrameSize) ++order;
  return order;
}();
inline constexpr int32_t EffectId = fourCharacters(TOVRASK_EFFECT_ID_TEXT);

}  // namespace build
