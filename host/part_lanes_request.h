// A private request by which a host that knows this effect renders several mixes
// of its parts (say the deterministic part alone, the stochastic part alone and
// the original, as stems) in one pass: each frame is decomposed once and mixed
// once per lane, each lane at gains of its own, where the same renders through
// separate effects would decompose every frame once per lane.
//
// The request travels on the vendor-specific opcode (50) and is answered only when
// index, value and the block the pointer names all carry the tags below; every
// other vendor request still answers 0, so a host that does not know the request
// sees the effect exactly as before. The effect fills in the block and answers 1
// when it has made room for the lanes (this allocates, so it belongs on the thread
// that makes and configures effects, never the audio thread). After that the host
// may call `process` instead of the effect's own process entry, from the start of
// a render (after switching the effect on); the two kinds of call are not meant
// to be mixed within one render.
//
// Lane i's samples are those an effect with the same settings but with its
// Original, Deterministic and Stochastic gains at gains[i] would give for the same
// input, bit for bit.
//
// The layout is plain C, shared by the effect and the hosts that ask for it; the
// host needs no code of the effect's, only this header.
#pragma once

#include <cstdint>

#include "host/effect_record.h"

namespace part_lanes {

inline constexpr int32_t kOpcode = 50;               // the vendor-specific request
inline constexpr int32_t kIndexTag = 0x54765061;     // "TvPa" in the index
inline constexpr intptr_t kValueTag = 0x4C616E65;    // "Lane" in the value
inline constexpr uint32_t kVersion = 1;
inline constexpr int32_t kMaxLanes = 4;

// The gains of one lane, as the effect's parameters 3, 4 and 5 would hold them.
struct LaneGains {
  float original;
  float deterministic;
  float stochastic;
};

struct Request {
  // Set by the host.
  uint32_t size;       // sizeof(Request)
  uint32_t version;    // kVersion
  int32_t laneCount;   // 1 .. kMaxLanes
  // Filled in by the effect when it answers 1. `outputs[i]` holds lane i's
  // output channels (as many as the effect has outputs); `gains[i]` its gains.
  // `frames` may be 0; a null lane or channel array is not written.
  void (*process)(EffectRecord* effect, float** inputs, float** const* outputs,
                  const LaneGains* gains, int32_t frames);
};

}  // namespace part_lanes
