// Several mixes of the parts from one pass: each frame is decomposed once and
// mixed once per lane, at the lane's gains, into a frame of the lane's own that
// the scheduler then plays like the frame itself. The request that reaches this
// from a host, and what a lane's samples are: host/part_lanes_request.h.
#include <cstring>
#include <new>

#include "engine/decompose_effect.h"

namespace {

// What the effect hands a host in answer to the request: the record leads to
// the effect, as with every other entry.
void processLanesEntry(EffectRecord* record, float** inputs, float** const* outputs,
                       const part_lanes::LaneGains* gains, int32_t frames) {
  if (record == nullptr || record->owner == nullptr) return;
  auto* effect = static_cast<DecomposeEffect*>(static_cast<EffectBase*>(record->owner));
  effect->processPartLanes(inputs, outputs, gains, frames);
}

}  // namespace

intptr_t DecomposeEffect::vendorRequest(int32_t index, intptr_t value, void* pointer,
                                        float option) {
  if (index != part_lanes::kIndexTag || value != part_lanes::kValueTag || pointer == nullptr)
    return EffectBaseEx::vendorRequest(index, value, pointer, option);
  auto* request = static_cast<part_lanes::Request*>(pointer);
  if (request->size != sizeof(part_lanes::Request) || request->version != part_lanes::kVersion)
    return EffectBaseEx::vendorRequest(index, value, pointer, option);
  if (!preparePartLanes(request->laneCount)) return 0;
  request->process = &processLanesEntry;
  return 1;
}

bool DecomposeEffect::preparePartLanes(int32_t lanes) {
  if (lanes < 1 || lanes > part_lanes::kMaxLanes) return false;
  if (lanes <= laneCount) return true;
  const int32_t count = lanes * build::StreamCount * 2;
  std::unique_ptr<AlignedBuffer[]> frames(new (std::nothrow) AlignedBuffer[count]);
  if (!frames) return false;
  try {
    for (int32_t i = 0; i < count; ++i) {
      frames[i].allocate(FrameSize);
      nspsbZero(frames[i], FrameSize);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  laneFrames = std::move(frames);
  laneCount = lanes;
  return true;
}

void DecomposeEffect::processPartLanes(float** inputs, float** const* outputs,
                                       const part_lanes::LaneGains* gains, int32_t sampleCount) {
  if (laneCount == 0 || gains == nullptr || sampleCount <= 0) return;
  laneGains = gains;
  schedule<true>(inputs, outputs, laneCount, sampleCount);
  laneGains = nullptr;
}

void DecomposeEffect::finishFrame(float* frame, const FrameSettings& settings) {
  if (laneTargets[0] == nullptr) {
    frame_steps::mixParts(frame, deterministicBuffer, stochasticBuffer, FrameSize,
                          settings.gains, windowBuffer, settings.windowMode);
  } else {
    for (int32_t lane = 0; lane < laneCount; ++lane) {
      const part_lanes::LaneGains& g = laneGains[lane];
      const frame_steps::Gains gains{g.original, g.deterministic, g.stochastic,
                                     settings.gains.deterministicScale,
                                     settings.gains.stochasticScale};
      frame_steps::mixPartsInto(laneTargets[lane], frame, deterministicBuffer, stochasticBuffer,
                                FrameSize, gains, windowBuffer, settings.windowMode);
    }
  }
  spectrumReady = 1;
}
