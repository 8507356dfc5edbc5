// The constants that tell the two builds apart; everything frame-dependent follows.
#pragma once

#include <cstdint>

#include "engine/fixed_rate.h"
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

// The bins' spacing at the fixed rate, in hertz, and its inverse.
inline constexpr float BinWidth = fixed_rate::kSampleRate / static_cast<float>(FrameSize);
inline constexpr float HalfBinWidth = fixed_rate::kSampleRate / static_cast<float>(2 * FrameSize);
inline constexpr float BinsPerHertz = static_cast<float>(FrameSize) / fixed_rate::kSampleRate;

// The four frame streams, in the order they are summed into the output: each
// completes a frame when the sample counter reaches its boundary, a quarter frame
// after the one before it in time, so four of them never complete on one sample.
inline constexpr int32_t StreamCount = 4;
inline constexpr int32_t StreamBoundary[StreamCount] = {FrameSize, FrameSize / 2, FrameSize / 4,
                                                       TripleFrameSize / 4};

// Where a new stream's cursor starts, ((0 - boundary) mod FrameSize) + 1, so that
// its first frame completes at its boundary.
constexpr int32_t initialStreamCursor(int32_t stream) {
  const int32_t boundary = StreamBoundary[stream];
  return ((FrameSize - boundary % FrameSize) % FrameSize) + 1;
}

// How many streams (1, 1+2, or all four) an overlap factor puts to work. A factor
// that is none of 1, 2 and 4 is taken as the nearest one below it, at least 1.
constexpr int32_t activeStreams(int32_t overlapFactor) {
  if (overlapFactor >= 4) return 4;
  if (overlapFactor >= 2) return 2;
  return 1;
}

}  // namespace build
