// The audio callbacks: four staggered frame streams, overlap-added into the output.
//
// Every sample is output exactly FrameSize samples after it came in, whatever the
// overlap factor: each stream plays its last processed frame from the same cursor
// at which it stores the incoming sample into the other bank. The streams complete
// their frames a quarter frame apart, so with four of them a frame is decomposed
// every FrameSize/4 samples, and never two on the same sample.
//
// Nothing here allocates, locks or calls the system: this runs on the host's
// audio thread, and the only heavy work is the decomposition at a boundary.
#include "engine/decompose_effect.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define TOVRASK_HAS_MXCSR 1
#endif

namespace {

// Denormal operands make the transforms crawl once a decaying tail reaches them.
// Flush them to zero while the engine runs and give the host its own mode back.
class DenormalsFlushed {
 public:
#ifdef TOVRASK_HAS_MXCSR
  static constexpr unsigned kFlushToZero = 0x8000;     // FTZ: results below the normal range become 0
  static constexpr unsigned kDenormalsAreZero = 0x0040;  // DAZ: such operands read as 0
  DenormalsFlushed() : saved_(_mm_getcsr()) {
    _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
  }
  ~DenormalsFlushed() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
#else
  DenormalsFlushed() = default;
#endif
  DenormalsFlushed(const DenormalsFlushed&) = delete;
  DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;
};

// Stands in for a channel the host did not give: reads as silence, writes vanish.
const float kSilence = 0.0f;

// The scheduler's stretches: kStretch consecutive samples, taken four at a time
// (one vector of the x86-64 baseline). Element-wise arithmetic on them is the
// per-sample arithmetic, value for value.
constexpr int32_t kStretch = 16;
constexpr int32_t kQuad = 4;
typedef float Quad __attribute__((vector_size(kQuad * sizeof(float))));

[[gnu::always_inline]] inline Quad loadQuad(const float* samples) {
  Quad v;
  std::memcpy(&v, samples, sizeof v);
  return v;
}

[[gnu::always_inline]] inline void storeQuad(float* samples, Quad v) {
  std::memcpy(samples, &v, sizeof v);
}

// Each sample's predecessor in a stretch's first four: the last of `before`, then
// the first three of `v`.
[[gnu::always_inline]] inline Quad laggedByOne(Quad v, Quad before) {
  typedef int32_t Lanes __attribute__((vector_size(kQuad * sizeof(int32_t))));
  return __builtin_shuffle(v, before, Lanes{7, 0, 1, 2});
}

}  // namespace

void DecomposeEffect::processAccumulating(float**, float**, int32_t) {}

void DecomposeEffect::processBlock(float** inputs, float** outputs, int32_t sampleCount) {
  if (sampleCount <= 0) return;
  schedule<false>(inputs, &outputs, 1, sampleCount);
}

// With part lanes, every lane plays the frames mixed for it where a stream's frame
// was decomposed, and the frame as collected where it was not (a stream not in
// use, or no method), just as separate effects would; each lane's output is the
// sum over the streams in the same order as the effect's own output.
template <bool kPartLanes>
void DecomposeEffect::schedule(float** inputs, float** const* outputs, int32_t lanes,
                               int32_t sampleCount) {
  constexpr int32_t kLanes = kPartLanes ? part_lanes::kMaxLanes : 1;
  if constexpr (!kPartLanes) lanes = 1;  // known to the compiler: the loops over lanes vanish
  // A host that hands no array for a channel still gets a well-defined effect: a
  // missing input channel is silence, a missing output channel is not written, and
  // the streams keep time with the host either way.
  const float* inLeft = inputs != nullptr ? inputs[0] : nullptr;
  const float* inRight = inputs != nullptr ? inputs[1] : nullptr;
  const int32_t inLeftStep = inLeft != nullptr ? 1 : 0;
  const int32_t inRightStep = inRight != nullptr ? 1 : 0;
  if (inLeft == nullptr) inLeft = &kSilence;
  if (inRight == nullptr) inRight = &kSilence;
  float sink[kLanes][2];
  float* outLeft[kLanes];
  float* outRight[kLanes];
  int32_t outLeftStep[kLanes];
  int32_t outRightStep[kLanes];
  for (int32_t l = 0; l < lanes; ++l) {
    float** lane = outputs != nullptr ? outputs[l] : nullptr;
    outLeft[l] = lane != nullptr ? lane[0] : nullptr;
    outRight[l] = lane != nullptr ? lane[1] : nullptr;
    outLeftStep[l] = outLeft[l] != nullptr ? 1 : 0;
    outRightStep[l] = outRight[l] != nullptr ? 1 : 0;
    if (outLeft[l] == nullptr) outLeft[l] = &sink[l][0];
    if (outRight[l] == nullptr) outRight[l] = &sink[l][1];
  }

  const DenormalsFlushed flushed;

  // The scheduler's state lives in locals while the block runs: the float stores
  // below could otherwise alias it and force a reload after every one.
  int32_t counter = frameCounter;
  // Only this function moves the counter, within 0 .. FrameSize - 1 between calls;
  // were it ever outside, the runs below must still end.
  if (counter < 0 || counter >= FrameSize) counter = ((counter % FrameSize) + FrameSize) % FrameSize;
  int32_t cursor[build::StreamCount];
  float* playing[kLanes][build::StreamCount][2];
  float* filling[build::StreamCount][2];
  float* fillingDerivative[build::StreamCount][2];
  auto takeBanks = [&](int32_t s) {
    const int32_t play = playingBank[s];
    const int32_t fill = 1 - play;
    for (int32_t c = 0; c < 2; ++c) {
      for (int32_t l = 0; l < lanes; ++l)
        playing[l][s][c] = kPartLanes && laneFrameDecomposed[s] ? laneFrame(l, s, c)
                                                               : signalFrame[s][play][c].data();
      filling[s][c] = signalFrame[s][fill][c].data();
      fillingDerivative[s][c] = derivativeFrame[s][fill][c].data();
    }
  };
  for (int32_t s = 0; s < build::StreamCount; ++s) {
    cursor[s] = streamCursor[s];
    takeBanks(s);
  }
  float lastLeft = previousLeft;
  float lastRight = previousRight;
  const float rate = fixedSampleRate;

  // One sample: the active streams' playing banks summed into the output in stream
  // order, the input and its derivative stored into their filling banks, each at
  // the stream's cursor plus `offset`.
  auto mixSample = [&](int32_t i, int32_t offset, int32_t active) {
    // Both inputs are read before either output is written, so a host that
    // processes in place (inputs and outputs the same arrays) loses nothing.
    const float xL = inLeft[i * inLeftStep];
    const float xR = inRight[i * inRightStep];
    const float dL = (xL - lastLeft) * rate;
    const float dR = (xR - lastRight) * rate;
    for (int32_t l = 0; l < lanes; ++l) {
      float sumL = 0.0f;
      float sumR = 0.0f;
      for (int32_t s = 0; s < active; ++s) {
        const int32_t k = cursor[s] + offset;
        sumL = sumL + playing[l][s][0][k];
        sumR = sumR + playing[l][s][1][k];
      }
      outLeft[l][i * outLeftStep[l]] = sumL;
      outRight[l][i * outRightStep[l]] = sumR;
    }
    for (int32_t s = 0; s < active; ++s) {
      const int32_t k = cursor[s] + offset;
      filling[s][0][k] = xL;
      filling[s][1][k] = xR;
      fillingDerivative[s][0][k] = dL;
      fillingDerivative[s][1][k] = dR;
    }
    lastLeft = xL;
    lastRight = xR;
  };

  // With every channel a real array, kStretch samples at a time take the same
  // operations in the same order as mixSample, one vector of samples per step.
  // The stretch's inputs are all read before any of its outputs is written, so
  // a host that processes in place still loses nothing.
  bool contiguous = inLeftStep == 1 && inRightStep == 1;
  for (int32_t l = 0; l < lanes; ++l)
    contiguous = contiguous && outLeftStep[l] == 1 && outRightStep[l] == 1;
  auto mixStretch = [&](int32_t i, int32_t offset, int32_t active) {
    Quad xL[kStretch / kQuad], xR[kStretch / kQuad], dL[kStretch / kQuad], dR[kStretch / kQuad];
    // Each sample's predecessor: the sample before the stretch for the first, the
    // input itself (not yet overwritten, even in place) for the others.
    xL[0] = loadQuad(inLeft + i);
    xR[0] = loadQuad(inRight + i);
    dL[0] = (xL[0] - laggedByOne(xL[0], Quad{0.0f, 0.0f, 0.0f, lastLeft})) * rate;
    dR[0] = (xR[0] - laggedByOne(xR[0], Quad{0.0f, 0.0f, 0.0f, lastRight})) * rate;
    for (int32_t q = 1; q < kStretch / kQuad; ++q) {
      xL[q] = loadQuad(inLeft + i + kQuad * q);
      xR[q] = loadQuad(inRight + i + kQuad * q);
      dL[q] = (xL[q] - loadQuad(inLeft + i + kQuad * q - 1)) * rate;
      dR[q] = (xR[q] - loadQuad(inRight + i + kQuad * q - 1)) * rate;
    }
    const float endL = inLeft[i + kStretch - 1];
    const float endR = inRight[i + kStretch - 1];
    for (int32_t l = 0; l < lanes; ++l) {
      for (int32_t q = 0; q < kStretch / kQuad; ++q) {
        Quad sumL = {};
        Quad sumR = {};
        for (int32_t s = 0; s < active; ++s) {
          sumL = sumL + loadQuad(playing[l][s][0] + cursor[s] + offset + kQuad * q);
          sumR = sumR + loadQuad(playing[l][s][1] + cursor[s] + offset + kQuad * q);
        }
        storeQuad(outLeft[l] + i + kQuad * q, sumL);
        storeQuad(outRight[l] + i + kQuad * q, sumR);
      }
    }
    for (int32_t s = 0; s < active; ++s) {
      const int32_t k = cursor[s] + offset;
      for (int32_t q = 0; q < kStretch / kQuad; ++q) {
        storeQuad(filling[s][0] + k + kQuad * q, xL[q]);
        storeQuad(filling[s][1] + k + kQuad * q, xR[q]);
        storeQuad(fillingDerivative[s][0] + k + kQuad * q, dL[q]);
        storeQuad(fillingDerivative[s][1] + k + kQuad * q, dR[q]);
      }
    }
    lastLeft = endL;
    lastRight = endR;
  };

  int32_t i = 0;
  while (i < sampleCount) {
    // The samples before the next boundary need no test of their own: the counter
    // and every cursor simply advance together.
    int32_t next = FrameSize;
    for (const int32_t boundary : build::StreamBoundary)
      if (boundary > counter && boundary < next) next = boundary;
    const int32_t run = std::min(next - counter - 1, sampleCount - i);
    int32_t j = 0;
    if (contiguous) {
      for (; j + kStretch <= run; j += kStretch) {
        // One read per sample, all taken as the stretch begins: a change lands at
        // the next sample, and a stretch that sees one goes sample by sample.
        int32_t factor[kStretch];
        int32_t changes = 0;
        for (int32_t t = 0; t < kStretch; ++t) {
          factor[t] = overlapFactor;
          changes |= factor[t] ^ factor[0];
        }
        if (changes == 0) {
          mixStretch(i + j, j, build::activeStreams(factor[0]));
        } else {
          for (int32_t t = 0; t < kStretch; ++t)
            mixSample(i + j + t, j + t, build::activeStreams(factor[t]));
        }
      }
    }
    for (; j < run; ++j) {
      // One read per sample: a change lands at the next sample.
      mixSample(i + j, j, build::activeStreams(overlapFactor));
    }
    i += run;
    counter += run;
    for (int32_t& k : cursor) k += run;
    if (i == sampleCount) break;

    // This sample completes the frame of the stream whose boundary it reaches.
    // One read for the boundary and the mix alike.
    const int32_t active = build::activeStreams(overlapFactor);
    ++counter;
    int32_t s = 0;
    while (build::StreamBoundary[s] != counter) ++s;
    cursor[s] -= FrameSize;
    if (s == 0) counter = 0;
    bool decomposed = false;
    if (s < active) {
      // The methods see the state as of this sample.
      frameCounter = counter;
      streamCursor[s] = cursor[s];
      const int32_t method = methodKind;  // one read: both channels use the same method
      float* const* frame = filling[s];
      float* const* derivative = fillingDerivative[s];
      // Each channel's frame is mixed into its lanes' frames of this stream.
      auto aimLanes = [&](int32_t c) {
        if constexpr (kPartLanes)
          for (int32_t l = 0; l < lanes; ++l) laneTargets[l] = laneFrame(l, s, c);
      };
      decomposed = method == kMethodCombined || method == kMethodFourier ||
                   method == kMethodWavelet;
      switch (method) {
        case kMethodCombined:
          aimLanes(0);
          decomposeCombined(frame[0], derivative[0]);
          aimLanes(1);
          decomposeCombined(frame[1], derivative[1]);
          break;
        case kMethodFourier:
          aimLanes(0);
          decomposeFourier(frame[0]);
          aimLanes(1);
          decomposeFourier(frame[1]);
          break;
        case kMethodWavelet:
          aimLanes(0);
          decomposeWavelet(frame[0]);
          aimLanes(1);
          decomposeWavelet(frame[1]);
          break;
        default:
          // Not a method: the frame is played back as it was collected.
          break;
      }
      if constexpr (kPartLanes)
        for (float*& target : laneTargets) target = nullptr;
    }
    if constexpr (kPartLanes) laneFrameDecomposed[s] = decomposed;
    (void)decomposed;
    playingBank[s] = 1 - playingBank[s];
    takeBanks(s);
    mixSample(i, 0, active);
    ++i;
    for (int32_t& k : cursor) ++k;
  }

  frameCounter = counter;
  for (int32_t s = 0; s < build::StreamCount; ++s) streamCursor[s] = cursor[s];
  previousLeft = lastLeft;
  previousRight = lastRight;
}

template void DecomposeEffect::schedule<false>(float**, float** const*, int32_t, int32_t);
template void DecomposeEffect::schedule<true>(float**, float** const*, int32_t, int32_t);
