// The end of every method's frame: its parts mixed back into the frame.
#include "engine/decompose_effect.h"

void DecomposeEffect::mixParts(float* frame, int32_t mode) {
  const int32_t n = FrameSize;
  nspsbMpy1(deterministicGain, deterministicBuffer, n);
  nspsbMpy1(stochasticGain, stochasticBuffer, n);
  nspsbMpy1(originalGain, frame, n);
  nspsbAdd2(deterministicBuffer, stochasticBuffer, n);
  nspsbAdd2(stochasticBuffer, frame, n);

  if (mode == kWindowOutput || mode == kWindowBoth) nspsbMpy2(windowBuffer, frame, n);
  spectrumReady = 1;
}
